#pragma once

#include <string>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"

// A 4x4 transform acting on column vectors (M * v), stored column-major as the GPU wants it: element (row, col)
// is m[col * 4 + row], and the translation sits in m[12], m[13], m[14]. Default-constructed is identity.
struct Matrix4x4 {
    float m[16];

    constexpr Matrix4x4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    constexpr Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2, const Vector4& column3)
        : m{column0.x, column0.y, column0.z, column0.w, column1.x, column1.y, column1.z, column1.w,
            column2.x, column2.y, column2.z, column2.w, column3.x, column3.y, column3.z, column3.w} {}

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

    Vector4 GetColumn(int index) const;
    Vector4 GetRow(int index) const;
    void SetColumn(int index, const Vector4& column);
    void SetRow(int index, const Vector4& row);

    // A singular matrix has no inverse and gives zero.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;

    // Full transform with the perspective divide (for projections); a point that lands on w = 0 is returned
    // undivided.
    Vector3 MultiplyPoint(const Vector3& point) const;
    // Affine transform only: faster, and all a TRS matrix needs.
    Vector3 MultiplyPoint3x4(const Vector3& point) const;
    // Directions: ignores translation.
    Vector3 MultiplyVector(const Vector3& vector) const;

    // Decompose a TRS matrix, so that TRS(GetPosition(), rotation(), lossyScale()) rebuilds it. A mirroring
    // matrix reports a negative x scale. With skew the result is only the nearest fit.
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 GetPosition() const;

    // Four rows of five-decimal values separated by tabs.
    std::string ToString() const;

    // Scales, then rotates, then translates.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& offset);
    static Matrix4x4 Rotate(const Quaternion& rotation);
    static Matrix4x4 Scale(const Vector3& scale);
    // OpenGL-style projection. View space is the GL one: the camera looks down -z, x right, y up; clip z runs
    // from -w at zNear to +w at zFar (NDC -1..1). fovDeg is the vertical field of view. Our world is
    // left-handed with +z forward, so a camera's view matrix is Scale(1, 1, -1) * cameraToWorld.inverse().
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    // OpenGL-style orthographic projection, same view-space conventions as Perspective.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Object-to-world matrix that stands at from with +z toward to (and +y toward up): the transform of a
    // camera, not its view matrix.
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& a, const Vector4& v);
    // Approximate, column by column like Vector4's ==.
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
    friend bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }
};

inline constexpr Matrix4x4 Matrix4x4::identity{};
inline constexpr Matrix4x4 Matrix4x4::zero{Vector4::zero, Vector4::zero, Vector4::zero, Vector4::zero};
