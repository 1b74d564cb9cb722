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

    // Triangles (three vertices each) of one quad with its fill method and amount, in pixels. Where a clamped
    // image is clear all round its edges, the part that could only show clear texels is left out.
    static void AppendQuad(const UIQuad& quad, std::vector<UIVertex>& out);
    // Off, every image is drawn as its whole rectangle: the plain way, kept to check the cut one against.
    static inline bool trimClearEdges = true;
    // Off, a panel under a picture is drawn whole before it instead of the picture blending over its colour.
    static inline bool underlaysPanels = true;
    // The rim and shadow a text run's glyphs are baked with (none when their colours are clear).
    static GlyphEffects EffectsOf(const UIText& text);
    // Triangles of a text run laid out in its rectangle; glyph uvs point into the font's atlas.
    static void AppendText(const UIText& text, std::vector<UIVertex>& out);
    // Everything submitted, as vertex runs that share a texture and clip.
    static void Build(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches);
    // Builds and draws what was submitted this frame, then clears it.
    static void DrawSubmitted(RenderBackend& backend);

    // Totals over every frame DrawSubmitted drew, for benchmarks.
    struct Stats {
        long long frames = 0;
        long long rebuilt = 0;  // frames whose geometry was made again (an unchanged frame is not)
        long long laidOut = 0;  // texts laid out, not reused
        long long draws = 0;    // runs of triangles handed to the backend
        long long triangles = 0;
        double pixels = 0;  // covered by the triangles, overlaps counted again
    };
    static const Stats& stats();

    // The last frame's geometry, so a frame like it costs little: an unchanged list is not built again, and
    // texts that did not change reuse their glyph quads instead of being laid out again.
    class FrameCache {
    public:
        // Makes the geometry of `list`, the same as Build gives; false when it is the same list as last time.
        bool Update(const UIDrawList& list);
        const std::vector<UIVertex>& vertices() const { return vertices_; }
        const std::vector<UIBatch>& batches() const { return batches_; }
        // Of the last Update's texts: those whose quads were reused, and those laid out.
        size_t reusedTexts() const { return reused_; }
        size_t laidOutTexts() const { return laidOut_; }
        // Pixels the triangles cover, overlaps counted again.
        double pixels() const { return pixels_; }

    private:
        friend class UIRenderer;
        struct Laid {
            UIText text;
            std::vector<UIVertex> vertices;
            bool taken = false;  // reused this frame: a second equal text is laid out on its own
        };
        UIDrawList list_;
        std::vector<uint64_t> versions_;      // of the list's images, and whether they were cut
        std::vector<uint64_t> seenVersions_;  // this frame's, before they are compared
        std::vector<UIVertex> vertices_;
        std::vector<UIBatch> batches_;
        int atlasKey_ = -1;
        bool built_ = false;
        std::vector<Laid> texts_;  // last frame's, in drawing order
        std::vector<Laid> next_;
        size_t reused_ = 0, laidOut_ = 0;
        size_t scan_ = 0;
        double pixels_ = 0;
        void AppendText(const UIText& text, std::vector<UIVertex>& out);
    };

private:
    static void AppendQuad(const UIQuad& quad, std::vector<UIVertex>& out, bool cut);
    static void BuildOnce(const UIDrawList& list, std::vector<UIVertex>& vertices, std::vector<UIBatch>& batches,
                          FrameCache* cache = nullptr);
};
