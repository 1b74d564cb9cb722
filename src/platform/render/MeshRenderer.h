/*
 * Declares a renderer that gets its mesh from a MeshFilter and remembers the result.
 */
#pragma once

#include "platform/render/Renderer.h"

// Draws the mesh of the object's MeshFilter.
class MeshRenderer final : public Renderer {
    PITLANE_OBJECT(MeshRenderer, Renderer)
public:
    Bounds bounds() const override;
    const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) override;

private:
    struct Pose {
        uint64_t hold = 0;
        const Mesh* mesh = nullptr;
        Matrix4x4 model;
        Bounds bounds;
    };
    const Pose& WorkOutPose() const;
    // Mutable because the const bounds() may have to refill it.
    mutable Pose pose_;
};
