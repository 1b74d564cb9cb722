/*
 * Builds, combines, inverts and takes apart 4x4 transforms. Elements are stored column by column,
 * so row r of column c is m[c * 4 + r], and vectors multiply from the right. TRS composes a
 * placement from its parts, and GetPosition, rotation and lossyScale read those parts back. Affine
 * transforms can use the 3x4 point and vector products, while projections need MultiplyPoint for
 * its divide by w.
 */
#include "platform/core/Matrix4x4.h"

#include <cassert>
#include <cmath>

#include "platform/core/TextFormat.h"

Vector4 Matrix4x4::GetColumn(int index) const {
    assert(index >= 0 && index < 4);
    const float* c = &m[index * 4];
    return {c[0], c[1], c[2], c[3]};
}

Vector4 Matrix4x4::GetRow(int index) const {
    assert(index >= 0 && index < 4);
    // Neighbours in a row lie four floats apart.
    return {m[index], m[4 + index], m[8 + index], m[12 + index]};
}

void Matrix4x4::SetColumn(int index, const Vector4& column) {
    assert(index >= 0 && index < 4);
    for (int row = 0; row < 4; ++row) m[index * 4 + row] = column[row];
}

void Matrix4x4::SetRow(int index, const Vector4& row) {
    assert(index >= 0 && index < 4);
    for (int col = 0; col < 4; ++col) m[col * 4 + index] = row[col];
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion through the 2x2 minors of the top and bottom row pairs, in double so that ill-scaled
    // transforms keep their precision.
    auto a = [this](int row, int col) { return double(m[col * 4 + row]); };
    // Each s is a minor of rows 0 and 1, each c one of rows 2 and 3. In the determinant every s is
    // paired with the c of the two columns it leaves out: s0 uses columns 0 and 1, c5 columns 2
    // and 3.
    double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A singular matrix gives the zero matrix, which callers can test for. The test is exact, so a
    // nearly singular one is still inverted, with very large elements.
    if (det == 0) return zero;
    double k = 1.0 / det;
    // The adjugate, laid out by row and column. For a diagonal of 2, 4, 5, 1 the determinant is 40
    // and the first entry is 4 * 5 = 20, giving 20 / 40 = 0.5, the inverse of 2.
    double r[4][4] = {
        {(a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3), (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3),
         (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3), (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3)},
        {(-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1), (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1),
         (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1), (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1)},
        {(a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0), (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0),
         (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0), (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0)},
        {(-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0), (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0),
         (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0), (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0)},
    };
    Matrix4x4 result;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) result(row, col) = static_cast<float>(r[row][col] * k);
    return result;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 result;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) result(row, col) = (*this)(col, row);
    return result;
}

// Uses the same expansion as inverse() but narrows the result to float, so a tiny determinant can
// come out as 0 here while inverse() still finds it nonzero.
float Matrix4x4::determinant() const {
    auto a = [this](int row, int col) { return double(m[col * 4 + row]); };
    double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return static_cast<float>(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& point) const {
    Vector4 r = *this * Vector4(point, 1.0f);
    // w is 0 for points with no finite projection, such as those in the camera plane of a
    // perspective matrix; they are returned undivided.
    if (r.w == 0) return {r.x, r.y, r.z};
    return Vector3{r.x, r.y, r.z} / r.w;
}

// Skips the bottom row and the divide, so it matches MultiplyPoint only when the bottom row is 0,
// 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, as directions and offsets do not move with the origin. Scale
// still applies, so the length may change.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Quaternion Matrix4x4::rotation() const {
    // LookRotation rebuilds x as up x forward, so a mirrored basis comes out as the rotation whose x is flipped,
    // which is what the negative x of lossyScale expects.
    return Quaternion::LookRotation(Vector3(GetColumn(2)), Vector3(GetColumn(1)));
}

Vector3 Matrix4x4::lossyScale() const {
    // The length of each column is the scale of that axis, because TRS multiplies whole rotation
    // columns by the scale.
    Vector3 scale{Vector3(GetColumn(0)).magnitude(), Vector3(GetColumn(1)).magnitude(),
                  Vector3(GetColumn(2)).magnitude()};
    // Lengths lose the sign, and the determinant shows only that there is a mirror, not on which
    // axis. It is put on x, so a scale of (1, -2, 3) reads back as (-1, 2, 3), with rotation()
    // making up the difference.
    if (determinant() < 0) scale.x = -scale.x;
    return scale;
}

Vector3 Matrix4x4::GetPosition() const { return {m[12], m[13], m[14]}; }

std::string Matrix4x4::ToString() const {
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            text += TextFormat::Fixed((*this)(row, col), 5);
            // Tabs part the columns, and every row ends in a newline, the last one too.
            text += col < 3 ? '\t' : '\n';
        }
    }
    return text;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 r = Rotate(rotation);
    // Scaling the columns equals multiplying by a scale matrix on the right, so a point is scaled
    // first, then rotated, then moved. Without rotation, x = 1 with scale 2 and position 10 lands
    // on 12.
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= scale.x;
        r(row, 1) *= scale.y;
        r(row, 2) *= scale.z;
    }
    r(0, 3) = position.x;
    r(1, 3) = position.y;
    r(2, 3) = position.z;
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& offset) {
    // Only the cells that differ from the identity are written, here and in Rotate, Scale and
    // Ortho, so they depend on the default constructor giving the identity.
    Matrix4x4 r;
    r(0, 3) = offset.x;
    r(1, 3) = offset.y;
    r(2, 3) = offset.z;
    return r;
}

// Expects a unit quaternion; another length would bring scale and skew into the result. For 90
// degrees about z, z and w are both 0.7071, so zz and wz are 0.5 and the x axis maps onto y.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r(0, 0) = 1 - 2 * (yy + zz);
    r(0, 1) = 2 * (xy - wz);
    r(0, 2) = 2 * (xz + wy);
    r(1, 0) = 2 * (xy + wz);
    r(1, 1) = 1 - 2 * (xx + zz);
    r(1, 2) = 2 * (yz - wx);
    r(2, 0) = 2 * (xz - wy);
    r(2, 1) = 2 * (yz + wx);
    r(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& scale) {
    Matrix4x4 r;
    r(0, 0) = scale.x;
    r(1, 1) = scale.y;
    r(2, 2) = scale.z;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // The field of view is vertical, and aspect narrows x only: 90 degrees gives f = 1.
    float f = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    float depth = zNear - zFar;
    Matrix4x4 r = zero;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // The camera looks down -z, and depth maps to -1..1. With near 1 and far 3 these two cells are
    // -2 and -3, so z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
    r(2, 2) = (zFar + zNear) / depth;
    r(2, 3) = 2.0f * zFar * zNear / depth;
    // Puts -z into w, so the divide by w shrinks things with distance.
    r(3, 2) = -1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r;
    // Maps each range onto -1..1: with left 0 and right 800, x = 800 gives 2 - 1 = 1. Each pair of
    // bounds must differ, or the division has no finite result. The minus on z makes -zNear come
    // out as -1.
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

// Places an object at from and turns it towards to. It maps local space to world space, so a view
// matrix would be its inverse.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

// In a * b the right-hand transform acts first, so a parent's matrix goes on the left of its
// child's.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r = Matrix4x4::zero;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
            r(row, col) = sum;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // Compares by Vector4's own !=, so any tolerance in that comparison applies to matrices as
    // well.
    for (int col = 0; col < 4; ++col)
        if (a.GetColumn(col) != b.GetColumn(col)) return false;
    return true;
}
