#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Matrix4x4.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

class Camera;
class Mesh;

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

template <>
struct EnumNames<ShadowCastingMode> {
    static constexpr std::pair<ShadowCastingMode, const char*> names[] = {
        {ShadowCastingMode::Off, "Off"},
        {ShadowCastingMode::On, "On"},
        {ShadowCastingMode::TwoSided, "TwoSided"},
        {ShadowCastingMode::ShadowsOnly, "ShadowsOnly"}};
};
template <>
struct FieldCodec<ShadowCastingMode> : NamedEnumCodec<ShadowCastingMode> {};

// Something that draws: a mesh with materials (MeshRenderer), particles, 3D text. Submesh i is drawn with
// material i (the last material repeats for extra submeshes).
class Renderer : public Behaviour {
    PITLANE_OBJECT(Renderer, Behaviour)
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    // Among see-through renderers of one queue, higher orders draw later (on top).
    int sortingOrder = 0;

    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of the first material, made on first use ("<name> (Instance)"), so changing it
    // leaves other renderers alone.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> material);
    // Own copies of every material, as material() makes them.
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> list);

    // World-space box of what it draws.
    virtual Bounds bounds() const = 0;
    // Whether some camera drew it in the last frame.
    bool isVisible() const { return visibleFrame_ >= 0 && visibleFrame_ + 1 >= lastRenderedFrame_; }

    // Renderer side: the mesh to draw for this camera and its object-to-world matrix; null draws nothing.
    virtual const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) = 0;
    void MarkVisible(int frame) { visibleFrame_ = frame; }
    static void SetRenderedFrame(int frame) { lastRenderedFrame_ = frame; }

    // While a frame is drawn nothing moves but what the will-render hooks move, yet every camera and the
    // shadow map ask each renderer for its bounds and matrix. Under one hold a renderer may keep what it
    // worked out; the render system begins a new hold for each frame and after hooks ran, and releases it
    // when the cameras are done.
    static void HoldPoses() { poseHold_ = ++poseHolds_; }
    static void ReleasePoses() { poseHold_ = 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Enabled renderers of live objects, in creation order.
    static const std::vector<Renderer*>& all();

protected:
    // The current hold, 0 when none: what was worked out under the same non-zero hold is still right.
    static uint64_t poseHold() { return poseHold_; }

private:
    static inline uint64_t poseHold_ = 0, poseHolds_ = 0;
    std::vector<bool> ownsMaterial_;
    int visibleFrame_ = -1;
    static inline int lastRenderedFrame_ = 0;
};
