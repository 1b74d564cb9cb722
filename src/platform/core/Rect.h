/*
 * Describes a rectangle by one corner and a size, working out the far edges and center on demand
 * so that changing x or y moves it whole.
 */
#pragma once

#include "platform/core/Vector2.h"

// A 2-D rectangle by its bottom-left corner and size: viewports, screen areas.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The min edges are inside and the max edges outside, so a point on an edge shared by two
    // neighbours belongs to one of them. A zero or negative size contains nothing.
    constexpr bool Contains(const Vector2& p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
