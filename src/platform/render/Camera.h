#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Ray.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/Behaviour.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::pair<CameraClearFlags, const char*> names[] = {{CameraClearFlags::Skybox, "Skybox"},
                                                                         {CameraClearFlags::SolidColor, "SolidColor"},
                                                                         {CameraClearFlags::Depth, "Depth"},
                                                                         {CameraClearFlags::Nothing, "Nothing"}};
};
template <>
struct FieldCodec<CameraClearFlags> : NamedEnumCodec<CameraClearFlags> {};

// A view of the scene. Enabled cameras draw every frame in order of depth (lowest first), into their
// targetTexture or the screen area given by rect. Camera space follows OpenGL: x right, y up, looking down -z.
// Screen points are pixels from the bottom-left of the camera's target, with z the distance in front of the
// camera in world units.
class Camera final : public Behaviour {
    PITLANE_OBJECT(Camera, Behaviour)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height, world units
    int cullingMask = -1;        // layer bits
    float depth = 0;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
    Rect rect{0, 0, 1, 1};  // normalised viewport
    std::shared_ptr<RenderTexture> targetTexture;
    // World-space planes (xyz inward normal, w distance) that bound what this camera draws besides its view:
    // a mirror's camera draws only what its surface can show.
    std::vector<Vector4> cullingPlanes;

    Vector4 rectVector() const { return {rect.x, rect.y, rect.width, rect.height}; }
    void SetRectVector(Vector4 v) { rect = Rect(v.x, v.y, v.z, v.w); }

    // Width over height of the pixel rectangle unless set.
    float aspect() const;
    void SetAspect(float value) { aspect_ = value; }
    void ResetAspect() { aspect_.reset(); }

    // From the transform (position and rotation) unless set; a set matrix stays until reset.
    Matrix4x4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& matrix) { worldToCamera_ = matrix; }
    void ResetWorldToCameraMatrix() { worldToCamera_.reset(); }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
    // From the field of view (or orthographic size), aspect and clip planes unless set.
    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& matrix) { projection_ = matrix; }
    void ResetProjectionMatrix() { projection_.reset(); }
    // This camera's projection with its near plane replaced by `clipPlane` (camera space: normal xyz, distance
    // w), so that nothing on the plane's negative side is drawn: mirrors and portals.
    Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;

    // The pixel rectangle in the target (render texture or screen).
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    Vector2 targetSize() const;

    Vector3 WorldToScreenPoint(const Vector3& position) const;
    Vector3 WorldToViewportPoint(const Vector3& position) const;
    // z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& position) const;
    Vector3 ViewportToWorldPoint(const Vector3& position) const;
    Vector3 ScreenToViewportPoint(const Vector3& position) const;
    Vector3 ViewportToScreenPoint(const Vector3& position) const;
    // From the near plane through the pixel.
    Ray ScreenPointToRay(const Vector3& position) const;
    Ray ViewportPointToRay(const Vector3& position) const;

    // Draws this camera now, enabled or not (cameras that only draw on demand are disabled).
    void Render();
    // Every setting of another camera, this camera's transform aside.
    void CopyFrom(const Camera& other);

    // The first enabled camera tagged "MainCamera"; null if none.
    static Camera* main();
    // Enabled cameras of active objects, in creation order.
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
    // The camera being drawn right now (inside OnWillRenderObject); null between passes.
    static Camera* current() { return current_; }
    static void SetCurrent(Camera* camera) { current_ = camera; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::optional<float> aspect_;
    std::optional<Matrix4x4> worldToCamera_;
    std::optional<Matrix4x4> projection_;
    static inline Camera* current_ = nullptr;
};
