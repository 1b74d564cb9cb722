#include "platform/render/MeshRenderer.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/MeshFilter.h"

PITLANE_DEFINE_TYPE(MeshRenderer)

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>&) {}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return Bounds(transform()->position(), Vector3::zero);
    return filter->mesh->bounds.Transformed(transform()->localToWorldMatrix());
}

const Mesh* MeshRenderer::PrepareMesh(const Camera&, Matrix4x4& model) {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return nullptr;
    model = transform()->localToWorldMatrix();
    return filter->mesh.get();
}
