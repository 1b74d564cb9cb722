/*
 * Builds small meshes by hand or by name and compares the normals, bounds, triangles and version
 * numbers that Mesh derives from them with values worked out in advance. Winding ties several
 * tests together: the cross product of a triangle's edges, taken in index order, has to point the
 * way its normals do. FacesOutward checks that agreement on the primitives. The baking test
 * measures against each copy's centre instead, because winding and normals that were both turned
 * inward would still agree with each other.
 */
#include <gtest/gtest.h>

#include "core/MathAsserts.h"
#include "platform/render/Mesh.h"

namespace {

// Every triangle winds clockwise seen from the side its normals point to.
::testing::AssertionResult FacesOutward(const Mesh& mesh) {
    // The indices of the submeshes in one flat list, three to a triangle, so i / 3 below is the
    // triangle's number.
    std::vector<int> t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector3 a = mesh.vertices[t[i]], b = mesh.vertices[t[i + 1]], c = mesh.vertices[t[i + 2]];
        Vector3 face = Vector3::Cross(b - a, c - a);
        // A triangle with no area has no side to face. Its cross product is nearly zero, so the
        // sign of the dot product below would be rounding noise.
        if (face.sqrMagnitude() < 1e-12f) continue;
        // The sum is left unnormalised because just the sign of the dot product counts. Summing
        // the three corners also lets smooth shading tilt single normals without failing the face.
        Vector3 normal = mesh.normals[t[i]] + mesh.normals[t[i + 1]] + mesh.normals[t[i + 2]];
        if (Vector3::Dot(face, normal) <= 0)
            return ::testing::AssertionFailure() << mesh.name << " triangle " << i / 3 << " faces inward";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(MeshTest, RecalculateNormalsAveragesTheFacesOfEachVertex) {
    // A roof ridge of four triangles; a ridge vertex shared by one front and two back triangles leans back.
    Mesh mesh("Ridge");
    mesh.SetVertices({{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 2}});
    // The first two triangles are the front slope, the last two the back. Their cross products are
    // equally long, so weighting faces by area or counting them equally gives the same answer.
    // Vertex 1 sums one front (0, s, -s) and two back (0, s, s) to (0, 3s, s), which is the
    // direction (0, 3, 1); vertex 2 has two front and one back, hence (0, 3, -1).
    mesh.SetTriangles({0, 1, 2, 0, 2, 4, 1, 3, 5, 1, 5, 2}, 0);
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.normals.size(), 6u);
    float s = 1 / std::sqrt(2.0f);
    EXPECT_TRUE(Near(mesh.normals[0], Vector3(0, s, -s)));  // front slope only
    EXPECT_TRUE(Near(mesh.normals[3], Vector3(0, s, s)));   // back slope only
    EXPECT_TRUE(Near(mesh.normals[1], Vector3(0, 3, 1).normalized()));
    EXPECT_TRUE(Near(mesh.normals[2], Vector3(0, 3, -1).normalized()));
}

TEST(MeshTest, RecalculateNormalsSkipsBadIndicesAndLeavesLooseVerticesZero) {
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}});
    // Index 9 is past the four vertices, so the second triangle has to be dropped whole, leaving
    // vertex 0 with the first one's normal. Vertex 3 belongs to no triangle and must come out as
    // zero, not as the result of dividing by a zero length.
    mesh.SetTriangles({0, 1, 2, 0, 1, 9}, 0);
    mesh.RecalculateNormals();
    EXPECT_TRUE(Near(mesh.normals[0], Vector3::up));
    EXPECT_TRUE(Near(mesh.normals[3], Vector3::zero));
}

TEST(MeshTest, BoundsEncloseEveryVertex) {
    Mesh mesh;
    mesh.SetVertices({{-1, 2, 3}, {4, -5, 0.5f}, {0, 0, -6}});
    mesh.RecalculateBounds();
    EXPECT_TRUE(Near(mesh.bounds.min(), Vector3(-1, -5, -6)));
    EXPECT_TRUE(Near(mesh.bounds.max(), Vector3(4, 2, 3)));
    // Halfway between the corners: (-1 + 4) / 2, (2 - 5) / 2 and (3 - 6) / 2.
    EXPECT_TRUE(Near(mesh.bounds.center, Vector3(1.5f, -1.5f, -1.5f)));

    // With no vertices left, the box must shrink to zero size and neither keep the old extent nor
    // turn inside out.
    mesh.Clear();
    mesh.RecalculateBounds();
    EXPECT_TRUE(Near(mesh.bounds.size(), Vector3::zero));
}

TEST(MeshTest, BoundsOfATransformedMeshHoldItsRotatedCorners) {
    Bounds unit(Vector3::zero, Vector3::one);
    Bounds turned = unit.Transformed(Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 45, 0), {2, 1, 1}));
    EXPECT_TRUE(Near(turned.center, Vector3(10, 0, 0)));
    // Scaling makes the half sizes 1, 0.5 and 0.5. Turned by 45 degrees, x and z each reach (1 +
    // 0.5) / sqrt(2), about 1.06, while y stays at 0.5.
    float half = (2 + 1) * 0.5f / std::sqrt(2.0f);
    EXPECT_TRUE(Near(turned.extents, Vector3(half, 0.5f, half), 1e-5f));
}

TEST(MeshTest, PrimitivesAreClosedOutwardFacingAndUnitSized) {
    struct Case {
        const char* name;
        Vector3 size;
    };
    // Full sizes, not half sizes. The plane has no height and the quad no depth, so a zero is
    // expected there.
    const Case cases[] = {{"Cube", {1, 1, 1}},      {"Sphere", {1, 1, 1}},      {"Cylinder", {1, 2, 1}},
                          {"LowSphere", {1, 1, 1}}, {"LowCylinder", {1, 2, 1}}, {"Plane", {10, 0, 10}},
                          {"Quad", {1, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = Mesh::Primitive(c.name);
        ASSERT_NE(mesh, nullptr);
        // The same pointer comes back on a second request, so a change made to a primitive would
        // show wherever it is used.
        EXPECT_EQ(mesh, Mesh::Primitive(c.name));  // shared
        EXPECT_TRUE(Near(mesh->bounds.size(), c.size, 1e-4f));
        EXPECT_TRUE(Near(mesh->bounds.center, Vector3::zero, 1e-4f));
        EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
        EXPECT_EQ(mesh->uv.size(), mesh->vertices.size());
        EXPECT_EQ(mesh->indexCount() % 3, 0u);
        EXPECT_GT(mesh->indexCount(), 0u);
        EXPECT_TRUE(FacesOutward(*mesh));
    }
    EXPECT_EQ(Mesh::Primitive("Teapot"), nullptr);
    // Equality holds because a cylinder's triangle count is proportional to its number of sides,
    // walls and caps alike.
    EXPECT_EQ(Mesh::Primitive("LowCylinder")->indexCount() * 2, Mesh::Primitive("Cylinder")->indexCount())
        << "half the sides";
    EXPECT_LT(Mesh::Primitive("LowSphere")->indexCount() * 2, Mesh::Primitive("Sphere")->indexCount())
        << "under half the triangles";
    for (const char* name : {"LowCylinder", "LowSphere"})
        EXPECT_EQ(Mesh::Primitive(name)->name, name) << "named as scene files name it";
    // The plane faces up, the quad toward a camera behind it (at -z).
    EXPECT_TRUE(Near(Mesh::Primitive("Plane")->normals[0], Vector3::up));
    EXPECT_TRUE(Near(Mesh::Primitive("Quad")->normals[0], Vector3::back));
}

TEST(MeshTest, ABakedMeshPlacesEachCopyAsItsMatrixWouldAndKeepsItFacingOut) {
    const auto cube = Mesh::Primitive("Cube");
    struct Case {
        const char* what;
        Matrix4x4 placement;
    };
    // Mirroring is the hard case: a negative determinant reverses the winding, so the corner order
    // of that copy has to be swapped or its faces would turn inward. The uneven stretch shows
    // whether normals are brought back to unit length.
    const Case cases[] = {
        {"moved", Matrix4x4::Translate({5, 0, -2})},
        {"turned and stretched", Matrix4x4::TRS({0, 1, 0}, Quaternion::Euler(0, 30, 10), {0.4f, 2, 9})},
        {"mirrored", Matrix4x4::TRS({-3, 0, 0}, Quaternion::identity, {-1, 1, 1})},
    };
    std::vector<Matrix4x4> placements;
    for (const Case& c : cases) placements.push_back(c.placement);
    auto baked = Mesh::Baked(*cube, placements, "Run");
    EXPECT_EQ(baked->name, "Run");
    // Copies lie one after another in placement order, so vertex i of copy k sits at k * perCopy +
    // i, and triangles follow the same layout.
    ASSERT_EQ(baked->vertices.size(), cube->vertices.size() * placements.size());
    ASSERT_EQ(baked->indexCount(), cube->indexCount() * placements.size());
    ASSERT_EQ(baked->uv.size(), baked->vertices.size());
    const std::vector<int> tris = baked->triangles();
    const size_t perCopy = cube->vertices.size(), trianglesPerCopy = cube->indexCount() / 3;
    for (size_t k = 0; k < placements.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        const Matrix4x4& m = placements[k];
        for (size_t i = 0; i < perCopy; ++i) {
            EXPECT_TRUE(Near(baked->vertices[k * perCopy + i], m.MultiplyPoint3x4(cube->vertices[i]), 1e-4f));
            EXPECT_EQ(baked->uv[k * perCopy + i], cube->uv[i]);
        }
        // Each face still faces away from the copy's centre, with its normal along that way.
        const Vector3 centre = m.MultiplyPoint3x4(Vector3::zero);
        for (size_t t = k * trianglesPerCopy; t < (k + 1) * trianglesPerCopy; ++t) {
            Vector3 a = baked->vertices[tris[t * 3]], b = baked->vertices[tris[t * 3 + 1]],
                    c = baked->vertices[tris[t * 3 + 2]];
            // The cube is convex and centred on its origin, so the way from the copy's centre to
            // the middle of a face is outward whatever the matrix.
            Vector3 out = (a + b + c) / 3 - centre;
            // Wound as every mesh of the game is (see FacesOutward).
            EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), out), 0) << "triangle " << t;
            EXPECT_GT(Vector3::Dot(baked->normals[tris[t * 3]], out), 0) << "triangle " << t;
            EXPECT_NEAR(baked->normals[tris[t * 3]].magnitude(), 1, 1e-4f);
        }
    }
    // Starts from the first copy's box, since a default box could pull the origin into the union.
    // Adding that copy again in the loop changes nothing. The cube's vertices are the corners of
    // its box, so the transformed boxes fit the baked vertices exactly.
    Bounds expected = cube->bounds.Transformed(placements[0]);
    for (const Matrix4x4& m : placements) expected.Encapsulate(cube->bounds.Transformed(m));
    EXPECT_TRUE(Near(baked->bounds.min(), expected.min(), 1e-3f));
    EXPECT_TRUE(Near(baked->bounds.max(), expected.max(), 1e-3f));
    EXPECT_EQ(Mesh::Baked(*cube, {}, "None")->indexCount(), 0u);
}

TEST(MeshTest, SubmeshesKeepTheirOwnTrianglesAndEveryChangeMovesTheVersion) {
    Mesh mesh;
    uint64_t version = mesh.version();
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    EXPECT_GT(mesh.version(), version);
    // Filling submesh 1 first creates an empty submesh 0 beneath it. Reading an index that does
    // not exist, such as 7, gives an empty list.
    mesh.SetTriangles({0, 1, 2}, 1);
    EXPECT_EQ(mesh.subMeshCount(), 2);
    EXPECT_TRUE(mesh.GetTriangles(0).empty());
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(mesh.GetTriangles(7).empty());
    mesh.SetTriangles({0, 2, 3}, 0);
    // Joined in submesh order, not in the order of the calls.
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 2, 3, 0, 1, 2}));

    version = mesh.version();
    mesh.vertices[0] = {0, 0, 1};
    EXPECT_EQ(mesh.version(), version);  // direct writes need MarkModified
    mesh.MarkModified();
    EXPECT_GT(mesh.version(), version);

    EXPECT_FALSE(mesh.isDynamic());
    mesh.MarkDynamic();
    EXPECT_TRUE(mesh.isDynamic());
    Mesh copy(mesh);
    EXPECT_TRUE(copy.isDynamic());
    EXPECT_EQ(copy.triangles(), mesh.triangles());
    EXPECT_EQ(copy.gpu, nullptr);

    std::vector<Color> colors{Color::red, Color(0, 0.5f, 1, 0.25f), Color::white, Color::black};
    mesh.SetColors(colors);
    // Channels round to the nearest value: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75
    // becomes 64, where cutting off would give 127 and 63.
    EXPECT_EQ(mesh.colors32[1], Color32(0, 128, 255, 64));
}
