/*
 * Checks Matrix4x4 against results worked out separately with Vector3 and Quaternion or from known
 * corner points. Poses become matrices through TRS and are then inverted, chained and taken apart
 * again. Vectors are columns, so the right-hand factor of a product acts first. Objects face +z
 * while the projections look down -z, and a flip on z joins the two.
 */
#include <gtest/gtest.h>

#include "MathAsserts.h"
#include "platform/core/Matrix4x4.h"

namespace {

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// The loops over this table pick up new rows by themselves, but the chain test uses rows 1 and 2
// by index, so keep those in place. A mirrored row needs its negative factor on x: decomposition
// reports a mirror there, and DecomposesTRS expects the original scale back.
const Pose kPoses[] = {
    {{0, 0, 0}, Quaternion::identity, {1, 1, 1}},
    {{1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1, 1}},
    {{-40, 0.5f, 12}, Quaternion::Euler(-80, 170, 5), {2, 0.5f, 3}},
    {{5, -5, 5}, Quaternion::AngleAxis(33, {1, 1, 1}), {-2, 1, 1}},  // mirrored
    {{0, 100, 0}, Quaternion::Euler(0, 90, 0), {0.01f, 0.01f, 0.01f}},
};

bool NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    // The tolerance is absolute and applies to each entry; 0 demands equal values.
    for (int i = 0; i < 16; ++i)
        if (Mathf::Abs(a.m[i] - b.m[i]) > tolerance) return false;
    return true;
}

}  // namespace

TEST(Matrix4x4Test, StorageIsColumnMajor) {
    Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    // Entry (row, column) lives at m[row + 4 * column], so the translation in column 3 fills 12 to
    // 14.
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    EXPECT_EQ(t(0, 3), 1);
    EXPECT_EQ(t(2, 3), 3);
    EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));

    Matrix4x4 m = Matrix4x4::zero;
    m.SetColumn(1, {1, 2, 3, 4});
    m.SetRow(3, {5, 6, 7, 8});
    EXPECT_EQ(m(0, 1), 1);
    EXPECT_EQ(m.m[4 + 2], 3);
    EXPECT_EQ(m(3, 1), 6);  // the row write replaced the column's last entry
    EXPECT_EQ(m.GetRow(3), Vector4(5, 6, 7, 8));
    // A default-constructed matrix is the identity, not zero.
    EXPECT_TRUE(Matrix4x4() == Matrix4x4::identity);
}

TEST(Matrix4x4Test, TRSTimesItsInverseIsIdentity) {
    for (const Pose& p : kPoses) {
        Matrix4x4 m = Matrix4x4::TRS(p.position, p.rotation, p.scale);
        EXPECT_TRUE(NearMatrix(m * m.inverse(), Matrix4x4::identity, 1e-4f)) << m.ToString();
        EXPECT_TRUE(NearMatrix(m.inverse() * m, Matrix4x4::identity, 1e-4f)) << m.ToString();
        // Rotation and translation leave the determinant alone, so it is the product of the scale
        // factors: 2 * 0.5 * 3 = 3 for the third pose, and -2 for the mirrored one.
        EXPECT_NEAR(m.determinant(), p.scale.x * p.scale.y * p.scale.z, 1e-5f);
    }
    // Not an affine matrix: its bottom row is not 0, 0, 0, 1, so an inverse that takes that row
    // for granted fails here. Its determinant is 129.
    Matrix4x4 general{{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 1}, {0, 2, 0, 5}};
    EXPECT_TRUE(NearMatrix(general * general.inverse(), Matrix4x4::identity, 1e-5f));
    // Flattening y makes the matrix singular; inverse() then returns the zero matrix.
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).inverse() == Matrix4x4::zero);
}

TEST(Matrix4x4Test, PointsFollowTheParentChildChain) {
    const Pose& parent = kPoses[2];
    const Pose& child = kPoses[1];
    // The parent stands on the left, because the child's transform has to reach the point first.
    Matrix4x4 world = Matrix4x4::TRS(parent.position, parent.rotation, parent.scale) *
                      Matrix4x4::TRS(child.position, child.rotation, child.scale);
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {-3, 7, 0.25f}};
    for (const Vector3& p : points) {
        // Scale, rotate and offset by the child, then the same by the parent.
        Vector3 inParent = child.position + child.rotation * Vector3::Scale(child.scale, p);
        Vector3 expected = parent.position + parent.rotation * Vector3::Scale(parent.scale, inParent);
        EXPECT_TRUE(Near(world.MultiplyPoint3x4(p), expected, 1e-4f)) << p.ToString();
        EXPECT_TRUE(Near(world.MultiplyPoint(p), expected, 1e-4f));
        // With w = 1 the point picks up the translation. The chain is affine, so w stays 1 and all
        // three ways of multiplying agree.
        Vector4 homogeneous = world * Vector4(p, 1);
        EXPECT_TRUE(Near(Vector3(homogeneous), expected, 1e-4f));
        EXPECT_FLOAT_EQ(homogeneous.w, 1);
    }
    Vector3 direction{0, 0, 1};
    // Directions ignore both positions but are still scaled, so the result need not have unit
    // length.
    Vector3 expectedDirection =
        parent.rotation * Vector3::Scale(parent.scale, child.rotation * Vector3::Scale(child.scale, direction));
    EXPECT_TRUE(Near(world.MultiplyVector(direction), expectedDirection, 1e-4f));
}

TEST(Matrix4x4Test, DecomposesTRS) {
    for (const Pose& p : kPoses) {
        Matrix4x4 m = Matrix4x4::TRS(p.position, p.rotation, p.scale);
        EXPECT_TRUE(Near(m.GetPosition(), p.position));
        EXPECT_TRUE(Near(m.lossyScale(), p.scale, 1e-5f));
        EXPECT_TRUE(SameRotation(m.rotation(), p.rotation, 1e-5f));
    }
    // A flip on y is reported as a flip on x plus a half turn, which rebuilds the same matrix.
    Matrix4x4 flipped = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(20, 40, 60), {1, -3, 2});
    // The sign of the determinant, 1 * -3 * 2 = -6, reveals a mirror but not its axis. Scale and
    // rotation therefore cannot be compared with the inputs one by one, only the matrix they
    // rebuild.
    Matrix4x4 rebuilt = Matrix4x4::TRS(flipped.GetPosition(), flipped.rotation(), flipped.lossyScale());
    EXPECT_TRUE(NearMatrix(rebuilt, flipped, 1e-5f)) << rebuilt.ToString() << "vs\n" << flipped.ToString();
}

TEST(Matrix4x4Test, PerspectiveUsesGLClipSpace) {
    const float fov = 60, aspect = 16.0f / 9.0f, zNear = 0.3f, zFar = 1000;
    Matrix4x4 projection = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
    float halfHeight = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    // View space looks down -z.
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -zNear}).z, -1, 1e-5f);
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -zFar}).z, 1, 1e-4f);
    // At depth 10 the half height is 10 * tan(30°), about 5.77, and the half width about 10.26, so
    // this point sits on the right and bottom edges.
    Vector3 corner = projection.MultiplyPoint({halfHeight * aspect * 10, -halfHeight * 10, -10});
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, -1, 1e-5f);
    // w receives the distance in front of the eye, and MultiplyPoint divides by it.
    EXPECT_EQ((projection * Vector4(0, 0, -5, 1)).w, 5);

    // The documented view matrix for a world camera: a point ahead of the camera lands inside the frustum.
    Matrix4x4 camera = Matrix4x4::TRS({0, 1, -10}, Quaternion::identity, Vector3::one);
    Matrix4x4 view = Matrix4x4::Scale({1, 1, -1}) * camera.inverse();
    // The camera stands at z = -10, so the point is 20 ahead; the flip turns that into -20,
    // between the near and far planes.
    Vector3 ahead = (projection * view).MultiplyPoint({0, 1, 10});
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    Vector3 toTheRight = (projection * view).MultiplyPoint({5, 1, 0});
    EXPECT_GT(toTheRight.x, 0);
}

TEST(Matrix4x4Test, OrthoMapsTheBoxOntoTheCube) {
    // Near and far are distances along -z: z = -1 maps to -1 and z = -11 to 1. The box's centre is
    // (1, 0.5, -6).
    Matrix4x4 ortho = Matrix4x4::Ortho(-4, 6, -2, 3, 1, 11);
    EXPECT_TRUE(Near(ortho.MultiplyPoint({-4, -2, -1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(ortho.MultiplyPoint({6, 3, -11}), {1, 1, 1}));
    EXPECT_TRUE(Near(ortho.MultiplyPoint({1, 0.5f, -6}), {0, 0, 0}));
}

TEST(Matrix4x4Test, LookAtPlacesAnObjectFacingTheTarget) {
    Vector3 from{3, 4, -2};
    Vector3 to{-1, 2, 6};
    Matrix4x4 m = Matrix4x4::LookAt(from, to, Vector3::up);
    float distance = Vector3::Distance(from, to);
    EXPECT_TRUE(Near(m.GetPosition(), from));
    // LookAt places an object and is not a view matrix: a local point on +z, as far out as the
    // target, lands on the target.
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({0, 0, distance}), to, 1e-4f));
    EXPECT_GT(m.MultiplyVector(Vector3::up).y, 0);
}

TEST(Matrix4x4Test, TransposeAndProductsAgree) {
    Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 50, -30), {1, 2, 3});
    Matrix4x4 b = Matrix4x4::Perspective(70, 1.5f, 0.1f, 50);
    // Transposing a product reverses its factors.
    EXPECT_TRUE(NearMatrix((a * b).transpose(), b.transpose() * a.transpose(), 1e-5f));
    EXPECT_TRUE(NearMatrix(Matrix4x4::identity * a, a, 0));
    EXPECT_EQ(a.transpose()(3, 0), a(0, 3));
    EXPECT_TRUE(Near(Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)).MultiplyVector(Vector3::forward), Vector3::right));
    EXPECT_TRUE(Near(Matrix4x4::Scale({2, 3, 4}).MultiplyPoint3x4(Vector3::one), {2, 3, 4}));
}
