/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * A screen point first becomes a viewport point through pixelRect, then a world point or ray
 * through the inverse projection and view matrices; the other direction runs the same steps
 * backwards. Size, aspect and both matrices are worked out afresh on each call from the public
 * fields and the transform, so a changed field counts at once. A set aspect or matrix wins over
 * that until it is reset.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/system/Screen.h"

PITLANE_DEFINE_TYPE(Camera)

void Camera::Reflect(TypeBuilder<Camera>& type) {
    type.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property("rect", &Camera::rectVector, &Camera::SetRectVector)
        .Field("targetTexture", &Camera::targetTexture)
        .Method("Render", &Camera::Render);
}

namespace {

// Built on first use, so the list does not depend on the order in which static objects are set up.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Unlist(Camera* camera) {
    auto& list = Enabled();
    list.erase(std::remove(list.begin(), list.end(), camera), list.end());
}

}  // namespace

void Camera::OnEnable() {
    auto& list = Enabled();
    // A camera already listed stays where it is; a second entry would show up twice in allCameras.
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    // Keeps the list sorted by sequence, not by time of enabling: with 3 and 9 listed, 5 goes
    // between them. main() relies on this to give the lowest sequence among the tagged cameras.
    auto at = std::upper_bound(list.begin(), list.end(), this,
                               [](const Camera* a, const Camera* b) { return a->sequence() < b->sequence(); });
    list.insert(at, this);
}

void Camera::OnDisable() {
    Unlist(this);
    // Leaves no pointer to a disabled or destroyed camera behind. Running this twice, as OnDisable
    // followed by OnDestroy, does no harm.
    if (current_ == this) current_ = nullptr;
}

void Camera::OnDestroy() { OnDisable(); }

// This is the live list: enabling or disabling a camera while walking it invalidates the
// iterators.
const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

Camera* Camera::main() {
    for (Camera* camera : Enabled())
        if (camera->CompareTag("MainCamera")) return camera;
    return nullptr;
}

Vector2 Camera::targetSize() const {
    if (targetTexture) return {static_cast<float>(targetTexture->width()), static_cast<float>(targetTexture->height())};
    return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

Rect Camera::pixelRect() const {
    Vector2 size = targetSize();
    // The edges are clamped, not the size, so a rect partly outside the target loses the outside
    // part: x -0.25 and width 0.5 on 800 pixels leave 0 to 200.
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return Rect(x0 * size.x, y0 * size.y, (x1 - x0) * size.x, (y1 - y0) * size.y);
}

float Camera::aspect() const {
    if (aspect_) return *aspect_;
    Rect pixels = pixelRect();
    return pixels.height > 0 ? pixels.width / pixels.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (worldToCamera_) return *worldToCamera_;
    // Scale is left out: a camera's view never stretches.
    Matrix4x4 cameraToWorld = Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one);
    // The flip turns the transform's +z into the camera's -z: a point at local z 5 ends up at -5.
    return Matrix4x4::Scale({1, 1, -1}) * cameraToWorld.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projection_) return *projection_;
    // Keeps the depth range from being empty: a near of 0 becomes 0.0001, and near 0.3 with far
    // 0.1 gives far 0.301. A set projection is returned above without these limits.
    float near = Mathf::Max(nearClipPlane, 1e-4f);
    float far = Mathf::Max(farClipPlane, near + 1e-3f);
    if (orthographic) {
        float halfHeight = orthographicSize, halfWidth = orthographicSize * aspect();
        return Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, near, far);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), near, far);
}

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& plane) const {
    // Lengyel's oblique near plane: the far corner of the frustum opposite the plane stays put.
    Matrix4x4 projection = projectionMatrix();
    // The far corner on the plane's positive side, taken back from clip space to camera space.
    Vector4 corner = projection.inverse() * Vector4(Mathf::Sign(plane.x), Mathf::Sign(plane.y), 1.0f, 1.0f);
    float dot = Vector4::Dot(plane, corner);
    // The plane passes through that corner, so no scale can hold the corner in place; the plain
    // projection is returned.
    if (Mathf::Abs(dot) < 1e-12f) return projection;
    // After scaling, c dot corner is 2. The new third row then gives the corner z = 2 - 1 = 1 with
    // w still 1, which is the far plane as before, while clip z + w is zero exactly on the given
    // plane.
    Vector4 c = plane * (2.0f / dot);
    Vector4 lastRow = projection.GetRow(3);
    projection.SetRow(2, c - lastRow);
    return projection;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(position);
    Vector4 clip = projectionMatrix() * Vector4(view, 1.0f);
    // Avoids dividing by zero level with the eye. Points behind a perspective camera keep their
    // negative w, so x and y come out mirrored; a negative z in the result tells them apart.
    float w = Mathf::Abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& position) const {
    return ViewportToScreenPoint(WorldToViewportPoint(position));
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& p) const {
    Rect pixels = pixelRect();
    return {pixels.x + p.x * pixels.width, pixels.y + p.y * pixels.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& p) const {
    Rect pixels = pixelRect();
    // An empty pixel rectangle gives 0 rather than a division by zero.
    return {pixels.width > 0 ? (p.x - pixels.x) / pixels.width : 0,
            pixels.height > 0 ? (p.y - pixels.y) / pixels.height : 0, p.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& p) const {
    // The view-space points of this pixel on the near and far planes; the wanted one lies between at depth z.
    Matrix4x4 inverseProjection = projectionMatrix().inverse();
    float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    Vector3 nearPoint = inverseProjection.MultiplyPoint({nx, ny, -1});
    Vector3 farPoint = inverseProjection.MultiplyPoint({nx, ny, 1});
    Vector3 view;
    float span = farPoint.z - nearPoint.z;
    if (Mathf::Abs(span) < 1e-12f) {
        view = nearPoint;
    } else {
        // View depth is negative in front of the camera, hence -p.z. With near 1, far 101 and p.z
        // 51, t is (-51 + 1) / -100 = 0.5. It is not clamped, so depths outside the clip planes
        // work too.
        float t = (-p.z - nearPoint.z) / span;
        view = Vector3::LerpUnclamped(nearPoint, farPoint, t);
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& position) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(position));
}

Ray Camera::ViewportPointToRay(const Vector3& p) const {
    Matrix4x4 inverseProjection = projectionMatrix().inverse();
    Matrix4x4 toWorld = cameraToWorldMatrix();
    float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    // Only x and y of the point count here; the ray starts on the near plane whatever its z.
    Vector3 nearPoint = toWorld.MultiplyPoint3x4(inverseProjection.MultiplyPoint({nx, ny, -1}));
    Vector3 farPoint = toWorld.MultiplyPoint3x4(inverseProjection.MultiplyPoint({nx, ny, 1}));
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& position) const {
    return ViewportPointToRay(ScreenToViewportPoint(position));
}

void Camera::Render() { RenderSystem::RenderCamera(*this); }

void Camera::CopyFrom(const Camera& o) {
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    cullingMask = o.cullingMask;
    cullingPlanes = o.cullingPlanes;
    depth = o.depth;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    rect = o.rect;
    // The texture is shared, not duplicated: both cameras then draw into the same one.
    targetTexture = o.targetTexture;
    // Unset overrides are copied as unset, which clears this camera's own. A copied view matrix
    // hides this camera's transform until it is reset.
    aspect_ = o.aspect_;
    worldToCamera_ = o.worldToCamera_;
    projection_ = o.projection_;
}
