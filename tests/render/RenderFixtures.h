#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Color32.h"
#include "platform/core/Vector3.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "support/EngineTest.h"

// Small scenes built in code for the renderer's tests.
namespace render_test {

Camera* MakeCamera(const Vector3& position, const Vector3& euler = Vector3::zero, const std::string& name = "Camera");
GameObject* MakeMeshObject(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                           const Vector3& position, const Vector3& euler = Vector3::zero,
                           const Vector3& scale = Vector3::one);
std::shared_ptr<Material> Unlit(const Color& color);
std::shared_ptr<Material> Transparent(const Color& color);

struct Frame {
    std::vector<Color32> pixels;
    int width = 0;
    int height = 0;
    Color32 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace render_test

// A booted engine drawing into an offscreen GL frame of kWidth x kHeight. Without any way to get a GL
// context the tests are skipped, except on CI (CI=true), where that is a failure.
class DisplayTest : public EngineTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    void SetUp() override;
    // One engine frame, then its pixels.
    render_test::Frame Render();
};

inline void PrintTo(const Color32& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
