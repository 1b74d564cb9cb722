/*
 * Renders a planar reflection each time a camera is about to draw the surface. OnWillRenderObject
 * copies the viewer's settings to a hidden camera, mirrors the view through the surface's plane,
 * clips and culls what cannot show, renders to a texture and hands that to the materials. The
 * static helpers supply the matrix and plane arithmetic. Hidden cameras are kept per viewing
 * camera, while the texture is shared by all viewers of this surface. Global render settings are
 * changed for the render and put back afterwards.
 */
#include "presentation/effects/Reflection.h"

#include <string>

#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/GL.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Skybox.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(Reflection)

namespace {

constexpr float kPortalMargin = 0.5f;  // metres

}  // namespace

void Reflection::Reflect(TypeBuilder<Reflection>& type) {
    type.Field("reflectionQuality", &Reflection::reflectionQuality)
        .Field("m_DisablePixelLights", &Reflection::m_DisablePixelLights)
        .Field("m_ClipPlaneOffset", &Reflection::m_ClipPlaneOffset)
        .Field("m_ReflectLayers", &Reflection::m_ReflectLayers)
        .Field("m_MaxViewDistance", &Reflection::m_MaxViewDistance);
}

// Low, and any value outside the enum, ends at 256.
int Reflection::TextureSizeFor(ReflectionQuality quality) {
    switch (quality) {
        case ReflectionQuality::Medium:
            return 512;
        case ReflectionQuality::High:
            return 1024;
        case ReflectionQuality::Low:
            break;
    }
    return 256;
}

// Builds I - 2nn' with the translation -2wn, which holds only for a normal of unit length. For the
// plane y = 1 (normal 0,1,0 and w = -1) the y row is -1 with translation 2, so a point at y = 3
// lands at -3 + 2 = -1.
Matrix4x4 Reflection::CalculateReflectionMatrix(const Vector4& plane) {
    Matrix4x4 r = Matrix4x4::identity;
    const float n[3] = {plane.x, plane.y, plane.z};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r(row, col) = (row == col ? 1.0f : 0.0f) - 2 * n[row] * n[col];
        r(row, 3) = -2 * plane.w * n[row];
    }
    return r;
}

Vector4 Reflection::CameraSpacePlane(const Matrix4x4& worldToCamera, const Vector3& position, const Vector3& normal,
                                     float sideSign, float clipOffset) {
    // The plane is moved along its normal in world space, before the change to camera space.
    Vector3 offsetPosition = position + normal * clipOffset;
    Vector3 point = worldToCamera.MultiplyPoint(offsetPosition);
    Vector3 cameraNormal = worldToCamera.MultiplyVector(normal).normalized() * sideSign;
    // With w = -(point . normal), the moved point satisfies n . x + w = 0, so the plane passes
    // through it.
    return {cameraNormal.x, cameraNormal.y, cameraNormal.z, -Vector3::Dot(point, cameraNormal)};
}

std::vector<Vector4> Reflection::PortalPlanes(const Vector3& eye, const Vector3 corners[4]) {
    Vector3 facing = Vector3::Cross(corners[1] - corners[0], corners[3] - corners[0]).normalized();
    if (Mathf::Abs(Vector3::Dot(facing, eye - corners[0])) < 1e-4f) return {};  // seen edge-on: nothing to cut by
    Vector3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    // A point beyond the surface along the view through its centre lies inside the volume whatever the winding.
    Vector3 inside = centre + (centre - eye);
    std::vector<Vector4> planes;
    for (int i = 0; i < 4; ++i) {
        const Vector3& a = corners[i];
        const Vector3& b = corners[(i + 1) % 4];
        // Each side plane holds the eye and one edge of the quad, so its normal is perpendicular
        // to the lines from the eye to both ends of that edge.
        Vector3 normal = Vector3::Cross(a - eye, b - eye);
        float length = normal.magnitude();
        // The eye is in line with this edge and no plane can be formed; an empty result means no
        // extra culling.
        if (length < 1e-6f) return {};
        normal = normal / length;
        float w = -Vector3::Dot(normal, eye);
        // Normal and w are negated together: the plane stays where it is and its positive side
        // turns towards the inside.
        if (Vector3::Dot(normal, inside) + w < 0) {
            normal = -normal;
            w = -w;
        }
        planes.emplace_back(normal.x, normal.y, normal.z, w);
    }
    return planes;
}

// Gives each viewing camera its own hidden camera, made on first use. An entry whose camera has
// since been destroyed counts as missing and is overwritten by the new one.
Camera* Reflection::ReflectionCameraFor(Camera* viewer) {
    auto found = m_ReflectionCameras.find(viewer->GetInstanceID());
    if (found != m_ReflectionCameras.end() && found->second) return found->second;
    GameObject* holder = GameObject::Create("Mirror Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                            std::to_string(viewer->GetInstanceID()));
    Camera* camera = holder->AddComponent<Camera>();
    camera->SetEnabled(false);  // draws on demand only
    holder->AddComponent<Skybox>();
    holder->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
    m_ReflectionCameras[viewer->GetInstanceID()] = camera;
    return camera;
}

// Runs once for each camera about to draw the surface. Returning early leaves the materials with
// the texture they already have.
void Reflection::OnWillRenderObject() {
    auto* surface = GetComponent<Renderer>();
    Camera* viewer = Camera::current();
    if (!isActiveAndEnabled() || !surface || !surface->sharedMaterial() || !surface->isActiveAndEnabled() || !viewer ||
        s_InsideRendering)
        return;
    // Squared lengths are compared, which saves the root: with a limit of 5, a viewer 6 away gives
    // 36 > 25 and no render.
    if (m_MaxViewDistance > 0 && (viewer->transform()->position() - transform()->position()).sqrMagnitude() >
                                     m_MaxViewDistance * m_MaxViewDistance)
        return;
    // Shared by all mirrors and cleared on the last line; a return added in between would leave
    // every mirror frozen.
    s_InsideRendering = true;

    m_TextureSize = TextureSizeFor(reflectionQuality);
    // The null test is needed beside the size test: OnDisable drops the texture but leaves the
    // remembered size as it was.
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != m_TextureSize) {
        if (m_ReflectionTexture) m_ReflectionTexture->Release();
        m_ReflectionTexture = std::make_shared<RenderTexture>(m_TextureSize, m_TextureSize, 16);
        m_ReflectionTexture->name = "__MirrorReflection" + std::to_string(GetInstanceID());
        m_ReflectionTexture->isPowerOfTwo = true;
        m_OldReflectionTextureSize = m_TextureSize;
    }
    Camera* mirrorCamera = ReflectionCameraFor(viewer);

    Vector3 position = transform()->position();
    Vector3 normal = transform()->up();

    // The light count is global, so the old value is kept for restoring after the render.
    int oldPixelLights = QualitySettings::pixelLightCount;
    if (m_DisablePixelLights) QualitySettings::pixelLightCount = 0;

    mirrorCamera->clearFlags = viewer->clearFlags;
    mirrorCamera->backgroundColor = viewer->backgroundColor;
    if (auto* sky = mirrorCamera->GetComponent<Skybox>()) {
        auto* viewerSky = viewer->GetComponent<Skybox>();
        // The sky is copied only when the viewer clears to a skybox and carries its own with a
        // material; otherwise the hidden camera's component is switched off, so that no earlier
        // sky lingers.
        bool copy = viewer->clearFlags == CameraClearFlags::Skybox && viewerSky && viewerSky->material;
        sky->SetEnabled(copy);
        if (copy) sky->material = viewerSky->material;
    }
    mirrorCamera->farClipPlane = viewer->farClipPlane;
    mirrorCamera->nearClipPlane = viewer->nearClipPlane;
    mirrorCamera->orthographic = viewer->orthographic;
    mirrorCamera->fieldOfView = viewer->fieldOfView;
    mirrorCamera->SetAspect(viewer->aspect());
    mirrorCamera->orthographicSize = viewer->orthographicSize;

    // The offset lifts the mirror plane along the normal. A surface at y = 2 facing up, with
    // offset 0.02, gives d = -2.02, the plane y = 2.02; an eye at y = 5 is mirrored to -0.96.
    float d = -Vector3::Dot(normal, position) - m_ClipPlaneOffset;
    Matrix4x4 reflection = CalculateReflectionMatrix(Vector4(normal.x, normal.y, normal.z, d));
    Vector3 viewerPosition = viewer->transform()->position();
    Vector3 mirroredPosition = reflection.MultiplyPoint(viewerPosition);
    // The reflection stands on the right, so world points are mirrored first and then seen through
    // the viewer's own view.
    mirrorCamera->SetWorldToCameraMatrix(viewer->worldToCameraMatrix() * reflection);

    Vector4 clipPlane =
        CameraSpacePlane(mirrorCamera->worldToCameraMatrix(), position, normal, 1.0f, m_ClipPlaneOffset);
    // The oblique projection makes the mirror plane the near plane, which keeps things behind the
    // surface out of the image. The plane must be in the hidden camera's space, so its view matrix
    // is set beforehand.
    mirrorCamera->SetProjectionMatrix(viewer->CalculateObliqueMatrix(clipPlane));

    // Bit 4 is masked out even when m_ReflectLayers is -1, which has all bits set.
    mirrorCamera->cullingMask = ~(1 << 4) & m_ReflectLayers;
    // Only what lies in the pyramid from the mirrored eye through the surface can show in it: a small patch on
    // the road mirrors a few cars, not the whole scene.
    mirrorCamera->cullingPlanes.clear();
    if (const MeshFilter* filter = GetComponent<MeshFilter>(); filter && filter->mesh) {
        const Bounds& local = filter->mesh->bounds;
        Vector3 lo = local.min(), hi = local.max();
        Matrix4x4 toWorld = transform()->localToWorldMatrix();
        // The mesh is taken as flat in its local xz plane at the centre height. The corners go
        // round the edge in order, as PortalPlanes requires.
        float y = local.center.y;
        Vector3 corners[4] = {toWorld.MultiplyPoint3x4({lo.x, y, lo.z}), toWorld.MultiplyPoint3x4({hi.x, y, lo.z}),
                              toWorld.MultiplyPoint3x4({hi.x, y, hi.z}), toWorld.MultiplyPoint3x4({lo.x, y, hi.z})};
        // A little wider than the surface: its edge pixels blend in texels from just outside it.
        Vector3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
        // Pushed out along the line from the centre, in world space, so the margin does not grow
        // or shrink with the object's scale.
        for (Vector3& corner : corners) corner += (corner - centre).normalized() * kPortalMargin;
        // From behind the surface the list stays empty and no portal culling is applied.
        if (Vector3::Dot(viewerPosition - position, normal) > 0)
            mirrorCamera->cullingPlanes = PortalPlanes(mirroredPosition, corners);
    }
    mirrorCamera->targetTexture = m_ReflectionTexture;
    // Mirroring reverses the winding of triangles, so culling is inverted for this render;
    // otherwise front faces would be dropped and back faces drawn.
    bool oldCulling = GL::invertCulling;
    GL::invertCulling = true;
    Vector3 euler = viewer->transform()->eulerAngles();
    mirrorCamera->transform()->SetPositionAndRotation(mirroredPosition, Quaternion::Euler(0, euler.y, euler.z));
    mirrorCamera->Render();
    ++renders;
    mirrorCamera->transform()->SetPosition(viewerPosition);
    GL::invertCulling = oldCulling;

    // Assigned after each render, so a texture recreated at another size reaches the materials
    // too.
    for (const std::shared_ptr<Material>& material : surface->sharedMaterials)
        if (material && material->HasProperty("_ReflectionTex"))
            material->SetTexture("_ReflectionTex", m_ReflectionTexture);

    if (m_DisablePixelLights) QualitySettings::pixelLightCount = oldPixelLights;
    s_InsideRendering = false;
}

// Gives up the texture and the hidden cameras; both are made again on demand when the surface is
// next drawn while enabled.
void Reflection::OnDisable() {
    m_ReflectionTexture.reset();
    for (auto& [viewer, camera] : m_ReflectionCameras)
        if (camera) Object::Destroy(camera->gameObject());
    m_ReflectionCameras.clear();
}
