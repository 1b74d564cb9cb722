/*
 * Builds small scenes from code and turns one engine step into readable pixels. The free functions
 * create objects in the current scene, so they need an engine that is already set up; DisplayTest
 * provides that and adds the offscreen target its frames are read from.
 */
#include "render/RenderFixtures.h"

#include <cstdlib>
#include <cstring>

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace render_test {

Camera* MakeCamera(const Vector3& position, const Vector3& euler, const std::string& name) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition(position);
    object->transform()->SetEulerAngles(euler);
    return object->AddComponent<Camera>();
}

GameObject* MakeMeshObject(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                           const Vector3& position, const Vector3& euler, const Vector3& scale) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition(position);
    object->transform()->SetEulerAngles(euler);
    object->transform()->SetLocalScale(scale);
    object->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    object->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(material)};
    return object;
}

std::shared_ptr<Material> Unlit(const Color& color) {
    auto material = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    material->color = color;
    return material;
}

std::shared_ptr<Material> Transparent(const Color& color) {
    auto material = std::make_shared<Material>(Shader::Find("Unlit/Transparent"));
    material->color = color;
    return material;
}

}  // namespace render_test

void DisplayTest::SetUp() {
    EngineTest::SetUp();
    // A fatal failure in the base returns only from the base's own SetUp, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    if (!RenderSystem::StartOffscreen(kWidth, kHeight)) {
        const char* ci = std::getenv("CI");
        // Only the exact text "true" turns the skip into a failure; CI=1 still skips.
        if (ci && std::strcmp(ci, "true") == 0) FAIL() << "no OpenGL context could be created on CI";
        GTEST_SKIP() << "no OpenGL context on this machine";
    }
}

render_test::Frame DisplayTest::Render() {
    Step(1);
    render_test::Frame frame;
    // A failed read marks the test as failed but still returns the frame, so callers that index
    // pixels should check its size.
    EXPECT_TRUE(RenderSystem::ReadFrame(frame.pixels, frame.width, frame.height));
    return frame;
}
