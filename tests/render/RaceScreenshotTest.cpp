#include <set>

#include "platform/render/Camera.h"
#include "platform/render/UIRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Text.h"
#include "render/RenderFixtures.h"
#include "shell/GamePlayHandler.h"

namespace {

// The free race of the race scene, ten seconds in, as the player would see it.
TEST_F(DisplayTest, TenSecondsIntoARaceTheFrameShowsTheTrackAndThePlayersCarInTheMiddle) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);
    render_test::Frame frame = Render();
    ASSERT_EQ(frame.width, kWidth);

    // Sky, road, kerbs, grass, cars: a race has many colours, a blank or broken frame a few.
    std::set<int> colours;
    for (const Color32& c : frame.pixels) colours.insert((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
    EXPECT_GE(colours.size(), 40u);

    ASSERT_NE(GamePlayHandler::Instance.get(), nullptr);
    GameObject* player = GamePlayHandler::Instance->SelectedPlayer();
    ASSERT_NE(player, nullptr);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const Vector3 onScreen = camera->WorldToViewportPoint(player->transform()->position());
    EXPECT_GT(onScreen.z, 0) << "the car is in front of the camera";
    EXPECT_GT(onScreen.x, 0.3f);
    EXPECT_LT(onScreen.x, 0.7f);
    EXPECT_GT(onScreen.y, 0.15f);
    EXPECT_LT(onScreen.y, 0.75f);

    // The selected car is painted red; some of that paint shows around where it stands on screen.
    const int cx = static_cast<int>(onScreen.x * kWidth), cy = static_cast<int>(onScreen.y * kHeight);
    int paint = 0;
    for (int y = cy - 6; y <= cy + 20; ++y)
        for (int x = cx - 16; x <= cx + 16; ++x) {
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            const Color32 c = frame.At(x, y);  // bottom row first, as the viewport counts
            if (c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b) ++paint;
        }
    EXPECT_GE(paint, 40) << "the red car near (" << cx << ", " << cy << ")";
}

// The shipped HUD's outlined texts each reach the renderer as one run that carries its rim and shadow, and are
// drawn as one outlined glyph quad per character.
TEST_F(DisplayTest, TheShippedHudDrawsEachOutlinedTextOnce) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);
    Render();
    int outlinedTexts = 0;
    for (const Text* text : Object::FindObjectsOfType<Text>())
        if (text->isActiveAndEnabled() && text->outlineWidth > 0 && !text->text.empty()) ++outlinedTexts;
    ASSERT_GT(outlinedTexts, 10) << "the race HUD outlines its read-outs";
    int runs = 0, outlinedRuns = 0;
    for (const UIDrawList& list : CanvasRenderer::lastFrame())
        for (const UIDrawItem& item : list.items) {
            if (item.kind != UIDrawItem::Kind::Text) continue;
            ++runs;
            if (item.text.outlineWidth <= 0) continue;
            ++outlinedRuns;
            UIDrawList one;
            one.Add(item.text);
            std::vector<UIVertex> vertices;
            std::vector<UIBatch> batches;
            UIRenderer::Build(one, vertices, batches);
            ASSERT_EQ(batches.size(), 1u) << item.text.text;
            EXPECT_TRUE(batches[0].outlined) << item.text.text;
            size_t inked = 0;
            for (char c : item.text.text) inked += c != ' ';
            EXPECT_EQ(vertices.size(), inked * 6) << item.text.text;
        }
    EXPECT_LE(outlinedRuns, outlinedTexts) << "no copies of a text for its rim or shadow";
    EXPECT_GE(outlinedRuns, outlinedTexts / 2) << "the shown read-outs keep their rims";
    EXPECT_GT(runs, outlinedRuns);
}

}  // namespace
