#include <memory>

#include "platform/render/ProceduralTextures.h"
#include "platform/render/Texture2D.h"
#include "platform/render/UIRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/CanvasRenderer.h"
#include "render/RenderFixtures.h"

namespace {

std::shared_ptr<Texture2D> Spot(int size, FilterMode filter, bool mips) {
    auto image = std::make_shared<Texture2D>(size, size, mips);
    image->wrapMode = TextureWrapMode::Clamp;
    image->filterMode = filter;
    // A soft round spot off the middle, clear well inside the edges.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size - 0.4f, dy = (y + 0.5f) / size - 0.55f;
            float a = Mathf::Clamp01(1 - std::sqrt(dx * dx + dy * dy) * 5);
            image->SetPixel32(x, y, Color32(Color(1, 0.8f - dx, 0.3f + dy, a)));
        }
    image->Apply();
    return image;
}

// The frame drawn for `list` over a plain panel, with images cut to what their texels can reach or whole.
struct Drawn {
    render_test::Frame frame;
    double pixels;
};

}  // namespace

class UIImageCutTest : public DisplayTest {
protected:
    Drawn Draw(const std::vector<UIQuad>& images, bool cut, bool underlay = true) {
        UIDrawList list;
        UIQuad ground;
        ground.min = {0, 0};
        ground.max = {kWidth, kHeight};
        ground.color = Color(Color32(40, 90, 160, 255));
        list.Add(ground);
        for (const UIQuad& image : images) list.Add(image);
        UIRenderer::trimClearEdges = cut;
        UIRenderer::underlaysPanels = underlay;
        double before = UIRenderer::stats().pixels;
        UIRenderer::Submit(list);
        render_test::Frame frame = Render();
        UIRenderer::trimClearEdges = true;
        UIRenderer::underlaysPanels = true;
        return {frame, UIRenderer::stats().pixels - before};
    }

    // The quick way (cutting images, or else a picture blending over the panel under it) against the plain one.
    // `exact`: no more than a few pixels a level apart; otherwise any number may be, where the plain way rounds
    // the panel's colour to the frame's bytes before blending the picture over it.
    void ExpectTheSamePixels(const std::vector<UIQuad>& images, const char* name, bool cutting = true,
                             bool exact = true) {
        SCOPED_TRACE(name);
        Drawn whole = cutting ? Draw(images, false, false) : Draw(images, true, false);
        Drawn cut = cutting ? Draw(images, true, false) : Draw(images, true, true);
        ASSERT_EQ(whole.frame.pixels.size(), cut.frame.pixels.size());
        // Other triangles interpolate the same uvs with other roundings: a filtered texel may come out a level
        // apart. What shows must not change: no pixel of the image lost or gained.
        int differing = 0, worst = 0, lost = 0, added = 0;
        const Color32 plain(40, 90, 160, 255);
        for (size_t i = 0; i < whole.frame.pixels.size(); ++i) {
            Color32 a = whole.frame.pixels[i], b = cut.frame.pixels[i];
            if (a == b) continue;
            ++differing;
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            lost += b == plain;
            added += a == plain;
        }
        EXPECT_LE(worst, 1) << differing << " pixels differ";
        if (exact) {
            EXPECT_LE(differing, 8);
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(added, 0);
        EXPECT_LT(cut.pixels, whole.pixels - 100) << "fewer pixels drawn";
    }
};

// Cutting an image down to where its texels can reach leaves every pixel of the frame as drawing it whole does,
// at any size on screen and through every filter.
TEST_F(UIImageCutTest, ACutImageDrawsTheSamePixelsAsTheWholeOne) {
    struct Case {
        const char* name;
        std::shared_ptr<Texture2D> image;
        Vector2 min, max, uvMin, uvMax;
        Color tint;
    };
    const Case cases[] = {
        {"trilinear, shrunk", Spot(256, FilterMode::Trilinear, true), {10, 10}, {70, 70}, {0, 0}, {1, 1}, Color::white},
        {"trilinear, a quarter",
         Spot(256, FilterMode::Trilinear, true),
         {10, 10},
         {42, 74},
         {0, 0},
         {1, 1},
         Color(1, 1, 1, 0.6f)},
        {"bilinear, about its size",
         Spot(128, FilterMode::Bilinear, true),
         {5, 0},
         {133, 120},
         {0, 0},
         {1, 1},
         Color(0.2f, 1, 0.5f, 0.9f)},
        {"bilinear, magnified",
         Spot(32, FilterMode::Bilinear, false),
         {0, 0},
         {160, 120},
         {0, 0},
         {1, 1},
         Color::white},
        // Uvs that put no texel's edge on a pixel's centre, where either neighbour would be right.
        {"point, flipped",
         Spot(32, FilterMode::Point, true),
         {20, 10},
         {140, 110},
         {0.97f, 0.96f},
         {0.013f, 0.021f},
         Color::white},
        {"a corner of it",
         Spot(64, FilterMode::Trilinear, true),
         {0, 0},
         {150, 110},
         {0.3f, 0.4f},
         {1, 1},
         Color::white},
        {"not a power of two", Spot(96, FilterMode::Trilinear, true), {10, 10}, {60, 60}, {0, 0}, {1, 1}, Color::white},
    };
    for (const Case& c : cases) {
        UIQuad quad;
        quad.min = c.min;
        quad.max = c.max;
        quad.uvMin = c.uvMin;
        quad.uvMax = c.uvMax;
        quad.color = c.tint;
        quad.texture = c.image.get();
        ExpectTheSamePixels({quad}, c.name);
    }
}

// The race HUD's round images (the dial's rim and face) are cut, and draw as they did whole.
TEST_F(UIImageCutTest, TheShippedHudsRoundImagesDrawTheSameCut) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(2);
    Render();
    std::vector<UIQuad> images;
    for (const UIDrawList& list : CanvasRenderer::lastFrame())
        for (const UIDrawItem& item : list.items) {
            if (item.kind != UIDrawItem::Kind::Quad || !item.quad.texture || item.quad.texture->isRenderTexture())
                continue;
            std::vector<UIVertex> cut, whole;
            UIRenderer::AppendQuad(item.quad, cut);
            UIRenderer::trimClearEdges = false;
            UIRenderer::AppendQuad(item.quad, whole);
            UIRenderer::trimClearEdges = true;
            if (cut.size() != whole.size()) images.push_back(item.quad);
        }
    ASSERT_GE(images.size(), 2u) << "the dial's disc images";
    // Nothing of the race in the way: only the images, brought into the frame and large.
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) root->SetActive(false);
    for (UIQuad& image : images) {
        image.min = {20, 5};
        image.max = {130, 115};
    }
    ExpectTheSamePixels(images, "in the HUD's order");
    std::vector<UIQuad> small = images;
    for (UIQuad& image : small) {
        image.min = {50, 40};
        image.max = {90, 80};
    }
    ExpectTheSamePixels(small, "shrunk");
}

// A picture drawn over the panel under it in one pass (the minimap in its frame) gives the frame two passes give.
TEST_F(UIImageCutTest, APictureOverItsPanelInOnePassDrawsTheSamePixels) {
    auto picture = std::make_shared<Texture2D>(64, 64, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture->SetPixel32(x, y,
                                Color32(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 90,
                                        x < 16 ? 255 : static_cast<uint8_t>(y * 4)));
    picture->Apply();
    auto opaque = std::make_shared<Texture2D>(64, 64, false);
    opaque->Fill(Color32(200, 120, 40, 255));
    opaque->Apply();
    struct Case {
        const char* name;
        const Texture* texture;
        Color panel, tint;
        bool exact;
    };
    const Case cases[] = {
        {"see-through picture, dark frame", picture.get(), Color(0.05f, 0.05f, 0.06f, 0.75f), Color::white, false},
        {"see-through picture, faint tint", picture.get(), Color(0.9f, 0.2f, 0.1f, 0.4f), Color(1, 1, 1, 0.7f), false},
        {"opaque picture", opaque.get(), Color(0.05f, 0.05f, 0.06f, 0.75f), Color::white, true},
    };
    for (const Case& c : cases) {
        UIQuad frame, image;
        frame.min = {10, 10};
        frame.max = {150, 110};
        frame.color = c.panel;
        image.min = {14, 14};
        image.max = {146, 106};
        image.texture = c.texture;
        image.color = c.tint;
        ExpectTheSamePixels({frame, image}, c.name, false, c.exact);
    }
}

// The shipped HUD's minimap sits in a frame: drawn in one pass it shows what frame and map drawn apart show.
TEST_F(UIImageCutTest, TheShippedMinimapOverItsFrameDrawsTheSameInOnePass) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);
    Render();
    std::vector<UIQuad> pair;
    for (const UIDrawList& list : CanvasRenderer::lastFrame())
        for (size_t k = 0; k + 1 < list.items.size() && pair.empty(); ++k) {
            const UIDrawItem &a = list.items[k], &b = list.items[k + 1];
            if (a.kind == UIDrawItem::Kind::Quad && b.kind == UIDrawItem::Kind::Quad && !a.quad.texture &&
                b.quad.texture && b.quad.texture->isRenderTexture())
                pair = {a.quad, b.quad};
        }
    ASSERT_EQ(pair.size(), 2u) << "the minimap and its frame";
    UIDrawList both;
    both.Add(pair[0]);
    both.Add(pair[1]);
    std::vector<UIVertex> vertices;
    std::vector<UIBatch> batches;
    UIRenderer::Build(both, vertices, batches);
    ASSERT_FALSE(batches.empty());
    EXPECT_TRUE(batches.back().underlaid);
    // The map's last picture, without the race drawing over the test's frame.
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) root->SetActive(false);
    Vector2 inset = pair[1].min - pair[0].min;
    pair[0].min = {10, 5};
    pair[0].max = {150, 115};
    pair[1].min = pair[0].min + inset;
    pair[1].max = pair[0].max - inset;
    // The camera's picture is opaque: as exact as two passes.
    ExpectTheSamePixels(pair, "the minimap", false, true);
}
