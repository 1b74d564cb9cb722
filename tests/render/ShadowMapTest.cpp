/*
 * Renders lit ground and compares pixels at chosen world points to see where shadows fall and
 * where they must not. The fixture's scene serves the first two tests, which vary layers, the
 * shadow distance and the light's shadow mode; the last one loads the race scene and looks at
 * which objects qualify as casters. The caster count comes from the statistics of the frame just
 * rendered, so Render has to run before it is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "render/RenderFixtures.h"

using render_test::Frame;
using render_test::MakeCamera;
using render_test::MakeMeshObject;

namespace {

constexpr int kHiddenLayer = 7;

// The largest single channel step, not the sum, so a limit of 3 bounds every channel on its own.
int Difference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Grey ground under a sun straight overhead, seen from above and behind, with a roof at (-2, 2, 0) whose
// shadow falls round (-2, 0, 0).
class ShadowMapTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A skip or failure in the base returns only from the base's SetUp; without a GL context
        // there is no point in building the scene.
        if (IsSkipped() || HasFatalFailure()) return;
        savedDistance_ = QualitySettings::shadowDistance;
        RenderSettings::ambientLight = Color(Color32(40, 40, 40, 255));
        camera = MakeCamera({0, 6, -8}, {35, 0, 0});
        camera->gameObject()->tag = "MainCamera";
        camera->clearFlags = CameraClearFlags::SolidColor;
        GameObject* sun = GameObject::Create("sun");
        // A pitch of 90 degrees aims the light straight down, so a shadow lies directly beneath
        // its caster.
        sun->transform()->SetEulerAngles({90, 0, 0});
        light = sun->AddComponent<Light>();
        light->shadows = LightShadows::Hard;
        grey = std::make_shared<Material>(Shader::Find("Standard"));
        grey->color = Color(Color32(180, 180, 180, 255));
        // No gloss, so that a highlight cannot brighten one ground spot over another.
        grey->SetFloat("_Glossiness", 0);
        MakeMeshObject("ground", Mesh::Primitive("Plane"), grey, Vector3::zero, Vector3::zero, {20, 1, 20});
        // Scaled to 2 x 0.2 x 2, the roof covers x from -3 to -1 and z from -1 to 1, which leaves
        // (1.5, 0, 2) in the open.
        roof = MakeMeshObject("roof", Mesh::Primitive("Cube"), grey, {-2, 2, 0}, Vector3::zero, {2, 0.2f, 2});
    }
    void TearDown() override {
        QualitySettings::shadowDistance = savedDistance_;
        DisplayTest::TearDown();
    }
    // The point must be on screen: Frame::At does no bounds check. Fractions are cut off to get
    // the pixel.
    Color32 At(const Frame& frame, const Vector3& world) const {
        Vector3 p = camera->WorldToScreenPoint(world);
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    Camera* camera = nullptr;
    Light* light = nullptr;
    GameObject* roof = nullptr;
    std::shared_ptr<Material> grey;

private:
    float savedDistance_ = 0;
};

}  // namespace

TEST_F(ShadowMapTest, OnlyCastersTheViewerShowsThrowShadowsIntoItsView) {
    const struct {
        const char* name;
        bool hidden;
        int casters;
        bool shadowed;
    } cases[] = {
        {"a roof the camera shows", false, 1, true},
        {"a roof on a layer the camera leaves out", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        roof->layer = c.hidden ? kHiddenLayer : 0;
        // Clearing bit 7 hides just that layer, while -1 has every bit set and shows them all. The
        // roof's layer and the mask change together, as each case starts from what the previous
        // one left.
        camera->cullingMask = c.hidden ? ~(1 << kHiddenLayer) : -1;
        Frame frame = Render();
        EXPECT_EQ(RenderSystem::lastFrame().shadowCasters, c.casters) << "the flat ground is never a caster";
        Color32 under = At(frame, {-2, 0, 0}), open = At(frame, {1.5f, 0, 2});
        EXPECT_GT(open.r, 150);
        // The shadowed spot must be clearly darker: with open ground at 180 it has to stay below
        // 108. Without a shadow the two spots may differ by 3 at most.
        if (c.shadowed)
            EXPECT_LT(under.r, open.r * 0.6f) << ::testing::PrintToString(under);
        else
            EXPECT_LE(Difference(under, open), 3) << ::testing::PrintToString(under);
    }
}

TEST_F(ShadowMapTest, GroundBeyondTheShadowMapIsLitAsWithoutShadows) {
    // Low over the ground, the map covers only the nearest few metres of it; the far ground is shaded with the
    // map's program all the same, as the one ground plane reaches into the map.
    camera->transform()->SetPosition({0, 1.5f, -8});
    camera->transform()->SetEulerAngles({10, 0, 0});
    QualitySettings::shadowDistance = 4;
    // From the camera, the near spot is about 3 units away and so within the distance of 4; the
    // far one is about 18 away. Neither lies under the roof.
    const Vector3 far(3, 0, 10), near(0.5f, 0, -5.5f);
    Frame shadowed = Render();
    // Nothing else changes between the two frames, so any difference in a pixel comes from the
    // shadow map.
    light->shadows = LightShadows::None;
    Frame plain = Render();
    for (const Vector3& spot : {far, near}) {
        SCOPED_TRACE(::testing::PrintToString(spot.z));
        EXPECT_GT(At(plain, spot).r, 150);
        EXPECT_LE(Difference(At(shadowed, spot), At(plain, spot)), 3)
            << ::testing::PrintToString(At(shadowed, spot)) << " vs " << ::testing::PrintToString(At(plain, spot));
    }
}

// The shipped race: the flat ground everything stands on and the minimap's outline of the road stay out of the
// sun's map, while the cars and barriers go in.
TEST_F(DisplayTest, TheRaceScenesShadowMapTakesNeitherTheGroundNorTheMinimapOutline) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    // The viewer is looked up and its mask read only after this, when the camera is in its racing
    // position.
    RunSeconds(10);  // past the start's fly-over, behind the player's car
    Render();
    Camera* viewer = Camera::main();
    ASSERT_NE(viewer, nullptr);
    // Mirrors the two conditions a caster needs: a renderer whose mode is not Off, and a layer the
    // viewer shows. The & 31 keeps the shift within an int's width.
    auto casts = [&](const GameObject* object) {
        const auto* renderer = object->GetComponent<Renderer>();
        return renderer && renderer->shadowCastingMode != ShadowCastingMode::Off &&
               (viewer->cullingMask & (1 << (object->layer & 31))) != 0;
    };
    GameObject* ground = GameObject::Find("Ground");
    ASSERT_NE(ground, nullptr);
    // An object without a renderer would also count as not casting, so the ground must be shown to
    // have one first.
    ASSERT_NE(ground->GetComponent<Renderer>(), nullptr);
    EXPECT_FALSE(casts(ground));
    GameObject* outline = GameObject::Find("Minimap Outline");
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(casts(outline));
    // Guards against the opposite mistake, a map that leaves out the ground because it leaves out
    // nearly everything.
    EXPECT_GT(RenderSystem::lastFrame().shadowCasters, 8) << "every car and the barriers near the camera";
}
