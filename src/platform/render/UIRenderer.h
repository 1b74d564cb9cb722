#pragma once

#include <vector>

#include "platform/render/Font.h"
#include "platform/render/RenderBackend.h"
#include "platform/ui/UIDrawList.h"

// Draws the UI over the finished frame. The UI toolkit submits its draw lists during the frame (one per
// canvas, in order); the renderer draws them after every camera and forgets them. The geometry builders are
// public so layouts can be checked without a GPU.
class UIRenderer {
public:
    // Adds a list for this frame, after those already submitted.
    static void Submit(const UIDrawList& list);
    static const UIDrawList& submitted();
    static void Clear();

    // Triangles (three vertices each) of one quad with its fill method and amount, in pixels.
    static void AppendQuad(const UIQuad& quad, std::vector<UIVertex>& out);
    // The rim and shadow a text run's glyphs are baked with (none when their colours are clear).
    static GlyphEffects EffectsOf(const UIText& text);
    // Triangles of a text run laid out in its rectangle; glyph uvs point into the font's atlas.
    static void AppendText(const UIText& text, std::vector<UIVertex>& out);
    // Everything submitted, as vertex runs that share a texture and clip.
    static void Build(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches);
    // Builds and draws what was submitted this frame, then clears it.
    static void DrawSubmitted(RenderBackend& backend);

private:
    static void BuildOnce(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches);
};
