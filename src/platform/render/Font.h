#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/render/Texture2D.h"

// One glyph placed by Layout: pixels with y up, relative to the top-left corner of the text block.
struct GlyphQuad {
    Vector2 min;
    Vector2 max;
    Vector2 uvMin;
    Vector2 uvMax;
    int line = 0;
};

// What a glyph carries besides its own ink, baked into its atlas cell so the whole look is one quad: a rim of
// `outline` pixels around it and a copy of the ink `shadow` pixels away (x right, y up; whole pixels). Such
// cells hold the ink in red, the rim in green and the shadow in blue; plain cells hold the ink in alpha.
struct GlyphEffects {
    float outline = 0;
    Vector2 shadow;
    bool any() const { return outline > 0 || shadow.x != 0 || shadow.y != 0; }
};

// The game's typeface (DejaVu Sans, regular or bold, found at run time), rasterised with FreeType into one
// shared glyph atlas. Sizes are in pixels of the em, as in any text toolkit. Measuring needs no GPU, so
// layout works headless; the atlas is only filled when text is drawn.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The shared regular or bold face; null (with an error logged once) when the font file is missing.
    static Font* Get(bool bold = false);
    // Width of the widest line and height of all lines of `text`, in pixels. Lines break at '\n'.
    static Vector2 Measure(std::string_view text, float size, bool bold = false);

    Vector2 MeasureText(std::string_view text, float size);
    // Distance between baselines and from the top of a line to its baseline.
    float LineHeight(float size);
    float Ascender(float size);
    // Quads for every visible glyph; `lineWidths` (optional) gets each line's advance width. With effects, each
    // quad also covers the glyph's rim and shadow (the advances stay those of the plain text).
    void Layout(std::string_view text, float size, std::vector<GlyphQuad>& quads,
                std::vector<float>* lineWidths = nullptr, const GlyphEffects& effects = {});

    // Every glyph drawn so far, of both faces, every size and every effect, tightly packed in one texture.
    const std::shared_ptr<Texture2D>& atlas() const;
    const std::string& path() const { return path_; }

    // The effects as glyphs are baked with them: the rim in quarter pixels, the shadow in whole pixels.
    static GlyphEffects Snap(const GlyphEffects& effects);

    // UTF-8 to code points; malformed bytes become U+FFFD.
    static std::vector<uint32_t> DecodeUtf8(std::string_view text);

private:
    struct Glyph {
        float advance = 0;
        int left = 0, top = 0, width = 0, height = 0;
        int atlasX = -1, atlasY = -1;  // -1 until rasterised
        uint32_t index = 0;
    };
    struct SizeMetrics {
        float ascender = 0, lineHeight = 0;
    };

    explicit Font(std::string path);
    bool Open();
    int PixelSize(float size) const;
    bool SelectSize(int pixels);
    Glyph& GlyphFor(uint32_t codepoint, int pixels, bool raster, const GlyphEffects& effects = {});
    // A number for each distinct effect, so glyphs drawn with it have their own cells.
    uint64_t EffectId(const GlyphEffects& effects);
    void Bake(Glyph& glyph, const unsigned char* bitmap, int pitch, const GlyphEffects& effects);
    const SizeMetrics& Metrics(int pixels);
    float Kerning(uint32_t leftIndex, uint32_t rightIndex, int pixels);
    static bool Pack(Glyph& glyph);

    std::string path_;
    struct Face;
    std::unique_ptr<Face> face_;
    int selectedSize_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<int, SizeMetrics> metrics_;
    std::vector<GlyphEffects> effects_;  // index + 1 is the effect's id; 0 is none
};
