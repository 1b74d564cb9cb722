/*
 * Answers both bounds() and PrepareMesh from one cached pose, so culling and drawing agree on
 * mesh, matrix and box.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/MeshFilter.h"

PITLANE_DEFINE_TYPE(MeshRenderer)

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>&) {}

const MeshRenderer::Pose& MeshRenderer::WorkOutPose() const {
    uint64_t hold = poseHold();
    // A hold of 0 means no reuse; any other value keeps the pose until the number changes.
    if (hold != 0 && pose_.hold == hold) return pose_;
    pose_.hold = hold;
    const MeshFilter* filter = GetComponent<MeshFilter>();
    pose_.mesh = filter ? filter->mesh.get() : nullptr;
    // The world matrix walks up the whole hierarchy: the dearest part of culling a scene of still objects.
    pose_.model = transform()->localToWorldMatrix();
    // Without a mesh, the bounds shrink to a point at the object's position.
    pose_.bounds =
        pose_.mesh ? pose_.mesh->bounds.Transformed(pose_.model) : Bounds(transform()->position(), Vector3::zero);
    return pose_;
}

Bounds MeshRenderer::bounds() const { return WorkOutPose().bounds; }

const Mesh* MeshRenderer::PrepareMesh(const Camera&, Matrix4x4& model) {
    const Pose& pose = WorkOutPose();
    if (!pose.mesh) return nullptr;
    model = pose.model;
    return pose.mesh;
}
