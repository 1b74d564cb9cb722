#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture2D.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "render/RenderFixtures.h"

using render_test::Frame;
using render_test::MakeCamera;
using render_test::MakeMeshObject;

namespace {

int Difference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The frame as it stands, drawn again without stepping the world, once per vertex and once per pixel.
struct Pair {
    Frame vertex, pixel;
};

class VertexLightingTest : public DisplayTest {
protected:
    void TearDown() override {
        QualitySettings::vertexLighting = true;
        DisplayTest::TearDown();
    }
    Frame Draw(bool vertexLighting) {
        QualitySettings::vertexLighting = vertexLighting;
        RenderSystem::RenderFrame();
        Frame frame;
        EXPECT_TRUE(RenderSystem::ReadFrame(frame.pixels, frame.width, frame.height));
        return frame;
    }
    Pair DrawBoth() { return {Draw(true), Draw(false)}; }
};

// Blocks of an asphalt-dark, a middle and a light grey, wide enough that filtering within each stays flat.
std::shared_ptr<Texture2D> Greys() {
    auto texture = std::make_shared<Texture2D>(64, 64);
    const uint8_t levels[] = {60, 128, 200, 128};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t v = levels[(x / 16 + y / 16) % 4];
            texture->SetPixel32(x, y, Color32(v, v, v, 255));
        }
    texture->Apply();
    return texture;
}

}  // namespace

// A road-like sheet (textured, a little glossy) under a low sun, with a box's shadow on it: per vertex it
// comes out as per pixel, in the sun, in the shadow and in fog alike.
TEST_F(VertexLightingTest, AWideSheetLooksTheSameLitPerVertexAsPerPixel) {
    RenderSettings::ambientLight = Color(Color32(70, 75, 85, 255));
    Camera* camera = MakeCamera({0, 3, -9}, {18, 0, 0});
    camera->gameObject()->tag = "MainCamera";
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    GameObject* sun = GameObject::Create("sun");
    sun->transform()->SetEulerAngles({40, 30, 0});
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Hard;
    auto road = std::make_shared<Material>(Shader::Find("Standard"));
    road->mainTexture = Greys();
    road->mainTextureScale = Vector2(2, 2);
    road->SetFloat("_Glossiness", 0.25f);
    road->EnableKeyword(kVertexLightingKeyword);
    MakeMeshObject("road", Mesh::Primitive("Plane"), road, Vector3::zero, Vector3::zero, {2, 1, 2});
    auto grey = std::make_shared<Material>(Shader::Find("Standard"));
    MakeMeshObject("box", Mesh::Primitive("Cube"), grey, {0.5f, 1.5f, 1}, Vector3::zero, {1.5f, 0.2f, 1.5f});
    Step(1);

    struct Case {
        const char* name;
        bool fog;
    };
    for (const Case& c : {Case{"clear", false}, Case{"fog", true}}) {
        SCOPED_TRACE(c.name);
        RenderSettings::fog = c.fog;
        RenderSettings::fogMode = FogMode::Exponential;
        RenderSettings::fogDensity = 0.02f;
        RenderSettings::fogColor = Color(Color32(150, 160, 180, 255));
        Pair both = DrawBoth();
        // Every pixel of the sheet, lit, shaded and at the texture's edges: within 3 of 255 (about 1%). The
        // fog fades the shadow too much for the check below, so it is made on a clear day only.
        int worst = 0, sheet = 0;
        for (size_t i = 0; i < both.pixel.pixels.size(); ++i) {
            Color32 p = both.pixel.pixels[i];
            if (p.r + p.g + p.b == 0) continue;  // the background
            ++sheet;
            worst = std::max(worst, Difference(both.vertex.pixels[i], p));
        }
        EXPECT_GT(sheet, kWidth * kHeight / 3);
        EXPECT_LE(worst, 3);
        if (c.fog) continue;
        // The box's shadow still falls on the sheet, per pixel, in the faster program too.
        auto at = [&](const Frame& frame, Vector3 world) {
            Vector3 p = camera->WorldToScreenPoint(world);
            return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        Vector3 toSun = -sun->transform()->forward();
        Vector3 underBox = Vector3(0.5f, 1.5f, 1) - toSun * (1.5f / toSun.y);
        Color32 shaded = at(both.vertex, underBox), open = at(both.vertex, {-2.5f, 0, -3});
        Color32 openPixel = at(both.pixel, {-2.5f, 0, -3});
        EXPECT_LE(Difference(open, openPixel), 3);
        EXPECT_LT(shaded.g, open.g * 0.75f)
            << ::testing::PrintToString(shaded) << " vs " << ::testing::PrintToString(open);
    }
    RenderSettings::fog = false;
}

// Only non-metal materials that ask for it take the cheaper program: the others look the same whatever the
// setting, as they are lit per pixel either way.
TEST_F(VertexLightingTest, MaterialsThatCannotBeLitPerVertexAreLeftPerPixel) {
    Camera* camera = MakeCamera({0, 0, -6});
    camera->gameObject()->tag = "MainCamera";
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    GameObject* sun = GameObject::Create("sun");
    sun->transform()->SetEulerAngles({30, 20, 0});
    sun->AddComponent<Light>();
    auto sphere = Mesh::Primitive("LowSphere");
    auto metal = std::make_shared<Material>(Shader::Find("Standard"));
    metal->SetFloat("_Metallic", 1);
    metal->SetFloat("_Glossiness", 0.8f);
    auto unmarked = std::make_shared<Material>(Shader::Find("Standard"));
    unmarked->SetFloat("_Glossiness", 0.9f);
    metal->EnableKeyword(kVertexLightingKeyword);
    MakeMeshObject("metal", sphere, metal, {-1.2f, 0, 0});
    MakeMeshObject("unmarked", sphere, unmarked, {1.2f, 0, 0});
    Step(1);
    Pair both = DrawBoth();
    int lit = 0;
    for (size_t i = 0; i < both.pixel.pixels.size(); ++i) {
        lit += both.pixel.pixels[i].r > 20;
        ASSERT_EQ(Difference(both.vertex.pixels[i], both.pixel.pixels[i]), 0) << "pixel " << i;
    }
    EXPECT_GT(lit, 300);
}

// The race as shipped: its road, kerbs, verges and ground ask for per-vertex light, and ten seconds in, the
// frame looks as it does lit per pixel.
TEST_F(VertexLightingTest, TheShippedTrackIsLitPerVertexAndLooksAsLitPerPixel) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);
    int marked = 0, asphalt = 0;
    for (MeshRenderer* renderer : Object::FindObjectsOfType<MeshRenderer>()) {
        const std::string& name = renderer->gameObject()->name;
        if (name != "Asphalt" && name != "Kerbs" && name.rfind("Verge", 0) != 0) continue;
        asphalt += name == "Asphalt";
        for (const auto& material : renderer->sharedMaterials)
            marked += material && material->IsKeywordEnabled(kVertexLightingKeyword);
    }
    ASSERT_GT(asphalt, 5);
    EXPECT_GT(marked, asphalt * 2) << "the road and what lies beside it";

    Pair both = DrawBoth();
    ASSERT_EQ(both.vertex.pixels.size(), both.pixel.pixels.size());
    // Road, kerbs, verges, barriers and the ground beyond, near and far: every pixel within 3 of 255.
    int worst = 0, track = 0;
    for (size_t i = 0; i < both.pixel.pixels.size(); ++i) {
        worst = std::max(worst, Difference(both.vertex.pixels[i], both.pixel.pixels[i]));
        track += both.vertex.pixels[i] != both.pixel.pixels[i];
    }
    EXPECT_LE(worst, 3);
    EXPECT_GT(track, kWidth * kHeight / 10) << "the faster program draws much of the frame";
}
