/*
 * Builds a Bullet shape from plain vertex and triangle arrays: a hull around the points, or a
 * triangle mesh for what is not moved by forces. The setters end in MarkChanged, and the values in
 * shapeKey tell one state of the collider from the next. The finished ColliderShape owns the
 * scaled data that a triangle mesh reads in place.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Mesh.h"
#include "platform/scene/GameObject.h"

PITLANE_DEFINE_TYPE(MeshCollider)
void MeshCollider::Reflect(TypeBuilder<MeshCollider>& type) {
    type.Field("vertices", &MeshCollider::vertices)
        .Field("triangles", &MeshCollider::triangles)
        .Field("convex", &MeshCollider::convex_);
}

void MeshCollider::SetMesh(const Mesh& mesh) { SetMesh(mesh.vertices, mesh.triangles()); }

void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    MarkModified();
}

void MeshCollider::MarkModified() {
    // Raised before MarkChanged, so a key read from there on already differs. Moving one vertex
    // leaves both array sizes alike, and the version alone shows the change.
    ++version_;
    MarkChanged();
}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    MarkChanged();
}

std::unique_ptr<ColliderShape> MeshCollider::BuildShape(const Vector3& scale) const {
    if (vertices.empty()) return nullptr;
    auto shape = std::make_unique<ColliderShape>();
    Vector3 low = Vector3::Scale(vertices.front(), scale), high = low;
    for (const Vector3& vertex : vertices) {
        Vector3 scaled = Vector3::Scale(vertex, scale);
        low = Vector3::Min(low, scaled);
        high = Vector3::Max(high, scaled);
        shape->vertexData.insert(shape->vertexData.end(), {scaled.x, scaled.y, scaled.z});
    }
    Vector3 extent = high - low;
    // The volume is that of the box around the points, each side at least 0.01: a flat sheet of 10
    // by 0 by 4 counts as 0.4, not nothing.
    shape->volume = Mathf::Max(extent.x, 0.01f) * Mathf::Max(extent.y, 0.01f) * Mathf::Max(extent.z, 0.01f);

    Rigidbody* body = attachedRigidbody();
    // A kinematic body or a trigger keeps its triangles unless convex is set.
    bool hull = convex_ || (body && !body->isKinematic() && !isTrigger());
    if (!convex_ && hull) {
        Log::Warning("MeshCollider on '" + gameObject()->name +
                     "': a moving body needs a convex mesh; using the hull around its vertices");
    }
    if (hull) {
        auto points = std::make_unique<btConvexHullShape>(shape->vertexData.data(), static_cast<int>(vertices.size()),
                                                          static_cast<int>(3 * sizeof(btScalar)));
        points->optimizeConvexHull();
        points->initializePolyhedralFeatures();
        shape->shape = std::move(points);
        return shape;
    }

    int count = static_cast<int>(vertices.size());
    size_t dropped = 0;
    // Stray indices at the end are ignored: seven indices make two triangles.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            ++dropped;
            continue;
        }
        shape->indexData.insert(shape->indexData.end(), {a, b, c});
    }
    if (dropped > 0)
        Log::Warning("MeshCollider on '" + gameObject()->name + "': " + std::to_string(dropped) +
                     " triangles point past the vertices and are left out");
    if (shape->indexData.empty()) return nullptr;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(shape->indexData.size() / 3);
    // Bullet keeps these pointers and copies nothing, so neither array may change size from here
    // on while the shape lives.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(shape->indexData.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = count;
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(shape->vertexData.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    auto mesh = std::make_unique<btTriangleIndexVertexArray>();
    mesh->addIndexedMesh(part, PHY_INTEGER);
    // The true asks for the quantized tree, without which NearbyStatics does not split a mesh into
    // triangles. The shape refers to the mesh interface without owning it, hence the move into the
    // same ColliderShape.
    shape->shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    shape->mesh = std::move(mesh);
    return shape;
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    return {4,
            static_cast<float>(vertices.size()),
            static_cast<float>(triangles.size()),
            convex_ ? 1.0f : 0.0f,
            static_cast<float>(version_),
            0,
            0,
            0};
}
