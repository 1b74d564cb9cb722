#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Camera;
class RenderTexture;

enum class ReflectionQuality { Low = 0, Medium = 1, High = 2 };

// Turns a flat surface (a mirror, a wet patch, a polished panel) into a planar mirror: just before a camera
// draws the surface, a hidden reflection camera draws the world mirrored in the surface's plane into a texture
// that the surface's "_ReflectionTex" materials show. One reflection at a time across all mirrors, so a mirror
// seen in a mirror shows the image it already has instead of recursing.
class Reflection : public Behaviour {
    PITLANE_OBJECT(Reflection, Behaviour)
public:
    ReflectionQuality reflectionQuality = ReflectionQuality::Low;
    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    float m_ClipPlaneOffset = 0.02f;
    int m_ReflectLayers = -1;
    // Beyond this distance from the viewing camera the surface keeps the image it has (0: any distance). A car's
    // rear-view mirror is worth a render only to the driver's own eyes.
    float m_MaxViewDistance = 0;
    std::map<uint64_t, Ref<Camera>> m_ReflectionCameras;  // by the viewing camera's instance id
    std::shared_ptr<RenderTexture> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
    static inline bool s_InsideRendering = false;

    void OnWillRenderObject() override;
    void OnDisable() override;

    static int TextureSizeFor(ReflectionQuality quality);
    // The mirror image through the plane n . x + w = 0 (plane = n xyz, w).
    static Matrix4x4 CalculateReflectionMatrix(const Vector4& plane);
    // The plane through `position` with normal `normal`, pushed out by `clipOffset`, in the camera's space.
    static Vector4 CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& position, const Vector3& normal,
                                    float sideSign, float clipOffset);

    // The four planes (xyz inward normal, w) of the pyramid from `eye` through the quad `corners`, which go
    // round its edge in order; none when the quad is seen edge-on.
    static std::vector<Vector4> PortalPlanes(const Vector3& eye, const Vector3 corners[4]);

    // How many reflections have been drawn, by all mirrors.
    static inline int renders = 0;

private:
    Camera* ReflectionCameraFor(Camera* viewer);
};
