/*
 * Plays a race scene up to its running phase, renders a frame, reads the minimap camera's texture
 * back and sorts the pixels by colour. The counts stand in for a reference image, so small changes
 * in drawing do not matter.
 */
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/SceneManager.h"
#include "presentation/cameras/CameraManager.h"
#include "race/RaceManager.h"
#include "render/RenderFixtures.h"

namespace {

// The race scene's minimap, a few seconds into the race: the road's outline and the racers' pointers, the
// player's in the middle.
TEST_F(DisplayTest, TheMinimapTextureShowsTheTrackAndThePointers) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    // Waits at most 1200 frames for the race to start, so a stuck countdown cannot hang the test.
    for (int frame = 0; frame < 60 * 20; ++frame) {
        Step(1);
        if (RaceManager::instance && RaceManager::instance->_raceState == RaceState::Racing) break;
    }
    RunSeconds(3);
    Render();
    ASSERT_TRUE(CameraManager::instance && CameraManager::instance->minimapCamera);
    Camera* minimap = CameraManager::instance->minimapCamera;
    ASSERT_TRUE(minimap->targetTexture);
    const int side = minimap->targetTexture->width();
    std::vector<Color32> pixels = minimap->targetTexture->ReadPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));

    int road = 0, ground = 0, player = 0, opponents = 0;
    int playerNearMiddle = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Color32 c = pixels[static_cast<size_t>(y) * side + x];
            // The four colour ranges do not overlap, so a pixel counts once at most; blended edge
            // pixels may match none.
            if (c.r > 190 && c.g > 190 && c.b > 180) ++road;
            if (c.r < 50 && c.g < 60 && c.b < 50) ++ground;
            if (c.r > 200 && c.g > 160 && c.b < 80) {
                ++player;
                // For a side of 256 this accepts 97 to 159 on both axes.
                if (std::abs(x - side / 2) < side / 8 && std::abs(y - side / 2) < side / 8) ++playerNearMiddle;
            }
            if (c.r > 180 && c.g < 90 && c.b < 90) ++opponents;
        }
    const int all = side * side;
    EXPECT_GT(road, all / 50) << "the road's outline is drawn";
    EXPECT_GT(ground, all / 4) << "on a plain background that sets it off";
    EXPECT_GT(player, 20) << "the player's pointer";
    // A single pixel of the player's colour outside the middle fails this.
    EXPECT_EQ(playerNearMiddle, player) << "and the map follows the player";
    EXPECT_GT(opponents, 20) << "the opponents' pointers";
}

}  // namespace
