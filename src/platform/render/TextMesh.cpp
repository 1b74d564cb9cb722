/*
 * Turns a string into a mesh of textured quads, one per glyph, and keeps it until an input
 * changes. Both bounds() and PrepareMesh() go through mesh(), so whichever is asked first after a
 * change pays for the rebuild. OnEnable supplies a text material when none was assigned, and
 * PrepareMesh gives materials without a texture the font's atlas just before drawing.
 */
#include "platform/render/TextMesh.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Font.h"

PITLANE_DEFINE_TYPE(TextMesh)

void TextMesh::Reflect(TypeBuilder<TextMesh>& type) {
    type.Field("text", &TextMesh::text)
        .Field("fontSize", &TextMesh::fontSize)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("lineSpacing", &TextMesh::lineSpacing)
        .Field("color", &TextMesh::color)
        .Field("anchor", &TextMesh::anchor)
        .Field("alignment", &TextMesh::alignment)
        .Field("bold", &TextMesh::bold);
}

void TextMesh::OnEnable() {
    Renderer::OnEnable();
    // Runs on each enable, so a mode set earlier is overwritten.
    shadowCastingMode = ShadowCastingMode::Off;
    // Made once per object and kept through later disabling and enabling; it is only used if the
    // material list is empty.
    if (!material_) {
        material_ = std::make_shared<Material>(Shader::Find("GUI/Text Shader"));
        material_->name = "Font Material";
    }
    if (sharedMaterials.empty()) sharedMaterials.push_back(material_);
}

// Const for callers, but it refreshes the mutable cache. The same Mesh object is refilled each
// time and stays owned by this component.
const Mesh* TextMesh::mesh() const {
    // Called for bounds and for every camera each frame: compared field by field, not through a built string.
    Built now{text, fontSize, characterSize, lineSpacing, anchor, alignment, bold, Color32(color)};
    Font* font = Font::Get(bold);
    // A grown atlas moves every glyph's uv.
    int atlasHeight = font ? font->atlas()->height() : 0;
    if (!mesh_ || !(now == built_) || atlasHeight != builtAtlasHeight_) {
        built_ = std::move(now);
        Rebuild();
        // Read again because the layout inside Rebuild can itself grow the atlas; storing the
        // earlier height would force another rebuild on the next call.
        builtAtlasHeight_ = font ? font->atlas()->height() : 0;
    }
    return mesh_.get();
}

void TextMesh::Rebuild() const {
    if (!mesh_) mesh_ = std::make_shared<Mesh>("TextMesh");
    // Cleared before the early return, so emptying the text leaves an empty mesh rather than the
    // old glyphs.
    mesh_->Clear();
    Font* font = Font::Get(bold);
    if (!font || text.empty()) return;
    float pixels = static_cast<float>(fontSize > 0 ? fontSize : 13);
    float scale = characterSize / 10;
    std::vector<GlyphQuad> glyphs;
    std::vector<float> widths;
    int atlasHeight = font->atlas()->height();
    font->Layout(text, pixels, glyphs, &widths);
    // If the atlas grew midway, quads laid out before that carry uvs for the old height. The
    // second pass computes them all against the new one.
    if (font->atlas()->height() != atlasHeight) {
        glyphs.clear();
        widths.clear();
        font->Layout(text, pixels, glyphs, &widths);
    }

    float fontLine = font->LineHeight(pixels);
    float lineHeight = fontLine * lineSpacing;
    float blockWidth = 0;
    for (float w : widths) blockWidth = Mathf::Max(blockWidth, w);
    float blockHeight = lineHeight * static_cast<float>(widths.size());
    // Anchors count row by row from the upper left. Value 7 gives column 1, row 2: the block is
    // centred sideways and raised by its full height, so it stands on the object's origin.
    int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    float originX = column == 0 ? 0 : column == 1 ? -blockWidth * 0.5f : -blockWidth;
    float originY = row == 0 ? 0 : row == 1 ? blockHeight * 0.5f : blockHeight;
    Color32 c(color);
    std::vector<int> triangles;
    triangles.reserve(glyphs.size() * 6);
    for (const GlyphQuad& g : glyphs) {
        float lineWidth = widths[static_cast<size_t>(g.line)];
        float shift = alignment == TextAlignment::Left     ? 0
                      : alignment == TextAlignment::Center ? (blockWidth - lineWidth) * 0.5f
                                                           : blockWidth - lineWidth;
        // Layout spaces lines by the font's own height; lineSpacing stretches that.
        Vector2 offset(originX + shift, originY - g.line * (lineHeight - fontLine));
        Vector2 lo = (g.min + offset) * scale, hi = (g.max + offset) * scale;
        int base = static_cast<int>(mesh_->vertices.size());
        mesh_->vertices.insert(mesh_->vertices.end(), {Vector3(lo.x, lo.y, 0), Vector3(lo.x, hi.y, 0),
                                                       Vector3(hi.x, hi.y, 0), Vector3(hi.x, lo.y, 0)});
        mesh_->uv.insert(mesh_->uv.end(), {g.uvMin, {g.uvMin.x, g.uvMax.y}, g.uvMax, {g.uvMax.x, g.uvMin.y}});
        mesh_->colors32.insert(mesh_->colors32.end(), {c, c, c, c});
        mesh_->normals.insert(mesh_->normals.end(), 4, Vector3::back);
        // Corners run clockwise seen from -z, matching the normals. The second glyph has base 4
        // and uses 4, 5, 6 and 4, 6, 7.
        triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh_->SetTriangles(std::move(triangles), 0);
    mesh_->RecalculateBounds();
}

Bounds TextMesh::bounds() const { return mesh()->bounds.Transformed(transform()->localToWorldMatrix()); }

const Mesh* TextMesh::PrepareMesh(const Camera&, Matrix4x4& model) {
    const Mesh* built = mesh();
    // Empty text, or no font, gives the caller null instead of a mesh with no vertices.
    if (!built || built->vertices.empty()) return nullptr;
    for (auto& m : sharedMaterials)
        if (m && !m->mainTexture)
            if (Font* font = Font::Get(bold)) m->mainTexture = font->atlas();
    model = transform()->localToWorldMatrix();
    return built;
}
