#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/Camera.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Skybox.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "render/RenderFixtures.h"

using render_test::Frame;
using render_test::MakeCamera;

namespace {

int Difference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

Color32 Encoded(const Color& linear) {
    Color c = ColorSpace::ToGamma(linear);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return Color32(byte(c.r), byte(c.g), byte(c.b), 255);
}

}  // namespace

// Far enough below the horizon the sky is one plain colour, which the clear paints instead of the sky; from the
// bottom of the view up past the horizon the picture must run on without a seam, with fog or without.
TEST_F(DisplayTest, TheSkyRunsSmoothlyFromThePlainGroundColourUpToTheTop) {
    auto sky = std::make_shared<Material>(Shader::Find("Skybox/Procedural"));
    sky->SetColor("_SkyTint", Color(Color32(90, 140, 220, 255)));
    sky->SetColor("_HorizonColor", Color(Color32(200, 215, 235, 255)));
    sky->SetColor("_GroundColor", Color(Color32(90, 85, 80, 255)));
    sky->SetFloat("_Exposure", 1.3f);
    RenderSettings::skybox = sky;
    Camera* camera = MakeCamera({0, 2, 0}, {20, 0, 0});
    camera->gameObject()->tag = "MainCamera";
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->backgroundColor = Color::black;  // the sky's ground colour, not this, fills the lower view
    Color ground = ColorSpace::ToLinear(Color(Color32(90, 85, 80, 255)));
    const Color32 plain = Encoded(Color(ground.r * 1.3f, ground.g * 1.3f, ground.b * 1.3f, 1));

    const struct {
        const char* name;
        bool fog;
    } cases[] = {{"clear day", false}, {"fog", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettings::fog = c.fog;
        RenderSettings::fogMode = FogMode::Exponential;
        RenderSettings::fogColor = Color(Color32(230, 120, 60, 255));
        RenderSettings::fogDensity = 0.01f;
        Frame frame = Render();
        const int x = kWidth / 2;
        // 20 degrees down with a 60 degree view: the bottom row looks 50 degrees down, past the plain part.
        EXPECT_LE(Difference(frame.At(x, 0), plain), 1)
            << ::testing::PrintToString(frame.At(x, 0)) << " vs " << ::testing::PrintToString(plain);
        // Where the sky meets the plain part it leaves it as the sky's own curve does (a few steps a row at this
        // size): a larger jump there is a seam between the sky and the clear.
        for (int y = 1; y < kHeight; ++y) {
            Color32 below = frame.At(x, y - 1), above = frame.At(x, y);
            if (Difference(below, plain) <= 3 || Difference(above, plain) <= 3) {
                EXPECT_LE(Difference(above, below), 6) << "a seam in the sky at row " << y;
            }
        }
        EXPECT_GT(Difference(frame.At(x, kHeight - 1), plain), 40) << "the sky above is not the ground colour";
    }
}

// The race scene's own sky, seen straight down from beyond the far plane, where nothing covers it: all of it is
// the part left to the clear, in the sky's ground colour rather than the camera's background.
TEST_F(DisplayTest, TheRaceScenesSkyLooksTheSameWhereItIsLeftToTheClear) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);  // past the start's fly-over, behind the player's car
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->clearFlags, CameraClearFlags::Skybox);
    const Skybox* own = camera->GetComponent<Skybox>();
    std::shared_ptr<Material> sky = own && own->material ? own->material : RenderSettings::skybox;
    ASSERT_NE(sky, nullptr);
    Color ground = ColorSpace::ToLinear(sky->GetColor("_GroundColor"));
    float exposure = sky->GetFloat("_Exposure");
    const Color32 plain = Encoded(Color(ground.r * exposure, ground.g * exposure, ground.b * exposure, 1));
    // The camera's own steering would turn it back behind the car.
    for (const auto& component : camera->gameObject()->components())
        if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()); behaviour && behaviour != camera)
            behaviour->SetEnabled(false);
    camera->transform()->SetPosition({0, camera->farClipPlane * 2 + 100, 0});
    camera->transform()->SetEulerAngles({90, 0, 0});
    Frame frame = Render();
    int matching = 0, total = 0;
    for (int y = kHeight * 3 / 10; y < kHeight * 7 / 10; ++y, ++total)
        if (Difference(frame.At(kWidth / 2, y), plain) <= 2) ++matching;
    EXPECT_GE(matching, total * 9 / 10) << ::testing::PrintToString(frame.At(kWidth / 2, kHeight / 2)) << " vs "
                                        << ::testing::PrintToString(plain);
}
