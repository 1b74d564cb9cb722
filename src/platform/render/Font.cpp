/*
 * Turns UTF-8 text into positioned, textured quads, rasterising glyphs with FreeType on first use
 * and packing them into one texture that both faces share. Layout decodes the text and asks
 * GlyphFor for each glyph; GlyphFor rasterises it and passes the bitmap to Bake, which claims room
 * through Pack. Measuring takes the same path but stops at the advances, so it touches no texture.
 * A FreeType face has one current size and one glyph slot, so SelectSize has to run before
 * metrics, glyphs or kerning are read. Glyph, metric and effect caches belong to each Font, while
 * the atlas and its packing position are global.
 */
#include "platform/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"

namespace {

// Initialised on the first call only. A failure is remembered as null, so Open keeps returning
// false instead of trying again.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return library;
}

// Returns the first existing path, so a folder set in the environment wins over the system ones.
// Only existence is tested here; a file that is not a readable font is noticed in Open.
std::string FindFontFile(const char* file) {
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("PITLANE_FONT_DIR"); dir && *dir) folders.push_back(dir);
    folders.push_back("/usr/share/fonts/truetype/dejavu");
    folders.push_back("/usr/share/fonts/dejavu");
    folders.push_back("/usr/share/fonts/TTF");
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + file;
        if (std::filesystem::exists(path)) return path;
    }
    return "";
}

constexpr int kAtlasStart = 1024;
// Only the height grows, by doubling, so the atlas goes from 1024 to 2048 to 4096 rows while its
// width stays 1024.
constexpr int kAtlasLimit = 4096;
// Between cells, read by a glyph sampled between texels: nothing in any channel, for plain cells (read in
// alpha) and outlined ones (read in colour) alike.
constexpr Color32 kEmpty(0, 0, 0, 0);

// One texture for both faces, so a screen of text reads one atlas whatever its styles.
struct SharedAtlas {
    std::shared_ptr<Texture2D> texture;
    // The next free texel and the tallest glyph on the current shelf. Starting at 1 and stepping
    // one texel past each glyph leaves an empty gap around every cell.
    int shelfX = 1, shelfY = 1, shelfHeight = 0;
};

SharedAtlas& Atlas() {
    static SharedAtlas atlas = [] {
        SharedAtlas made;
        made.texture = std::make_shared<Texture2D>(kAtlasStart, kAtlasStart, false, true);
        made.texture->name = "FontAtlas";
        made.texture->filterMode = FilterMode::Bilinear;
        made.texture->wrapMode = TextureWrapMode::Clamp;
        // Bake writes only inside a glyph's own cell, so the gaps keep the value filled in here.
        made.texture->Fill(kEmpty);
        return made;
    }();
    return atlas;
}

}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

Font::Font(std::string path) : path_(std::move(path)), face_(std::make_unique<Face>()) {}

// Defined here because destroying the unique_ptr needs the complete Face type, which the header
// only declares.
Font::~Font() = default;

const std::shared_ptr<Texture2D>& Font::atlas() const { return Atlas().texture; }

// Get hands out only fonts for which this returned true, so the other methods use the face without
// checking it.
bool Font::Open() {
    FT_Library library = Library();
    return library && FT_New_Face(library, path_.c_str(), 0, &face_->face) == 0;
}

Font* Font::Get(bool bold) {
    static std::unique_ptr<Font> faces[2];
    static bool tried[2] = {false, false};
    int which = bold ? 1 : 0;
    if (!tried[which]) {
        // Set before the search, so a missing or unreadable file costs one search and one error,
        // and later calls return null at once.
        tried[which] = true;
        const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
        std::string path = FindFontFile(file);
        if (path.empty()) {
            Log::Error(std::string("Font: ") + file +
                       " not found under /usr/share/fonts/truetype/dejavu (install fonts-dejavu-core)");
        } else {
            // The constructor is private, which make_unique could not call.
            std::unique_ptr<Font> font(new Font(path));
            if (font->Open())
                faces[which] = std::move(font);
            else
                Log::Error("Font: cannot read " + path);
        }
    }
    return faces[which].get();
}

Vector2 Font::Measure(std::string_view text, float size, bool bold) {
    if (Font* font = Get(bold)) return font->MeasureText(text, size);
    // Without the font file, keep layouts sane: half an em per character.
    size_t longest = 0, current = 0, lines = 1;
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so a character of several bytes counts
    // once.
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            longest = std::max(longest, ++current);
        }
    }
    // For "ab\ncde" at size 20, the longest line has 3 characters and there are 2 lines: 30 wide
    // and 48 high.
    return {longest * size * 0.5f, lines * size * 1.2f};
}

// The lead byte tells how many continuation bytes follow, and each of those adds six bits. E2 82
// AC starts as 0x02 with two to come, becomes 0x82, then 0x20AC.
std::vector<uint32_t> Font::DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t code = c;
        if (c >= 0x80) {
            if ((c >> 5) == 6) {
                extra = 1, code = c & 0x1F;
            } else if ((c >> 4) == 14) {
                extra = 2, code = c & 0x0F;
            } else if ((c >> 3) == 30) {
                extra = 3, code = c & 0x07;
            } else {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        // Makes sure the last continuation byte lies inside the text before the loop reads any; a
        // sequence cut off at the end is malformed.
        bool ok = i + extra < n;
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Only the lead byte is skipped, so a good character after a broken one survives: C3 41
        // gives U+FFFD, then 'A'.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Nearby sizes share cached glyphs: 12.6 and 13.4 both become 13. The range keeps the size above
// 0, which selectedSize_ uses for "none yet", and within the 16 bits it has in a glyph key.
int Font::PixelSize(float size) const { return std::clamp(static_cast<int>(std::lround(size)), 1, 512); }

bool Font::SelectSize(int pixels) {
    if (selectedSize_ == pixels) return true;
    // A width of 0 makes FreeType use the height for both. selectedSize_ changes only after
    // success, so a failed size is not mistaken for the current one.
    if (FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    selectedSize_ = pixels;
    return true;
}

const Font::SizeMetrics& Font::Metrics(int pixels) {
    auto it = metrics_.find(pixels);
    if (it != metrics_.end()) return it->second;
    SizeMetrics m;
    if (SelectSize(pixels)) {
        // FreeType reports these in 64ths of a pixel: 1216 is 19 pixels. If the size cannot be
        // selected, zeros are cached instead.
        m.ascender = face_->face->size->metrics.ascender / 64.0f;
        m.lineHeight = face_->face->size->metrics.height / 64.0f;
    }
    return metrics_.emplace(pixels, m).first->second;
}

float Font::LineHeight(float size) { return Metrics(PixelSize(size)).lineHeight; }

float Font::Ascender(float size) { return Metrics(PixelSize(size)).ascender; }

// An outline of 1.3 becomes 1.25, and a shadow of (1.6, -2.2) becomes (2, -2). Negative outlines
// count as none, and one below 0.125 rounds away to 0.
GlyphEffects Font::Snap(const GlyphEffects& effects) {
    // Finer steps would only fill the atlas with cells that look alike.
    return {std::round(std::max(0.0f, effects.outline) * 4) / 4,
            {std::round(effects.shadow.x), std::round(effects.shadow.y)}};
}

// Snapping first lets nearly equal effects share cells, and effects that round away to nothing use
// the plain cell. Ids stay valid because effects_ is only ever appended to.
uint64_t Font::EffectId(const GlyphEffects& effects) {
    GlyphEffects key = Snap(effects);
    if (!key.any()) return 0;
    for (size_t i = 0; i < effects_.size(); ++i)
        if (effects_[i].outline == key.outline && effects_[i].shadow == key.shadow) return i + 1;
    effects_.push_back(key);
    return effects_.size();
}

// Fills an entry in two stages: index and advance when it is created, bitmap placement and atlas
// position when it is first drawn. Measuring uses effect 0, so it shares its entry with plain
// drawing.
Font::Glyph& Font::GlyphFor(uint32_t codepoint, int pixels, bool raster, const GlyphEffects& effects) {
    uint64_t effect = raster ? EffectId(effects) : 0;
    // Size in the low 16 bits, code point from bit 16, effect from bit 40; decoded code points
    // have at most 21 bits, so the fields do not overlap. 'A' at 16 pixels with effect 1 is
    // 0x10000410010.
    uint64_t key = (effect << 40) | (static_cast<uint64_t>(codepoint) << 16) | static_cast<uint64_t>(pixels);
    auto [it, added] = glyphs_.try_emplace(key);
    Glyph& glyph = it->second;
    if (added) {
        // A code point the font lacks gets index 0, the font's missing-glyph shape.
        glyph.index = FT_Get_Char_Index(face_->face, codepoint);
        if (SelectSize(pixels) && FT_Load_Glyph(face_->face, glyph.index, FT_LOAD_DEFAULT) == 0)
            glyph.advance = face_->face->glyph->advance.x / 64.0f;
    }
    if (raster && glyph.atlasX < 0 && SelectSize(pixels) &&
        FT_Load_Glyph(face_->face, glyph.index, FT_LOAD_RENDER) == 0) {
        // The slot belongs to the face and the next load overwrites it, so Bake has to use the
        // bitmap before another glyph is loaded.
        FT_GlyphSlot slot = face_->face->glyph;
        // Read afresh on every attempt: Bake alters these for effects, and a glyph that found no
        // room comes back here when it is next drawn.
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.height = static_cast<int>(slot->bitmap.rows);
        // A position of 0 marks a space as done, so later draws do not rasterise it again; Layout
        // skips it for its zero size.
        if (glyph.width == 0 || glyph.height == 0)
            glyph.atlasX = glyph.atlasY = 0;  // blank glyphs need no pixels
        else
            Bake(glyph, slot->bitmap.buffer, slot->bitmap.pitch, effect ? effects_[effect - 1] : GlyphEffects{});
    }
    return glyph;
}

// Writes one glyph into the atlas, as white with coverage in alpha or, with effects, as separate
// channels. In the second case it also changes the glyph's offsets and size to those of the larger
// cell, which Layout then uses for the quad.
void Font::Bake(Glyph& glyph, const unsigned char* bitmap, int pitch, const GlyphEffects& effects) {
    Texture2D& atlas = *Atlas().texture;
    // Copied because the glyph's own size changes below, while ink still needs the bitmap's.
    const int w = glyph.width, h = glyph.height;
    if (!effects.any()) {
        if (!Pack(glyph)) return;
        for (int row = 0; row < h; ++row) {
            const unsigned char* source = bitmap + row * pitch;
            // The atlas is bottom row first; bitmaps come top row first.
            int y = glyph.atlasY + h - 1 - row;
            for (int x = 0; x < w; ++x) atlas.SetPixel32(glyph.atlasX + x, y, Color32(255, 255, 255, source[x]));
        }
        atlas.Apply();
        return;
    }
    // The cell grows by the rim on every side and by the shadow's offset on its side; rows run down here.
    const float radius = effects.outline;
    // A texel gets some rim while its distance to an inked texel is below the radius plus that
    // texel's coverage, so at most radius + 1. An outline of 1.5 searches 3 texels.
    const int reach = radius > 0 ? static_cast<int>(std::ceil(radius + 1)) : 0;
    const int sx = static_cast<int>(effects.shadow.x), sy = -static_cast<int>(effects.shadow.y);
    // Shadow (2, -3) gives sx = 2 and sy = 3. Without an outline that pads 2 on the right and 3 at
    // the bottom, so a 10 by 12 glyph gets a 12 by 15 cell.
    const int padLeft = std::max(reach, -sx), padRight = std::max(reach, sx);
    const int padTop = std::max(reach, -sy), padBottom = std::max(reach, sy);
    const int cw = w + padLeft + padRight, ch = h + padTop + padBottom;
    // Reads as 0 outside the bitmap, so the searches below may run past its edges.
    auto ink = [&](int x, int y) -> float {  // cell coordinates
        int bx = x - padLeft, by = y - padTop;
        if (bx < 0 || by < 0 || bx >= w || by >= h) return 0;
        return bitmap[by * pitch + bx] / 255.0f;
    };
    // The rim: everything within its radius of the ink's edge. A texel's coverage says how far inside the edge
    // its centre lies (half covered: on it), so the rim follows the glyph's outline, not its pixels.
    std::vector<float> rim(static_cast<size_t>(cw) * ch, 0);
    if (reach > 0)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                float edge = 1e9f;  // distance from the texel's centre out to the ink's edge
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx)
                        if (float source = ink(x + dx, y + dy); source > 0)
                            edge = std::min(edge, std::sqrt(static_cast<float>(dx * dx + dy * dy)) + 0.5f - source);
                // With radius 1, a texel next to a fully covered one has edge 0.5 and full rim;
                // next to a half covered one, edge 1 and rim 0.5. With no ink in reach, edge stays
                // huge and the rim is 0.
                rim[static_cast<size_t>(y) * cw + x] = Mathf::Clamp01(radius + 0.5f - edge);
            }
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255)); };
    // Reading the ink at x - sx, y - sy is what moves the shadow copy by (sx, sy).
    auto texel = [&](int x, int y) {
        return Color32(byte(ink(x, y)), byte(rim[static_cast<size_t>(y) * cw + x]), byte(ink(x - sx, y - sy)), 255);
    };
    // Only the texels that show take room, and only they are drawn: a rim fades out inside its padding.
    int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (Color32 c = texel(x, y); c.r || c.g || c.b) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // The bounds start inverted, so x1 is still -1 when no texel shows; the glyph is then treated
    // like a space.
    if (x1 < 0) {
        glyph.atlasX = glyph.atlasY = 0;
        glyph.width = glyph.height = 0;
        return;
    }
    // The cell starts padLeft before the bitmap, less the x0 empty columns trimmed off. With left
    // 1, padLeft 3 and x0 1, left becomes -1. Pack needs the trimmed size, so this comes first.
    glyph.left -= padLeft - x0;
    glyph.top += padTop - y0;
    glyph.width = x1 - x0 + 1;
    glyph.height = y1 - y0 + 1;
    if (!Pack(glyph)) return;
    for (int y = y0; y <= y1; ++y) {
        int row = glyph.atlasY + y1 - y;  // bottom row first
        for (int x = x0; x <= x1; ++x) atlas.SetPixel32(glyph.atlasX + x - x0, row, texel(x, y));
    }
    atlas.Apply();
}

// Fills shelves from left to right and opens a new one above the tallest glyph of the last. The
// glyph gets its position only on success; otherwise atlasX stays -1 and Layout leaves it out.
bool Font::Pack(Glyph& glyph) {
    SharedAtlas& shared = Atlas();
    Texture2D& atlas = *shared.texture;
    int w = atlas.width(), h = atlas.height();
    if (shared.shelfX + glyph.width + 1 > w) {
        shared.shelfX = 1;
        shared.shelfY += shared.shelfHeight + 1;
        shared.shelfHeight = 0;
    }
    if (shared.shelfY + glyph.height + 1 > h) {
        if (h * 2 > kAtlasLimit) {
            Log::Warning("Font: glyph atlas is full; some text is not drawn");
            return false;
        }
        // Grow upwards, keeping every packed glyph where it is.
        std::vector<Color32> pixels = atlas.GetPixels32();
        // Rows are stored bottom first and the width does not change, so appending empty rows
        // leaves each old texel at its x and y.
        pixels.resize(static_cast<size_t>(w) * h * 2, kEmpty);
        atlas.Resize(w, h * 2);
        atlas.SetPixels32(std::move(pixels));
    }
    glyph.atlasX = shared.shelfX;
    glyph.atlasY = shared.shelfY;
    shared.shelfX += glyph.width + 1;
    shared.shelfHeight = std::max(shared.shelfHeight, glyph.height);
    return true;
}

// Takes glyph indices, not code points. The size must be selected first because FreeType scales
// the result to it; a negative value pulls the pair together.
float Font::Kerning(uint32_t left, uint32_t right, int pixels) {
    if (!FT_HAS_KERNING(face_->face) || !SelectSize(pixels)) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(face_->face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return delta.x / 64.0f;
}

// Empty text still measures one line high, and a trailing '\n' adds an empty line.
Vector2 Font::MeasureText(std::string_view text, float size) {
    int pixels = PixelSize(size);
    const SizeMetrics& metrics = Metrics(pixels);
    float widest = 0, width = 0;
    int lines = 1;
    uint32_t previous = 0;
    for (uint32_t code : DecodeUtf8(text)) {
        if (code == '\n') {
            widest = std::max(widest, width);
            width = 0;
            previous = 0;
            ++lines;
            continue;
        }
        Glyph& glyph = GlyphFor(code, pixels, false);
        // Index 0 stands for both "start of line" and the missing glyph, so neither is kerned with
        // what follows.
        if (previous) width += Kerning(previous, glyph.index, pixels);
        width += glyph.advance;
        previous = glyph.index;
    }
    widest = std::max(widest, width);
    return {widest, lines * metrics.lineHeight};
}

// Moves the pen just as MeasureText does, so line widths agree with measured ones. Both output
// vectors are appended to, not cleared.
void Font::Layout(std::string_view text, float size, std::vector<GlyphQuad>& quads, std::vector<float>* lineWidths,
                  const GlyphEffects& effects) {
    int pixels = PixelSize(size);
    const SizeMetrics& metrics = Metrics(pixels);
    float penX = 0;
    int line = 0;
    uint32_t previous = 0;
    auto endLine = [&] {
        if (lineWidths) lineWidths->push_back(penX);
    };
    for (uint32_t code : DecodeUtf8(text)) {
        if (code == '\n') {
            endLine();
            penX = 0;
            previous = 0;
            ++line;
            continue;
        }
        Glyph& glyph = GlyphFor(code, pixels, true, effects);
        if (previous) penX += Kerning(previous, glyph.index, pixels);
        previous = glyph.index;
        if (glyph.width > 0 && glyph.height > 0 && glyph.atlasX >= 0) {
            // The block's top is y = 0 and y runs up, so baselines are negative. With ascender 15
            // and line height 19, the second line's baseline is at -34.
            float baseline = -(metrics.ascender + line * metrics.lineHeight);
            GlyphQuad quad;
            quad.min = {penX + glyph.left, baseline + glyph.top - glyph.height};
            quad.max = {penX + glyph.left + glyph.width, baseline + glyph.top};
            const Texture2D& atlas = *Atlas().texture;
            float aw = static_cast<float>(atlas.width()), ah = static_cast<float>(atlas.height());
            quad.uvMin = {glyph.atlasX / aw, glyph.atlasY / ah};
            quad.uvMax = {(glyph.atlasX + glyph.width) / aw, (glyph.atlasY + glyph.height) / ah};
            quad.line = line;
            quads.push_back(quad);
        }
        // Advances even when no quad was made, so spaces and glyphs that found no room keep their
        // width.
        penX += glyph.advance;
    }
    endLine();
}
