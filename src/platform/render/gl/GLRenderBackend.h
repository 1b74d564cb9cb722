#pragma once

#include <epoxy/gl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.h"
#include "platform/render/Shader.h"

class Texture2D;

// Draws with OpenGL 3.3 core into an sRGB-encoding target, so lighting stays linear and blending correct: the
// window itself when it encodes sRGB and has depth, else its own frame target, which it then copies into the
// window (if any). The GL context must be current.
class GLRenderBackend final : public RenderBackend {
public:
    // Null (with the reason logged) when the programs cannot be built.
    static std::unique_ptr<GLRenderBackend> Create(bool presentsToWindow, std::function<void()> swap);
    ~GLRenderBackend() override;

    const std::string& rendererName() const { return renderer_; }
    // Draws straight into the window rather than into a frame target it then copies there.
    bool drawsIntoWindow() const { return direct_; }

    bool drawsPixels() const override { return true; }
    void BeginFrame(int width, int height) override;
    void RenderShadowMap(const Matrix4x4& lightViewProjection, const std::vector<DrawCommand>& casters) override;
    void BeginView(const ViewSetup& view, const LightingSetup& lighting) override;
    void DrawSkybox(const Material& material) override;
    void Draw(const DrawCommand& command) override;
    void EndView() override;
    void DrawUI(const std::vector<UIVertex>& vertices, const std::vector<UIBatch>& batches) override;
    void EndFrame() override;
    bool ReadFrame(std::vector<Color32>& pixels, int& width, int& height) override;
    bool ReadRenderTexture(const RenderTexture& texture, std::vector<Color32>& pixels) override;
    bool CreateRenderTexture(const RenderTexture& texture) override;
    void Finish() override;
    void Present() override;

    // GPU objects made by an earlier backend (an earlier context) are not this one's to use or free.
    static uint64_t liveGeneration();

private:
    struct Program {
        GLuint id = 0;
        uint64_t viewSerial = 0;
        GLint viewProjection = -1, shadowMatrix = -1, texST = -1;
        GLint cameraPos = -1, fogMode = -1, fogColor = -1, fog = -1;
        GLint color = -1, emission = -1, metallic = -1, smoothness = -1, highlight = -1, useVertexColor = -1,
              alphaTexture = -1;
        GLint fogToBlack = -1;
        GLint sunDir = -1, sunColor = -1, ambient = -1, shadowStrength = -1;
        GLint skyTop = -1, skyHorizon = -1, skyGround = -1, pointCount = -1, pointPos = -1, pointColor = -1;
        GLint reflectionStrength = -1, inverseViewProjection = -1, sunSize = -1, exposure = -1, screen = -1;
        GLint skipBelow = -1;
    };

    GLRenderBackend(bool presentsToWindow, std::function<void()> swap);
    bool Build();
    bool BuildProgram(Program& program, const char* vertex, const char* fragment, const std::string& defines);
    // The program for a material; draws that take no shadow get one without the shadow map.
    Program& SceneProgram(const Material& material, bool receivesShadows);
    void UseProgram(Program& program);
    void ApplyView(Program& program);
    GLuint TextureId(const Texture* texture);
    GLuint UploadTexture2D(const Texture2D& texture);
    GLuint EnsureTarget(const RenderTexture& texture);
    struct MeshBuffers;
    MeshBuffers* EnsureMesh(const class Mesh& mesh);
    void SetBlend(BlendMode mode);
    void SetCull(CullMode mode);
    void SetDepthWrite(bool on);
    void BindTexture(int unit, GLuint id);
    void EnsureFrameTarget(int width, int height);
    // The frame's clear to black, if nothing has cleared it yet this frame.
    void ClearFrame();
    void DrawInstances(const MeshBuffers& gpu, int submesh, const std::vector<Matrix4x4>& models);
    // Logs what glGetError has collected since the last call.
    void CheckErrors();

    bool presents_;
    bool skipDecode_ = false;
    bool direct_ = false;  // drawing straight into the window (frameFbo_ stays 0)
    std::function<void()> swap_;
    std::string renderer_;
    // Lit programs by fog (off, on), kind (glossy, matte, mirror), with the shadow map or not, with point lights
    // or not: what a pass does not use is left out of the program rather than skipped at run time.
    // By fog, kind (full, matte, mirror, lit per vertex), shadows, point lights, texture.
    Program lit_[2][4][2][2][2];
    Program unlit_[2];  // by fog
    Program sky_, sun_, depth_, present_;
    // The UI's programs: textured images, images at full size (their top level only), glyph coverage, and plain
    // colour (no texture read at all).
    enum UIProgram {
        kUIImage,
        kUIImageFullSize,
        kUIUnderlaid,
        kUIUnderlaidFullSize,
        kUIGlyphs,
        kUIOutlinedGlyphs,
        kUIPlain,
        kUIPrograms
    };
    Program ui_[kUIPrograms];
    std::vector<UIVertex> uiUploaded_;  // what the UI's vertex buffer holds
    uint64_t uiUploads_ = 0;
    GLuint emptyVao_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0;
    GLuint instanceVbo_ = 0;  // the model matrices of the draw at hand, bound into every mesh's vertex array
    GLuint frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    GLuint shadowFbo_ = 0, shadowMap_ = 0;
    int shadowSize_ = 0;
    bool shadowsReady_ = false;
    Matrix4x4 shadowMatrix_;
    bool frameCleared_ = false;
    bool skyBelowCleared_ = false;  // this view was cleared to its sky's colour below the horizon

    ViewSetup view_;
    LightingSetup lighting_;
    Matrix4x4 viewProjection_;
    uint64_t viewSerial_ = 0;
    Color skyTop_, skyHorizon_, skyGround_;

    // State already set, to skip repeated calls.
    GLuint boundProgram_ = 0;
    GLuint boundTextures_[4] = {0, 0, 0, 0};
    int blend_ = -1, cull_ = -1, depthWrite_ = -1;
    bool cullFlipped_ = false;
    int frameNumber_ = 0;
    int errorLines_ = 0;  // logged so far; a driver that keeps failing must not flood the log
    const Material* lastMaterial_ = nullptr;
    GLuint lastMaterialProgram_ = 0;
};
