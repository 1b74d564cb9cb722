#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/render/Camera.h"
#include "platform/render/DrawQueue.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "render/RenderFixtures.h"

using render_test::MakeCamera;
using render_test::MakeMeshObject;

// Parts whose materials draw alike go as instances of one draw: the frame is the one separate draws give.
TEST_F(DisplayTest, PartsMergedByLookDrawTheSamePixelsAsSeparateDraws) {
    Camera* camera = MakeCamera({0, 1, -8});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.2f, 0.3f, 0.4f);
    camera->gameObject()->tag = "MainCamera";
    auto cube = Mesh::Primitive("Cube");
    auto paint = std::make_shared<Material>(Shader::Find("Standard"));
    paint->color = Color(0.8f, 0.1f, 0.1f);
    paint->SetFloat("_Glossiness", 0.5f);
    // Overlapping and at different depths, so draw order would show if it mattered.
    for (int k = 0; k < 6; ++k)
        MakeMeshObject("part", cube, std::make_shared<Material>(*paint),
                       {-2.5f + k, 0.3f * static_cast<float>(k % 2), static_cast<float>(k % 3)});
    auto frame = [&](bool merge) {
        DrawQueue::mergesAlikeMaterials = merge;
        render_test::Frame drawn = Render();
        int batches = RenderSystem::lastFrame().batches;
        DrawQueue::mergesAlikeMaterials = true;
        return std::make_pair(drawn, batches);
    };
    auto [merged, mergedDraws] = frame(true);
    auto [plain, plainDraws] = frame(false);
    EXPECT_EQ(mergedDraws, 1);
    EXPECT_EQ(plainDraws, 6);
    ASSERT_EQ(merged.pixels.size(), plain.pixels.size());
    int differing = 0, painted = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        differing += merged.pixels[i] != plain.pixels[i];
        painted += plain.pixels[i].r > 2 * plain.pixels[i].b;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 500) << "the parts are on screen";
}

// In the shipped race every car brings its own materials: merging those that draw alike leaves the same parts
// with the same looks, in fewer groups.
TEST_F(DisplayTest, TheShippedRaceDrawsTheSamePartsInFewerGroups) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(10);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    auto build = [&](bool merge) {
        DrawQueue::mergesAlikeMaterials = merge;
        DrawQueue queue;
        queue.Build(*camera, DrawQueue::Cull(*camera, Renderer::all()));
        DrawQueue::mergesAlikeMaterials = true;
        return queue.items();
    };
    std::vector<DrawItem> merged = build(true), plain = build(false);
    ASSERT_EQ(merged.size(), plain.size());
    auto parts = [](const std::vector<DrawItem>& items) {
        std::vector<std::tuple<const Renderer*, int, const Material*>> out;
        for (const DrawItem& item : items) out.emplace_back(item.renderer, item.submesh, item.material);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(parts(merged), parts(plain));
    // Every member of a group draws like the group's first; the plain grouping never put unlike ones together.
    std::map<int, const Material*> first;
    std::set<int> mergedGroups, plainGroups;
    for (const DrawItem& item : merged) {
        auto [at, added] = first.emplace(item.group, item.material);
        EXPECT_TRUE(at->second->DrawsLike(*item.material)) << item.renderer->gameObject()->name;
        mergedGroups.insert(item.group);
    }
    for (const DrawItem& item : plain) plainGroups.insert(item.group);
    EXPECT_LT(mergedGroups.size() * 4, plainGroups.size() * 3) << "the cars' copies are merged";
}
