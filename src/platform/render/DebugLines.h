#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Color.h"
#include "platform/core/Color32.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

class Camera;
class RenderBackend;

// Lines drawn over the world for developers: the physics' rays, contacts and collider outlines, and
// whatever the game adds (its AI's sensors, routes). The "debugDraw" setting names the views that are
// on, as a comma list ("physics,ai,route"; "all" for every view). Lines are only gathered while frames
// are drawn: without a window or offscreen frames nothing is added, and with every view off nothing
// is done at all.
class DebugLines {
public:
    struct Line {
        Vector3 from, to;
        Color32 color;
    };

    // Reads the views from the settings and forgets every line; at each boot.
    static void Reset();
    // The views that are on, from a comma list; "" turns them all off.
    static void SetViews(std::string_view list);
    static const std::vector<std::string>& views() { return views_; }
    // Whether lines of a view are wanted now: it is on and frames are being drawn.
    static bool IsOn(std::string_view view);
    static bool anyOn();

    static void Add(const Vector3& from, const Vector3& to, const Color& color);
    // Three short lines through a point.
    static void AddCross(const Vector3& at, float size, const Color& color);
    // The twelve edges of a box of `size` around `center`, turned by `rotation`.
    static void AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& size, const Color& color);
    static void AddBounds(const Bounds& bounds, const Color& color);
    // This frame's lines so far, and those the last drawn frame showed.
    static const std::vector<Line>& lines() { return lines_; }
    static const std::vector<Line>& drawnLines() { return drawn_; }

    // Something that adds its lines once a drawn frame, just before the cameras draw (the physics).
    using Source = void (*)();
    static void AddSource(Source source);
    static void RemoveSource(Source source);

    // The render system's part of a frame: the sources add their lines, each camera that draws to the
    // screen draws them over its view, and the frame's lines are forgotten.
    static void BeginFrame();
    static void DrawView(RenderBackend& backend, const Camera& camera);
    static void EndFrame();

private:
    static inline std::vector<std::string> views_;
    static inline std::vector<Line> lines_, drawn_;
    static inline std::vector<Source> sources_;
};
