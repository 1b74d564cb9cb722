/*
 * Holds triangle geometry and builds the stock shapes and baked copies. The setters replace one
 * array and raise version_, the number the renderer watches to know when to upload again. The
 * shape functions feed vertices and triangles to a Builder, which turns each triangle to face
 * outward; its Finish passes the arrays through those same setters and computes the bounds.
 * Primitive keeps one shared mesh per name, and the scene codec at the end reads and writes meshes
 * by that name.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <map>

// The backend's gpu resource is not copied, since a unique_ptr has one owner: the copy starts
// without one, with version_ at its initial 1.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices(other.vertices),
      normals(other.normals),
      tangents(other.tangents),
      uv(other.uv),
      colors32(other.colors32),
      bounds(other.bounds),
      submeshes_(other.submeshes_),
      dynamic_(other.dynamic_) {}

// Keeps this mesh's own gpu resource and raises its own version_ instead of taking the other's.
// Were the number copied, a mesh uploaded at version 5 and assigned from another at version 5
// would look unchanged and keep drawing its old data.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    name = other.name;
    vertices = other.vertices;
    normals = other.normals;
    tangents = other.tangents;
    uv = other.uv;
    colors32 = other.colors32;
    bounds = other.bounds;
    submeshes_ = other.submeshes_;
    dynamic_ = other.dynamic_;
    ++version_;
    return *this;
}

void Mesh::SetVertices(std::vector<Vector3> values) {
    vertices = std::move(values);
    ++version_;
}

void Mesh::SetNormals(std::vector<Vector3> values) {
    normals = std::move(values);
    ++version_;
}

void Mesh::SetUVs(std::vector<Vector2> values) {
    uv = std::move(values);
    ++version_;
}

void Mesh::SetColors(const std::vector<Color>& values) {
    colors32.clear();
    colors32.reserve(values.size());
    for (const Color& c : values) colors32.emplace_back(c);
    ++version_;
}

void Mesh::SetColors(std::vector<Color32> values) {
    colors32 = std::move(values);
    ++version_;
}

void Mesh::SetTangents(std::vector<Vector4> values) {
    tangents = std::move(values);
    ++version_;
}

// Shrinking drops the last lists, growing adds empty ones, and a negative count acts as 0.
void Mesh::SetSubMeshCount(int count) {
    submeshes_.resize(static_cast<size_t>(std::max(count, 0)));
    ++version_;
}

// Grows the submesh list when needed: setting submesh 2 on an empty mesh leaves 0 and 1 present
// but empty. A negative index changes nothing, not even version_.
void Mesh::SetTriangles(std::vector<int> list, int submesh) {
    if (submesh < 0) return;
    if (static_cast<size_t>(submesh) >= submeshes_.size()) submeshes_.resize(static_cast<size_t>(submesh) + 1);
    submeshes_[static_cast<size_t>(submesh)] = std::move(list);
    ++version_;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
    // The result is a reference, so a submesh out of range needs an empty list that outlives the
    // call.
    static const std::vector<int> none;
    if (submesh < 0 || static_cast<size_t>(submesh) >= submeshes_.size()) return none;
    return submeshes_[static_cast<size_t>(submesh)];
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    all.reserve(indexCount());
    for (const auto& list : submeshes_) all.insert(all.end(), list.begin(), list.end());
    return all;
}

size_t Mesh::indexCount() const {
    size_t count = 0;
    for (const auto& list : submeshes_) count += list.size();
    return count;
}

// Works per index, not per position: vertices at the same place but stored separately are not
// smoothed together, which keeps hard edges and texture seams apart.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> sums(vertices.size(), Vector3::zero);
    for (const auto& list : submeshes_) {
        // Leftover indices that make no full triangle are ignored: 7 indices give 2 triangles.
        for (size_t i = 0; i + 2 < list.size(); i += 3) {
            int a = list[i], b = list[i + 1], c = list[i + 2];
            // A triangle with any index outside the vertex array is skipped whole, before it is
            // used to read vertices.
            if (a < 0 || b < 0 || c < 0) continue;
            size_t n = vertices.size();
            if (static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n || static_cast<size_t>(c) >= n) continue;
            // Unnormalised, so bigger faces weigh more; winding is clockwise seen from the front.
            Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
    }
    // Normalising waits until all faces are summed, otherwise the weighting by area would be lost.
    // A vertex that no face uses still has a zero sum here.
    for (Vector3& normal : sums) normal = normal.normalized();
    normals = std::move(sums);
    ++version_;
}

// Reads only the vertices and leaves version_ alone. It must be called again after vertices move,
// as SetVertices does not do it.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 lo = vertices.front(), hi = vertices.front();
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds.SetMinMax(lo, hi);
}

// The name, the dynamic flag and the gpu resource survive, so the mesh can be refilled and
// uploaded again.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    tangents.clear();
    uv.clear();
    colors32.clear();
    submeshes_.clear();
    bounds = Bounds();
    ++version_;
}

namespace {

// Collects one shape as parallel arrays, where entry i of each describes vertex i. Finish moves
// them out, so a Builder makes a single mesh.
struct Builder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> indices;

    int Add(const Vector3& p, const Vector3& n, const Vector2& t) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(t);
        return static_cast<int>(positions.size()) - 1;
    }
    // Keeps every triangle front-facing toward `outward`.
    void Triangle(int a, int b, int c, const Vector3& outward) {
        // With a at the origin, b at (0,1,0) and c at (1,0,0), the cross product is (0,0,-1), so
        // the triangle faces -z. If `outward` is +z the dot product is -1, and b and c trade
        // places.
        Vector3 face = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (Vector3::Dot(face, outward) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // A face seen from outside along -normal, `right` and `up` being half sizes.
    void Quad(const Vector3& center, const Vector3& right, const Vector3& up, const Vector3& normal) {
        // The face gets four vertices of its own, so neighbouring faces never share a normal and
        // edges stay sharp.
        int bl = Add(center - right - up, normal, {0, 0});
        int tl = Add(center - right + up, normal, {0, 1});
        int tr = Add(center + right + up, normal, {1, 1});
        int br = Add(center + right - up, normal, {1, 0});
        Triangle(bl, tl, tr, normal);
        Triangle(bl, tr, br, normal);
    }
    std::shared_ptr<Mesh> Finish(std::string name) {
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(std::move(uvs));
        mesh->SetTriangles(std::move(indices), 0);
        mesh->RecalculateBounds();
        return mesh;
    }
};

}  // namespace

// Six separate faces: 24 vertices and 12 triangles.
std::shared_ptr<Mesh> Mesh::CreateCube() {
    Builder b;
    const Vector3 axes[6] = {Vector3::right, Vector3::left,    Vector3::up,
                             Vector3::down,  Vector3::forward, Vector3::back};
    for (const Vector3& n : axes) {
        // On the top and bottom faces Vector3::up is parallel to the normal and the cross product
        // below would be zero, so forward stands in for it.
        Vector3 up = Mathf::Abs(n.y) > 0.5f ? Vector3::forward : Vector3::up;
        Vector3 right = Vector3::Cross(up, -n);
        b.Quad(n * 0.5f, right * 0.5f, up * 0.5f, n);
    }
    return b.Finish("Cube");
}

std::shared_ptr<Mesh> Mesh::CreateSphere(int longitude, int latitude) {
    longitude = std::max(longitude, 3);
    latitude = std::max(latitude, 2);
    Builder b;
    for (int lat = 0; lat <= latitude; ++lat) {
        float theta = Mathf::PI * lat / latitude;
        // The last column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the seam. The default 24 by 16 makes 25 * 17 = 425 vertices.
        for (int lon = 0; lon <= longitude; ++lon) {
            float phi = 2 * Mathf::PI * lon / longitude;
            Vector3 n{Mathf::Sin(theta) * Mathf::Cos(phi), Mathf::Cos(theta), Mathf::Sin(theta) * Mathf::Sin(phi)};
            b.Add(n * 0.5f, n, {static_cast<float>(lon) / longitude, 1.0f - static_cast<float>(lat) / latitude});
        }
    }
    int row = longitude + 1;
    for (int lat = 0; lat < latitude; ++lat) {
        for (int lon = 0; lon < longitude; ++lon) {
            int a = lat * row + lon, c = a + row;
            Vector3 out = (b.normals[a] + b.normals[a + 1] + b.normals[c] + b.normals[c + 1]).normalized();
            // A pole row is many vertices at one point, so one triangle of each cell there has no
            // area: the first in the top row, the second in the bottom row. Leaving them out gives
            // 24 * 30 = 720 triangles by default.
            if (lat > 0) b.Triangle(a, a + 1, c, out);
            if (lat < latitude - 1) b.Triangle(a + 1, c + 1, c, out);
        }
    }
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(int segments) {
    segments = std::max(segments, 3);
    Builder b;
    // Side vertices alternate bottom and top: step i has its bottom at 2i and its top at 2i + 1.
    // The loop below relies on that, taking a + 2 and a + 3 as the next step's pair.
    for (int i = 0; i <= segments; ++i) {
        float phi = 2 * Mathf::PI * i / segments;
        Vector3 n{Mathf::Cos(phi), 0, Mathf::Sin(phi)};
        float u = static_cast<float>(i) / segments;
        b.Add(n * 0.5f + Vector3(0, -1, 0), n, {u, 0});
        b.Add(n * 0.5f + Vector3(0, 1, 0), n, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        int a = i * 2;
        Vector3 out = b.normals[a] + b.normals[a + 2];
        b.Triangle(a, a + 1, a + 3, out);
        b.Triangle(a, a + 3, a + 2, out);
    }
    // The caps repeat the rim with normals along y; sharing the side's vertices would round off
    // the edge in the lighting.
    for (float side : {1.0f, -1.0f}) {
        Vector3 n{0, side, 0};
        int center = b.Add({0, side, 0}, n, {0.5f, 0.5f});
        int first = static_cast<int>(b.positions.size());
        for (int i = 0; i <= segments; ++i) {
            float phi = 2 * Mathf::PI * i / segments;
            Vector2 dir{Mathf::Cos(phi), Mathf::Sin(phi)};
            b.Add({dir.x * 0.5f, side, dir.y * 0.5f}, n, {0.5f + dir.x * 0.5f, 0.5f + dir.y * 0.5f});
        }
        for (int i = 0; i < segments; ++i) b.Triangle(center, first + i, first + i + 1, n);
    }
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    for (int z = 0; z <= subdivisions; ++z) {
        for (int x = 0; x <= subdivisions; ++x) {
            float u = static_cast<float>(x) / subdivisions, v = static_cast<float>(z) / subdivisions;
            // Subtracting 0.5 centres the grid: at size 10, x runs from -5 to 5. Ten subdivisions
            // make 11 * 11 = 121 vertices, stored row by row along z.
            b.Add({(u - 0.5f) * size, 0, (v - 0.5f) * size}, Vector3::up, {u, v});
        }
    }
    int row = subdivisions + 1;
    for (int z = 0; z < subdivisions; ++z) {
        for (int x = 0; x < subdivisions; ++x) {
            int a = z * row + x;
            b.Triangle(a, a + row, a + row + 1, Vector3::up);
            b.Triangle(a, a + row + 1, a + 1, Vector3::up);
        }
    }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::CreateQuad() {
    Builder b;
    b.Quad(Vector3::zero, Vector3::right * 0.5f, Vector3::up * 0.5f, Vector3::back);
    return b.Finish("Quad");
}

std::shared_ptr<Mesh> Mesh::Baked(const Mesh& part, const std::vector<Matrix4x4>& placements, std::string name) {
    const size_t count = part.vertices.size();
    // An optional array is carried over only if it has one entry per vertex; otherwise the copies
    // would fall out of step with their vertices.
    const bool normals = part.normals.size() == count, uvs = part.uv.size() == count,
               colors = part.colors32.size() == count;
    std::vector<Vector3> vertices, turned;
    std::vector<Vector2> uv;
    std::vector<Color32> tints;
    const int submeshes = std::max(part.subMeshCount(), 1);
    std::vector<std::vector<int>> triangles(static_cast<size_t>(submeshes));
    for (const Matrix4x4& placement : placements) {
        // Indices of this copy are shifted by the vertices already written: with a 24-vertex part,
        // the third copy starts at 48.
        const int first = static_cast<int>(vertices.size());
        // The inverse transpose keeps normals perpendicular under uneven scale. Stretched by 2
        // along x, the normal (1,1,0) becomes (0.5,1,0) before normalising, leaning away from x as
        // the surface does.
        const Matrix4x4 normalMatrix = placement.inverse().transpose();
        for (size_t i = 0; i < count; ++i) {
            vertices.push_back(placement.MultiplyPoint3x4(part.vertices[i]));
            if (normals) turned.push_back(normalMatrix.MultiplyVector(part.normals[i]).normalized());
            if (uvs) uv.push_back(part.uv[i]);
            if (colors) tints.push_back(part.colors32[i]);
        }
        // A negative determinant means the placement mirrors, which reverses winding. Swapping the
        // last two indices, (0,1,2) to (0,2,1), turns the triangle back.
        const bool mirrored = placement.determinant() < 0;
        for (int s = 0; s < submeshes; ++s) {
            const std::vector<int>& source = part.GetTriangles(s);
            std::vector<int>& target = triangles[static_cast<size_t>(s)];
            for (size_t t = 0; t + 2 < source.size(); t += 3) {
                target.push_back(first + source[t]);
                target.push_back(first + source[t + (mirrored ? 2 : 1)]);
                target.push_back(first + source[t + (mirrored ? 1 : 2)]);
            }
        }
    }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(std::move(vertices));
    if (normals) mesh->SetNormals(std::move(turned));
    if (uvs) mesh->SetUVs(std::move(uv));
    if (colors) mesh->SetColors(std::move(tints));
    mesh->SetSubMeshCount(submeshes);
    for (int s = 0; s < submeshes; ++s) mesh->SetTriangles(std::move(triangles[static_cast<size_t>(s)]), s);
    mesh->RecalculateBounds();
    return mesh;
}

// Built on first request and kept by the static map from then on. Everyone who asks for a name
// gets the same object, so editing it changes every user; copy the mesh first to alter one.
std::shared_ptr<Mesh> Mesh::Primitive(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> shared;
    if (auto it = shared.find(name); it != shared.end()) return it->second;
    std::shared_ptr<Mesh> made;
    if (name == "Cube")
        made = CreateCube();
    else if (name == "Sphere")
        made = CreateSphere();
    else if (name == "Cylinder")
        made = CreateCylinder();
    else if (name == "LowCylinder")
        made = CreateCylinder(12);
    else if (name == "LowSphere")
        made = CreateSphere(16, 10);
    else if (name == "Plane")
        made = CreatePlane();
    else if (name == "Quad")
        made = CreateQuad();
    if (!made) return nullptr;
    // Scene files and copies name a primitive by this.
    made->name = std::string(name);
    shared.emplace(std::string(name), made);
    return made;
}

// JSON null clears the mesh and succeeds. A value that is not a string fails with `out` untouched,
// while an unknown name fails with `out` set to null.
bool FieldCodec<std::shared_ptr<Mesh>>::Read(std::shared_ptr<Mesh>& out, const JsonValue& in, ReadContext& context) {
    if (in.isNull()) {
        out.reset();
        return true;
    }
    if (!in.isString())
        return context.Fail("expected a primitive mesh name (Cube, Sphere, Cylinder, LowCylinder, Plane, Quad)");
    out = Mesh::Primitive(in.asString());
    if (!out)
        return context.Fail("unknown mesh '" + in.asString() + "' (Cube, Sphere, Cylinder, LowCylinder, Plane, Quad)");
    return true;
}

// Works as a round trip because Primitive renames what it builds to the requested key: a LowSphere
// comes from CreateSphere as "Sphere" and would otherwise load back with more segments.
JsonValue FieldCodec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& value) {
    return value ? JsonValue(value->name) : JsonValue(nullptr);
}
