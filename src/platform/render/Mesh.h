#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Bounds.h"
#include "platform/core/Color.h"
#include "platform/core/Color32.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/render/GpuResource.h"

// Triangles with per-vertex data. Vertex arrays are public: fill them, then call the Recalculate helpers you
// need; the renderer uploads a mesh again whenever its version moves (every setter and MarkModified bump it).
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name(std::move(name)) {}
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv;
    std::vector<Color32> colors32;

    void SetVertices(std::vector<Vector3> values);
    void SetNormals(std::vector<Vector3> values);
    void SetUVs(std::vector<Vector2> values);
    void SetColors(const std::vector<Color>& values);
    void SetColors(std::vector<Color32> values);
    void SetTangents(std::vector<Vector4> values);

    // One index list per submesh; each submesh is drawn with the renderer's material of the same index.
    int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
    void SetSubMeshCount(int count);
    void SetTriangles(std::vector<int> triangles, int submesh = 0);
    const std::vector<int>& GetTriangles(int submesh = 0) const;
    // All submeshes' indices, one after another.
    std::vector<int> triangles() const;
    void SetTriangles(const std::vector<int>& triangles) { SetTriangles(triangles, 0); }
    size_t indexCount() const;

    // Smooth normals from the triangles: each vertex gets the area-weighted average of its faces.
    void RecalculateNormals();
    void RecalculateBounds();
    Bounds bounds;
    void SetBounds(const Bounds& value) { bounds = value; }

    // Hints that the mesh changes every frame (skidmarks, particles), so it is kept in streaming buffers.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // Call after changing the public arrays directly.
    void MarkModified() { ++version_; }
    uint64_t version() const { return version_; }
    // Empties every array and submesh.
    void Clear();

    // Primitives centred on the origin, 1 unit across, as shared by scene files ("Cube", "Sphere", ...).
    static std::shared_ptr<Mesh> CreateCube();
    static std::shared_ptr<Mesh> CreateSphere(int longitudeSegments = 24, int latitudeSegments = 16);
    // Height 2 along y, radius 0.5, like the collider it usually stands for.
    static std::shared_ptr<Mesh> CreateCylinder(int segments = 24);
    // Lies in the xz plane facing up, size 10 x 10 with `subdivisions` quads along a side.
    static std::shared_ptr<Mesh> CreatePlane(float size = 10, int subdivisions = 10);
    // Lies in the xy plane facing -z (toward a camera that looks down +z), 1 x 1.
    static std::shared_ptr<Mesh> CreateQuad();
    // A shared primitive by name: Cube, Sphere, Cylinder, LowCylinder (12 sides instead of 24, for small round
    // parts such as wheels), LowSphere (16 by 10 segments instead of 24 by 16, for small round parts such as a
    // helmet), Plane, Quad. Null for other names.
    static std::shared_ptr<Mesh> Primitive(std::string_view name);

    // One mesh holding a copy of `part` at each placement (object-to-mesh matrices): still things that share a
    // material draw as one, and are culled and sorted as one. Normals follow each placement's stretch; a
    // mirroring placement keeps its triangles facing out. Submeshes stay apart; tangents are not kept.
    static std::shared_ptr<Mesh> Baked(const Mesh& part, const std::vector<Matrix4x4>& placements, std::string name);

    // Backend side.
    mutable std::unique_ptr<GpuResource> gpu;

private:
    std::vector<std::vector<int>> submeshes_;
    uint64_t version_ = 1;
    bool dynamic_ = false;
};

// Scene files name a shared primitive: "mesh": "Cube".
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static bool Read(std::shared_ptr<Mesh>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<Mesh>& value);
    static void Copy(const std::shared_ptr<Mesh>& from, std::shared_ptr<Mesh>& to, CloneContext&) { to = from; }
};
