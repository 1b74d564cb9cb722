#pragma once

#include <memory>

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

// Holds the mesh that the object's MeshRenderer draws. Meshes are shared: two filters may hold one mesh.
class MeshFilter final : public Component {
    PITLANE_OBJECT(MeshFilter, Component)
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Mesh> sharedMesh() const { return mesh; }
};
