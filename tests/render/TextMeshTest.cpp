/*
 * These tests set the public fields of a TextMesh and read back the mesh it generates, checking
 * size, anchoring, colour and rebuilding. No call is needed after a change: the next mesh()
 * already answers for the new values, so results to be compared are copied out first. One test
 * instead loads a small scene from JSON and checks that a render texture's name leads to a single
 * shared object.
 */
#include <gtest/gtest.h>

#include "core/MathAsserts.h"
#include "platform/render/Font.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/SceneFile.h"
#include "render/RenderFixtures.h"

class TextMeshTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first. A skip raised here also keeps the test body from running,
        // for all tests on this fixture, including the one that draws no text.
        EngineTest::SetUp();
        if (!Font::Get(false)) GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // Size 100 with characterSize 0.1 comes to 0.01 m per font pixel, so 60 pixels of text span
    // 0.6 m.
    TextMesh* Make(const std::string& text) {
        TextMesh* mesh = GameObject::Create("Tag")->AddComponent<TextMesh>();
        mesh->text = text;
        mesh->fontSize = 100;
        mesh->characterSize = 0.1f;
        return mesh;
    }
};

TEST_F(TextMeshTest, CharacterSizeScalesPixelsToMetres) {
    TextMesh* tag = Make("P1");
    // A copy, so this width is still there to compare with after characterSize has doubled.
    Bounds box = tag->mesh()->bounds;
    Vector2 pixels = Font::Measure("P1", 100);
    // 100 px glyphs at 0.01 m a pixel: the inked width is the measured advance less the side bearings.
    EXPECT_LE(box.size().x, pixels.x * 0.01f);
    EXPECT_GT(box.size().x, pixels.x * 0.01f * 0.75f);
    EXPECT_GT(box.size().y, 0.5f);
    EXPECT_LT(box.size().y, 1.2f);
    tag->characterSize = 0.2f;
    EXPECT_NEAR(tag->mesh()->bounds.size().x, 2 * box.size().x, 1e-3f);
}

TEST_F(TextMeshTest, AnchorPlacesTheBlockAroundTheObject) {
    TextMesh* tag = Make("12.5 m");
    tag->anchor = TextAnchor::UpperLeft;
    Bounds box = tag->mesh()->bounds;
    // The slack of 0.02 m is 2 font pixels at this scale.
    EXPECT_GE(box.min().x, -0.02f);  // runs right from the object
    EXPECT_LE(box.max().y, 0.02f);   // and hangs below it
    tag->anchor = TextAnchor::MiddleCenter;
    box = tag->mesh()->bounds;
    EXPECT_NEAR(box.center.x, 0, 0.05f);
    EXPECT_LT(box.min().y, 0);
    EXPECT_GT(box.max().y, 0);
    tag->anchor = TextAnchor::LowerRight;
    box = tag->mesh()->bounds;
    EXPECT_LE(box.max().x, 0.02f);
    EXPECT_GE(box.min().y, -0.3f);  // only descenders dip below the bottom line
    EXPECT_GT(box.max().y, 0.5f);
    // Each glyph is a quad of the atlas with the text's colour.
    tag->color = Color(1, 0.5f, 0, 1);
    // Four corners per glyph make 20 vertices; the space adds none. In the colour, 0.5 * 255 =
    // 127.5 rounds up to 128.
    const Mesh* mesh = tag->mesh();
    EXPECT_EQ(mesh->vertices.size(), 5u * 4);  // "12.5 m" has five inked glyphs
    EXPECT_EQ(mesh->colors32.front(), Color32(255, 128, 0, 255));
    // Empty text still gives a mesh to read, one without vertices.
    tag->text.clear();
    EXPECT_TRUE(tag->mesh()->vertices.empty());
}

TEST_F(TextMeshTest, NamedRenderTexturesAreSharedAcrossASceneFile) {
    std::vector<GameObject*> roots;
    std::string error;
    ASSERT_TRUE(SceneFile::BuildFromText("feed.scene.json", R"({"objects": [
        {"name": "Feed", "components": [{"type": "Camera",
            "targetTexture": {"name": "Trackside", "width": 320, "height": 180, "depth": 16}}]},
        {"name": "Screen", "components": [{"type": "MeshFilter", "mesh": "Quad"},
            {"type": "MeshRenderer", "sharedMaterials": [{"shader": "Unlit/Texture",
                "mainTexture": {"renderTexture": "Trackside"}}]}]}]})",
                                         roots, error))
        << error;
    auto target = roots[0]->GetComponent<Camera>()->targetTexture;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width(), 320);
    EXPECT_EQ(target->depth(), 16);
    auto shown = roots[1]->GetComponent<MeshRenderer>()->sharedMaterial()->mainTexture;
    EXPECT_EQ(shown.get(), target.get());
    // A name already in use returns the existing 320 by 180 texture; the 1 by 1 asked for here is
    // ignored.
    EXPECT_EQ(RenderTexture::Named("Trackside", 1, 1, 0), target);
    for (GameObject* root : roots) Object::DestroyImmediate(root);
}

// The mesh is kept between frames and made again when any value it is drawn from changes.
TEST_F(TextMeshTest, ChangingAnyValueRebuildsTheMeshAndNothingElseDoes) {
    struct Case {
        const char* name;
        void (*change)(TextMesh&);
    } cases[] = {
        {"text", [](TextMesh& t) { t.text = "P2\nLAP 3"; }},
        {"font size", [](TextMesh& t) { t.fontSize = 60; }},
        {"character size", [](TextMesh& t) { t.characterSize = 0.3f; }},
        {"line spacing", [](TextMesh& t) { t.lineSpacing = 2; }},
        {"anchor", [](TextMesh& t) { t.anchor = TextAnchor::MiddleCenter; }},
        {"alignment", [](TextMesh& t) { t.alignment = TextAlignment::Right; }},
        {"bold", [](TextMesh& t) { t.bold = true; }},
        {"colour", [](TextMesh& t) { t.color = Color(1, 0, 0, 1); }},
    };
    // Copies the vertices, since the mesh may be rebuilt in place, and guards the first colour
    // against an empty mesh.
    auto snapshot = [](const TextMesh& t) {
        const Mesh* m = t.mesh();
        return std::make_pair(m->vertices, m->colors32.empty() ? Color32() : m->colors32[0]);
    };
    for (const Case& c : cases) {
        // A new tag per case keeps changes from adding up. Two lines of unequal width give line
        // spacing and alignment something to move.
        TextMesh* tag = Make("P1\nLAP 2");
        auto before = snapshot(*tag);
        EXPECT_EQ(snapshot(*tag).first, before.first) << c.name << ": nothing changed";
        c.change(*tag);
        auto after = snapshot(*tag);
        // Colour lives outside the vertex positions, so a change of colour alone has to be looked
        // for separately.
        bool colourMoved =
            after.second.r != before.second.r || after.second.g != before.second.g || after.second.b != before.second.b;
        EXPECT_TRUE(after.first != before.first || colourMoved) << c.name;
    }
}
