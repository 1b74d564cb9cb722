/*
 * Satisfies the whole RenderBackend interface with calls that do nothing and hold no state, so
 * they may come in any order and number.
 */
#pragma once

#include "platform/render/RenderBackend.h"

// Headless: every object and pass is prepared as usual and nothing is drawn.
class NullRenderBackend final : public RenderBackend {
public:
    bool drawsPixels() const override { return false; }
    void BeginFrame(int, int) override {}
    void RenderShadowMap(const Matrix4x4&, const std::vector<DrawCommand>&) override {}
    void BeginView(const ViewSetup&, const LightingSetup&) override {}
    void DrawSkybox(const Material&) override {}
    void Draw(const DrawCommand&) override {}
    void EndView() override {}
    void DrawUI(const std::vector<UIVertex>&, const std::vector<UIBatch>&) override {}
    void EndFrame() override {}
    // False tells the caller that no pixels were delivered; the vector and both sizes keep
    // whatever they held before.
    bool ReadFrame(std::vector<Color32>&, int&, int&) override { return false; }
    bool ReadRenderTexture(const RenderTexture&, std::vector<Color32>&) override { return false; }
    bool CreateRenderTexture(const RenderTexture&) override { return false; }
    void Finish() override {}
    void Present() override {}
};
