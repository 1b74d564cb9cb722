#pragma once

#include "platform/render/Renderer.h"

// Draws the mesh of the object's MeshFilter.
class MeshRenderer final : public Renderer {
    PITLANE_OBJECT(MeshRenderer, Renderer)
public:
    Bounds bounds() const override;
    const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) override;
};
