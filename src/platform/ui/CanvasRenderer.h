#pragma once

#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/UIDrawList.h"

class Canvas;

// Walks every enabled root canvas, in sorting order, and its hierarchy
// depth-first in child order, to draw the UI and to find what a pointer
// hits. Inactive objects, disabled graphics and disabled nested canvases
// are skipped with everything below them.
class CanvasRenderer {
public:
    struct Entry {
        Graphic* graphic = nullptr;
        Graphic::DrawArgs args;
        bool blocksRaycasts = true;
    };
    struct Batch {
        Canvas* canvas = nullptr;
        std::vector<Entry> graphics;  // in drawing order
    };
    // Root canvases, lowest sorting order first (ties in creation order).
    static std::vector<Batch> Collect();

    // One list per root canvas, in the order they are drawn.
    static std::vector<UIDrawList> BuildFrame();
    // Builds this frame's lists and hands them to the renderer.
    static void RenderFrame();
    // What the last RenderFrame built.
    static const std::vector<UIDrawList>& lastFrame();
};
