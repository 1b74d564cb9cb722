#pragma once

#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"

class Texture;

// What the UI hands the renderer each frame: screen-space quads and text
// runs in pixels (origin at the bottom-left of the window, y up), in
// drawing order, one list per canvas in canvas sort order.
struct UIQuad {
    Vector2 min;  // bottom-left corner, pixels
    Vector2 max;  // top-right corner, pixels
    Color color = Color::white;
    const Texture* texture = nullptr;  // none: plain colour
    Vector2 uvMin{0, 0};
    Vector2 uvMax{1, 1};
    // Filled images: 0 none, 1 horizontal (from the left), 2 vertical (from
    // the bottom), 3 radial 360 (clockwise from the top).
    // The UI cuts horizontal and vertical fills into the quad and its uv
    // itself, so it only ever sends 0 or 3.
    int fillMethod = 0;
    float fillAmount = 1;
    // Radial fills: where the sweep starts (0 bottom, 1 right, 2 top, 3 left)
    // and which way it turns.
    int fillOrigin = 2;
    bool fillClockwise = true;
    Vector2 clipMin{-1e9f, -1e9f};  // scissor rectangle, pixels
    Vector2 clipMax{1e9f, 1e9f};

    friend bool operator==(const UIQuad&, const UIQuad&) = default;
};

struct UIText {
    std::string text;  // UTF-8
    Vector2 min;       // layout rectangle, pixels
    Vector2 max;
    float fontSize = 14;  // pixels
    bool bold = false;
    Color color = Color::black;
    // -1 left/bottom, 0 centre, 1 right/top
    int alignX = -1;
    int alignY = 1;
    // A rim around every glyph (its width in pixels; 0 none) and a copy offset behind (pixels, x right, y up;
    // zero none), drawn in the same pass as the glyphs.
    float outlineWidth = 0;
    Color outlineColor = Color::clear;
    Vector2 shadowOffset;
    Color shadowColor = Color::clear;
    Vector2 clipMin{-1e9f, -1e9f};
    Vector2 clipMax{1e9f, 1e9f};

    friend bool operator==(const UIText&, const UIText&) = default;
};

struct UIDrawItem {
    enum class Kind { Quad, Text } kind = Kind::Quad;
    UIQuad quad;
    UIText text;

    friend bool operator==(const UIDrawItem& a, const UIDrawItem& b) {
        return a.kind == b.kind && (a.kind == Kind::Text ? a.text == b.text : a.quad == b.quad);
    }
};

struct UIDrawList {
    std::vector<UIDrawItem> items;
    void Clear() { items.clear(); }
    void Add(const UIQuad& quad) { items.push_back({UIDrawItem::Kind::Quad, quad, {}}); }
    void Add(const UIText& text) { items.push_back({UIDrawItem::Kind::Text, {}, text}); }
};
