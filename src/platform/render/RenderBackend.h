#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Color32.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

class Material;
class Mesh;
class RenderTexture;
class Texture;

// Everything one camera's pass needs besides the objects: where it draws, how it clears, how it sees.
struct ViewSetup {
    Matrix4x4 view;        // world to GL view space
    Matrix4x4 projection;  // GL clip space
    Vector3 position;
    RenderTexture* target = nullptr;  // none: the frame
    Rect viewport;                    // pixels in the target
    bool clearColor = false;
    bool clearDepth = false;
    Color background;
    bool invertCulling = false;
    const Material* sky = nullptr;  // the sky drawn over what the view leaves uncovered, if any
};

struct PointLightData {
    Vector3 position;
    Color color;  // linear, times intensity
    float range = 10;
};

// The scene's light and atmosphere for one pass, colours already linear.
struct LightingSetup {
    Vector3 sunDirection{0, -1, 0};  // the way the light travels
    Color sunColor;
    bool sunShadows = false;
    float shadowStrength = 1;
    Matrix4x4 shadowMatrix;  // world to shadow-map texture space (0..1)
    Color ambient;
    int fogMode = 0;  // 0 off, 1 linear, 2 exponential, 3 exponential squared
    Color fogColor;
    float fogDensity = 0;
    float fogStart = 0;
    float fogEnd = 300;
    std::vector<PointLightData> pointLights;  // at most four are used
};

// One mesh part drawn with one material, once per model matrix: objects that share mesh and material go to
// the GPU together as instances.
struct DrawCommand {
    const Mesh* mesh = nullptr;
    int submesh = 0;
    const Material* material = nullptr;
    std::vector<Matrix4x4> models;
    bool receiveShadows = true;
};

struct UIVertex {
    Vector2 position;  // pixels, bottom-left origin
    Vector2 uv;
    Color32 color;
    // Outlined glyphs only: the colours of their rim and shadow.
    Color32 outline;
    Color32 shadow;
};

// A run of UI triangles sharing a texture and a clip rectangle.
struct UIBatch {
    const Texture* texture = nullptr;  // none: plain colour
    bool alphaOnly = false;            // glyph atlases: coverage in alpha
    bool outlined = false;             // glyphs with their ink, rim and shadow in the atlas's colour channels
    // Every image in the run is drawn at about its own size or larger: the full-size level alone serves it.
    bool fullSize = false;
    // Images drawn over the plain panel right under them in one pass: the panel's colour rides in `outline`.
    bool underlaid = false;
    Rect clip;           // pixels
    uint32_t first = 0;  // into the vertex list, 3 per triangle
    uint32_t count = 0;
};

// The drawing side of the renderer. The null backend keeps none of it; the OpenGL one draws.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    virtual bool drawsPixels() const = 0;
    virtual void BeginFrame(int width, int height) = 0;
    virtual void RenderShadowMap(const Matrix4x4& lightViewProjection, const std::vector<DrawCommand>& casters) = 0;
    virtual void BeginView(const ViewSetup& view, const LightingSetup& lighting) = 0;
    virtual void DrawSkybox(const Material& material) = 0;
    virtual void Draw(const DrawCommand& command) = 0;
    virtual void EndView() = 0;
    virtual void DrawUI(const std::vector<UIVertex>& vertices, const std::vector<UIBatch>& batches) = 0;
    virtual void EndFrame() = 0;
    // Pixels of the finished frame, bottom row first; false when there are none.
    virtual bool ReadFrame(std::vector<Color32>& pixels, int& width, int& height) = 0;
    virtual bool ReadRenderTexture(const RenderTexture& texture, std::vector<Color32>& pixels) = 0;
    virtual bool CreateRenderTexture(const RenderTexture& texture) = 0;
    // Waits until the GPU has done everything asked so far (frame timing).
    virtual void Finish() = 0;
    // Shows the frame in the window, if there is one.
    virtual void Present() = 0;
};
