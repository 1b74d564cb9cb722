/*
 * Turns the scene into a picture once per frame: RenderFrame sorts the cameras and gives the live
 * ones to RenderCamera, which culls, runs the will-render hooks, builds a draw queue and feeds it
 * to the backend in batches. They share one State, whose backend is the null one until
 * StartWindowed or StartOffscreen succeeds, and again after Stop. The sun's shadow map is made by
 * the frame's first camera pass and reused by later ones, including nested passes that hooks
 * start. Poses are held while the cameras draw, so the hold must be renewed once hooks may have
 * moved something.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/DebugLines.h"
#include "platform/render/DrawQueue.h"
#include "platform/render/GL.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Skybox.h"
#include "platform/render/UIRenderer.h"
#include "platform/render/gl/EglContext.h"
#include "platform/render/gl/GLRenderBackend.h"
#include "platform/system/Screen.h"
#include "platform/system/Screenshot.h"
#include "platform/system/Settings.h"
#include "platform/system/SubsystemRegistry.h"
#include "platform/system/Window.h"

namespace {

// The backend pointer is never null: it starts as the null backend and Stop puts a fresh one in,
// so callers use it unchecked. Counts gather in current and are copied to stats at the end of
// RenderFrame, so lastFrame does not show half a frame.
struct State {
    std::unique_ptr<RenderBackend> backend = std::make_unique<NullRenderBackend>();
    std::unique_ptr<EglContext> egl;
    bool ownsWindow = false;
    std::string description = "null";
    int frame = 0;
    int depth = 0;  // nested camera renders (mirrors)
    bool inFrame = false;
    bool shadowsReady = false;
    Matrix4x4 shadowMatrix;
    bool shadowsOn = false;
    Vector4 shadowPlanes[6];  // the volume the shadow map covers
    RenderSystem::Stats stats, current;
};

State& S() {
    static State state;
    return state;
}

void ResetForBoot() {
    RenderSettings::Reset();
    DebugLines::Reset();
    GL::invertCulling = false;
    UIRenderer::Clear();
    Camera::SetCurrent(nullptr);
    // Held to at least 1, so a zero or negative setting cannot give an empty screen.
    Screen::width = std::max(Settings::GetInt("windowWidth", 1280), 1);
    Screen::height = std::max(Settings::GetInt("windowHeight", 720), 1);
    Screen::fullScreen = Settings::GetBool("fullscreen", false);
}

// The colour is made linear before it is scaled, because intensity multiplies light and not the
// encoded value. Alpha is not scaled.
Color LinearTimes(const Color& c, float intensity) {
    Color linear = ColorSpace::ToLinear(c);
    return {linear.r * intensity, linear.g * intensity, linear.b * intensity, linear.a};
}

// The sun's shadow covers the main camera's view out to the shadow distance, in one map shared by every
// camera of the frame.
void PrepareShadows(State& s) {
    // Set before the early returns, so that a frame without a sun or a viewer is not worked out
    // again for each camera.
    s.shadowsReady = true;
    s.shadowsOn = false;
    Light* sun = Light::sun();
    if (!sun || sun->shadows == LightShadows::None || !s.backend->drawsPixels()) return;
    Camera* viewer = Camera::main();
    if (!viewer) {
        // With no main camera, the first one that draws to the screen stands in; cameras with a
        // target texture are passed over, as their view is not the one the player looks through.
        for (Camera* camera : Camera::allCameras())
            if (!camera->targetTexture) {
                viewer = camera;
                break;
            }
    }
    if (!viewer) return;

    // A shorter reach spreads the same texels over less ground, so near shadows come out sharper.
    float reach = Mathf::Min(QualitySettings::shadowDistance, viewer->farClipPlane);
    Matrix4x4 toWorld = viewer->cameraToWorldMatrix();
    Matrix4x4 inverseProjection =
        Matrix4x4::Perspective(viewer->fieldOfView, viewer->aspect(), viewer->nearClipPlane, reach).inverse();
    // An orthographic camera keeps its own projection, so its whole depth range is covered and
    // reach plays no part.
    if (viewer->orthographic) inverseProjection = viewer->projectionMatrix().inverse();
    Vector3 corners[8];
    Vector3 centre = Vector3::zero;
    // The three low bits of i choose the x, y and z side of the view volume: i = 5 is binary 101
    // and gives (1, -1, 1).
    for (int i = 0; i < 8; ++i) {
        Vector3 ndc{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        corners[i] = toWorld.MultiplyPoint3x4(inverseProjection.MultiplyPoint(ndc));
        centre += corners[i] / 8.0f;
    }
    // A sphere round the corners keeps its size when the camera turns, which a tight box would
    // not. Rounding up hides small float differences (41.3 and 41.30001 both give 42), so the
    // texel size below stays constant as well.
    float radius = 0;
    for (const Vector3& corner : corners) radius = Mathf::Max(radius, Vector3::Distance(corner, centre));
    radius = Mathf::Ceil(radius);

    Vector3 direction = sun->transform()->forward().normalized();
    // With the sun almost straight up or down, the usual up vector would be nearly parallel to the
    // direction and leave the light's roll undefined, so forward takes its place.
    Vector3 up = Mathf::Abs(direction.y) > 0.99f ? Vector3::forward : Vector3::up;
    Matrix4x4 lightToWorld = Matrix4x4::LookAt(Vector3::zero, direction, up);
    Matrix4x4 worldToLight = lightToWorld.inverse();
    // Whole texels only, so the shadow edges stay still while the camera moves.
    int resolution = std::clamp(QualitySettings::shadowResolution, 256, 4096);
    // With radius 64 and resolution 2048 a texel is 128 / 2048 = 0.0625 units, and a centre at x =
    // 10.10 snaps down to 161 texels, which is 10.0625.
    float texel = 2 * radius / static_cast<float>(resolution);
    Vector3 centreInLight = worldToLight.MultiplyPoint3x4(centre);
    centreInLight.x = Mathf::Floor(centreInLight.x / texel) * texel;
    centreInLight.y = Mathf::Floor(centreInLight.y / texel) * texel;
    const float behind = 120;  // casters this far towards the sun still throw shadows in
    // The eye sits radius + behind before the centre, so the far plane at 2 * radius + behind just
    // reaches the far side of the sphere. For radius 64 the eye is 184 back and the far plane 248
    // away, which is 184 + 64.
    Vector3 eye = lightToWorld.MultiplyPoint3x4(centreInLight - Vector3(0, 0, radius + behind));
    // The light looks along its own +z; the flip gives what lies ahead of it a negative z, as a
    // GL-style projection expects.
    Matrix4x4 view =
        Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::TRS(eye, lightToWorld.rotation(), Vector3::one).inverse();
    Matrix4x4 projection = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, 2 * radius + behind);
    Matrix4x4 lightViewProjection = projection * view;

    // Written straight into the shared state, since RenderCamera later tests its draw items
    // against this same volume.
    Vector4* planes = s.shadowPlanes;
    DrawQueue::FrustumPlanes(lightViewProjection, planes);
    // One instanced draw per mesh part: the depth pass needs no materials.
    std::vector<DrawCommand> casters;
    // Holds positions in casters, not pointers, because casters may move its elements as it grows.
    std::map<std::pair<const Mesh*, int>, size_t> groups;
    int casterCount = 0;
    for (Renderer* renderer : Renderer::all()) {
        // Only Off is left out here; the other three modes cast alike.
        if (renderer->shadowCastingMode == ShadowCastingMode::Off || !renderer->isActiveAndEnabled()) continue;
        // What the viewer never shows (the minimap's outline of the road) throws no shadow into its view.
        if ((viewer->cullingMask & (1 << (renderer->gameObject()->layer & 31))) == 0) continue;
        Bounds bounds = renderer->bounds();
        // The volume includes the stretch behind the sphere, so casters outside the camera's view
        // are still kept when they stand towards the sun.
        if (!DrawQueue::Intersects(planes, bounds)) continue;
        // A flat level sheet (road, kerb, verge) can only shade what lies under it, yet it would fill most of
        // the map; leaving it out makes the pass cheap.
        if (bounds.extents.y < 0.01f) continue;
        Matrix4x4 model;
        const Mesh* mesh = renderer->PrepareMesh(*viewer, model);
        if (!mesh || renderer->sharedMaterials.empty()) continue;
        // A mesh that reports no submeshes still gets one turn, as submesh 0.
        for (int sub = 0; sub < std::max(mesh->subMeshCount(), 1); ++sub) {
            // The last material repeats: with 2 materials, submesh 3 uses slot 1. The empty list
            // was ruled out above, otherwise size() - 1 would wrap round.
            size_t slot = std::min(static_cast<size_t>(sub), renderer->sharedMaterials.size() - 1);
            const Material* material = renderer->sharedMaterials[slot].get();
            if (!material || material->isTransparent() || material->shader->family() == ShaderFamily::Skybox) continue;
            // The size is taken before the push below, so it is the index the new command will
            // get. When the pair is already known, emplace changes nothing and returns the
            // existing entry, and only the matrix is added to that command.
            auto [at, added] = groups.emplace(std::make_pair(mesh, sub), casters.size());
            if (added) {
                DrawCommand command;
                command.mesh = mesh;
                command.submesh = sub;
                command.material = material;
                casters.push_back(std::move(command));
            }
            casters[at->second].models.push_back(model);
            // Counts mesh parts, so one renderer with three opaque submeshes adds 3.
            ++casterCount;
            s.current.shadowTriangles += static_cast<long long>(mesh->GetTriangles(sub).size() / 3);
        }
    }
    s.current.shadowCasters = casterCount;
    s.backend->RenderShadowMap(lightViewProjection, casters);
    // Scales first and then shifts, which takes clip space from -1..1 to the 0..1 of texture
    // coordinates and stored depth: -1 becomes 0 and 1 becomes 1.
    Matrix4x4 bias = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    s.shadowMatrix = bias * lightViewProjection;
    // Set last, so it is true only when the map, its matrix and its planes all belong together.
    s.shadowsOn = true;
}

// Needs PrepareShadows to have run, as it copies the shadow matrix and flag from the state. It is
// worked out per camera because the choice of point lights depends on where the camera stands.
LightingSetup BuildLighting(const State& s, const Camera& camera) {
    LightingSetup lighting;
    if (Light* sun = Light::sun()) {
        lighting.sunDirection = sun->transform()->forward().normalized();
        lighting.sunColor = LinearTimes(sun->color, sun->intensity);
        lighting.sunShadows = s.shadowsOn;
        lighting.shadowStrength = Mathf::Clamp01(sun->shadowStrength);
        lighting.shadowMatrix = s.shadowMatrix;
    } else {
        // Without a sun the colour is black, so the sun term adds no light.
        lighting.sunColor = Color(0, 0, 0, 1);
    }
    lighting.ambient = LinearTimes(RenderSettings::ambientLight, RenderSettings::ambientIntensity);
    // Mode 0 stands for no fog, whatever mode the settings hold.
    lighting.fogMode = RenderSettings::fog ? static_cast<int>(RenderSettings::fogMode) : 0;
    lighting.fogColor = ColorSpace::ToLinear(RenderSettings::fogColor);
    lighting.fogDensity = RenderSettings::fogDensity;
    lighting.fogStart = RenderSettings::fogStartDistance;
    lighting.fogEnd = RenderSettings::fogEndDistance;
    // The nearest point lights to the camera.
    Vector3 eye = camera.cameraToWorldMatrix().GetPosition();
    std::vector<std::pair<float, Light*>> points;
    for (Light* light : Light::all())
        if (light->type == LightType::Point && light->intensity > 0)
            points.emplace_back((light->transform()->position() - eye).sqrMagnitude(), light);
    // Squared distances sort the same as real ones and need no root. The stable sort keeps lights
    // at equal distance in list order, so the chosen set does not flicker between them.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int limit = std::clamp(QualitySettings::pixelLightCount, 0, 4);
    for (int i = 0; i < limit && i < static_cast<int>(points.size()); ++i) {
        // The range passed on is at least 0.01, so a light with zero range does not hand a zero to
        // the shading.
        Light* light = points[static_cast<size_t>(i)].second;
        lighting.pointLights.push_back({light->transform()->position(), LinearTimes(light->color, light->intensity),
                                        Mathf::Max(light->range, 0.01f)});
    }
    return lighting;
}

// True when a hook of something other than a renderer ran: it may have moved or changed what the renderers
// hold. The engine's renderers have no hook of their own. Behaviours whose type leaves the hook empty are
// skipped, so that they neither cost a call nor make the camera work out every pose again.
bool CallWillRender(const std::vector<Renderer*>& visible) {
    bool ran = false;
    std::vector<GameObject*> objects;
    // An object with several visible renderers is listed once, so its hooks run once per camera
    // pass.
    for (Renderer* renderer : visible)
        if (std::find(objects.begin(), objects.end(), renderer->gameObject()) == objects.end())
            objects.push_back(renderer->gameObject());
    std::vector<Behaviour*> behaviours;
    for (GameObject* object : objects) {
        // Gathered first: a hook may add or remove components.
        behaviours.clear();
        for (const auto& component : object->components())
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get()))
                if (behaviour->hasWillRenderHook()) behaviours.push_back(behaviour);
        // Both checks are made right before each call, because an earlier hook may have disabled
        // or begun destroying a behaviour already gathered.
        for (Behaviour* behaviour : behaviours)
            if (!behaviour->isDestroying() && behaviour->isActiveAndEnabled()) {
                behaviour->OnWillRenderObject();
                // One hook on something other than a renderer is enough to make the result true
                // for the whole pass.
                ran |= dynamic_cast<Renderer*>(behaviour) == nullptr;
            }
    }
    return ran;
}

}  // namespace

void RenderSystem::Install() {
    SubsystemRegistry::Add({"render", [] { ResetForBoot(); }, nullptr, nullptr, [] { RenderFrame(); },
                            [] {
                                // Stop leaves the screen size and render settings alone, so the
                                // reset has to follow it.
                                Stop();
                                ResetForBoot();
                            }});
}

bool RenderSystem::StartWindowed() {
    // Any earlier backend and window go first, so a failure below leaves the system on the null
    // backend.
    Stop();
    if (!Window::Open(Window::OptionsFromSettings())) return false;
    auto size = Window::drawableSize();
    // The window must be open by now, since the backend works in the GL context that comes with
    // it.
    auto backend = GLRenderBackend::Create(true, [] { Window::SwapBuffers(); });
    if (!backend) {
        Window::Close();
        return false;
    }
    State& s = S();
    s.backend = std::move(backend);
    s.ownsWindow = true;
    auto& gl = static_cast<GLRenderBackend&>(*s.backend);
    s.description = "OpenGL window (" + Window::videoDriver() + (gl.drawsIntoWindow() ? ", drawn into directly" : "") +
                    "): " + gl.rendererName();
    // Taken from the drawable, which can differ from the size in the settings, for example on a
    // high-density display.
    Screen::width = size.width;
    Screen::height = size.height;
    Log::Info("render: " + s.description);
    return true;
}

bool RenderSystem::StartOffscreen(int width, int height) {
    Stop();
    State& s = S();
    std::string how;
    // This text stands when EGL is not tried; otherwise CreateSurfaceless can replace it with its
    // own reason for the log line below.
    std::string eglError = "skipped (PITLANE_OFFSCREEN=sdl)";
    const char* choice = std::getenv("PITLANE_OFFSCREEN");
    bool trySdlOnly = choice && std::string(choice) == "sdl";
    auto egl = trySdlOnly ? nullptr : EglContext::CreateSurfaceless(eglError);
    if (egl) {
        how = "EGL surfaceless";
    } else {
        // SDL's offscreen video driver gives a GL context with no display either.
        Window::Options options;
        options.width = width;
        options.height = height;
        options.hidden = true;
        options.videoDriver = "offscreen";
        if (!Window::Open(options)) {
            Log::Error("render: no offscreen GL context (EGL: " + eglError + "; SDL offscreen: failed)");
            return false;
        }
        // Set before the backend is made, so that the failure path below knows there is a window
        // to close.
        s.ownsWindow = true;
        how = "SDL offscreen";
    }
    auto backend = GLRenderBackend::Create(false, nullptr);
    if (!backend) {
        if (s.ownsWindow) Window::Close();
        s.ownsWindow = false;
        return false;
    }
    // Until here the context belongs to the local pointer, so a failed backend lets it go on
    // return.
    s.egl = std::move(egl);
    s.backend = std::move(backend);
    s.description = "OpenGL offscreen (" + how + "): " + static_cast<GLRenderBackend&>(*s.backend).rendererName();
    Screen::width = std::max(width, 1);
    Screen::height = std::max(height, 1);
    Log::Info("render: " + s.description);
    return true;
}

// The order matters: the old backend is destroyed while its GL context still exists, then the EGL
// context goes, then the window. Calling it twice does no harm, as the second call finds no
// context or window to close.
void RenderSystem::Stop() {
    State& s = S();
    s.backend = std::make_unique<NullRenderBackend>();
    s.egl.reset();
    if (s.ownsWindow) Window::Close();
    s.ownsWindow = false;
    s.description = "null";
}

bool RenderSystem::drawsPixels() { return S().backend->drawsPixels(); }

// The reference holds only until the next start or Stop, which replace the backend object.
RenderBackend& RenderSystem::backend() { return *S().backend; }

const std::string& RenderSystem::description() { return S().description; }

const RenderSystem::Stats& RenderSystem::lastFrame() { return S().stats; }

bool RenderSystem::ReadFrame(std::vector<Color32>& pixels, int& width, int& height) {
    return S().backend->ReadFrame(pixels, width, height);
}

void RenderSystem::RenderFrame() {
    // When switched off, the frame number and the last statistics stay as they were.
    if (!enabled) return;
    State& s = S();
    // Follows a resize of the window this system opened. A size of zero is ignored, so the last
    // usable one stays.
    if (Window::isOpen() && s.ownsWindow && s.egl == nullptr) {
        auto size = Window::drawableSize();
        if (size.width > 0 && size.height > 0) {
            Screen::width = size.width;
            Screen::height = size.height;
        }
    }
    // Raised before the cameras draw, because MarkVisible stamps renderers with it. At frame 10 a
    // renderer last stamped in frame 9 still counts as visible, and one stamped in frame 8 does
    // not.
    ++s.frame;
    Renderer::SetRenderedFrame(s.frame);
    s.inFrame = true;
    Renderer::HoldPoses();
    s.current = Stats{};
    s.shadowsReady = false;
    s.backend->BeginFrame(Screen::width, Screen::height);
    DebugLines::BeginFrame();

    std::vector<Camera*> cameras = Camera::allCameras();
    // Cameras of equal depth keep their list order. The sort works on a local copy, so hooks that
    // add or remove cameras do not disturb the loop.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Tested at each camera's turn, since the hooks of an earlier pass may have switched a later
    // camera off.
    for (Camera* camera : cameras)
        if (camera->isActiveAndEnabled() && !camera->isDestroying()) RenderCamera(*camera);

    Renderer::ReleasePoses();
    s.inFrame = false;
    UIRenderer::DrawSubmitted(*s.backend);
    DebugLines::EndFrame();
    s.backend->EndFrame();
    s.stats = s.current;
    // Runs between EndFrame and Present, when the picture with its UI is complete but not yet
    // handed over for display.
    Screenshot::AfterFrame();
    s.backend->Present();
}

void RenderSystem::RenderCamera(Camera& camera) {
    State& s = S();
    // A mirror seen in a mirror's image draws with the texture it has.
    if (s.depth >= 3) return;
    // A camera drawn on its own, outside the frame, holds the poses for its pass only.
    const bool ownHold = !s.inFrame && s.depth == 0;
    if (ownHold) Renderer::HoldPoses();
    // Only RenderFrame clears the flag, so a camera drawn on its own between frames reuses the
    // last frame's shadow map.
    if (!s.shadowsReady) PrepareShadows(s);
    ++s.depth;
    ++s.current.cameras;
    Camera* previous = Camera::current();
    Camera::SetCurrent(&camera);

    std::vector<Renderer*> visible = DrawQueue::Cull(camera, Renderer::all());
    s.current.culled += static_cast<int>(Renderer::all().size() - visible.size());
    // Stamped before the hooks run, so a hook that asks isVisible already gets this pass's answer.
    for (Renderer* renderer : visible) renderer->MarkVisible(s.frame);
    // The hooks run before BeginView, so a nested camera pass started by one completes its own
    // BeginView and EndView first. A new hold makes renderers drop the poses they kept from
    // culling.
    if (CallWillRender(visible)) Renderer::HoldPoses();
    // Set again in case a hook left another camera as the current one.
    Camera::SetCurrent(&camera);
    // The hooks may have switched renderers off or destroyed them.
    visible.erase(std::remove_if(visible.begin(), visible.end(),
                                 [](Renderer* r) { return r->isDestroying() || !r->isActiveAndEnabled(); }),
                  visible.end());

    DrawQueue queue;
    queue.Build(camera, visible);

    // Covers the first use as well as a texture released by a change of size or depth.
    if (camera.targetTexture && !camera.targetTexture->IsCreated()) camera.targetTexture->Create();
    ViewSetup view;
    view.view = camera.worldToCameraMatrix();
    view.projection = camera.projectionMatrix();
    view.position = camera.cameraToWorldMatrix().GetPosition();
    view.target = camera.targetTexture.get();
    view.viewport = camera.pixelRect();
    // Skybox clears the colour too, so the background shows when no sky material is found.
    view.clearColor =
        camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox;
    view.clearDepth = camera.clearFlags != CameraClearFlags::Nothing;
    view.background = ColorSpace::ToLinear(camera.backgroundColor);
    view.invertCulling = GL::invertCulling;
    const Material* sky = nullptr;
    if (camera.clearFlags == CameraClearFlags::Skybox) {
        const Skybox* own = camera.GetComponent<Skybox>();
        // The camera's own skybox wins only when it is enabled and has a material. The shared one
        // may be null, and then no sky is drawn.
        sky = own && own->isActiveAndEnabled() && own->material ? own->material.get() : RenderSettings::skybox.get();
    }
    view.sky = sky;

    s.backend->BeginView(view, BuildLighting(s, camera));
    bool skyDrawn = false;
    const std::vector<DrawItem>& items = queue.items();
    // Things outside the shadow map's volume can get no shadow there: they draw with the cheaper programs.
    std::vector<char> shaded(items.size());
    // Runs parallel to items by index and takes part in the grouping below, as one draw can use
    // only one setting for all its instances.
    for (size_t k = 0; k < items.size(); ++k)
        shaded[k] =
            items[k].renderer->receiveShadows && s.shadowsOn && DrawQueue::Intersects(s.shadowPlanes, items[k].bounds);
    for (size_t i = 0; i < items.size();) {
        const DrawItem& item = items[i];
        // The queue is expected in draw order, so the first item past GeometryLast marks the end
        // of the opaque world.
        bool opaque = item.queue <= RenderQueue::GeometryLast;
        // The sky goes after the opaque world, so that only the pixels left uncovered pay for it.
        if (sky && !skyDrawn && !opaque) {
            s.backend->DrawSkybox(*sky);
            skyDrawn = true;
        }
        DrawCommand command;
        command.mesh = item.mesh;
        command.submesh = item.submesh;
        command.material = item.material;
        command.receiveShadows = shaded[i];
        // Opaque neighbours of one group become instances; see-through things keep their own draws and order.
        size_t end = i + 1;
        if (opaque)
            while (end < items.size() && items[end].group == item.group && items[end].queue == item.queue &&
                   shaded[end] == shaded[i])
                ++end;
        for (size_t k = i; k < end; ++k) command.models.push_back(items[k].model);
        // Indices / 3 gives triangles for one copy: a 36-index box drawn as 3 instances counts 12
        // * 3 = 36.
        s.current.triangles += static_cast<long long>(item.mesh->GetTriangles(item.submesh).size() / 3 * (end - i));
        s.backend->Draw(command);
        ++s.current.batches;
        i = end;
    }
    // Reached when there was nothing see-through to trigger the sky inside the loop, or no items
    // at all.
    if (sky && !skyDrawn) s.backend->DrawSkybox(*sky);
    DebugLines::DrawView(*s.backend, camera);
    s.current.draws += static_cast<int>(queue.items().size());
    s.backend->EndView();
    if (camera.targetTexture) camera.targetTexture->MarkRendered();

    // Undone in step with the set-up above, so that an outer pass carries on with its own camera
    // and depth.
    Camera::SetCurrent(previous);
    --s.depth;
    if (ownHold) Renderer::ReleasePoses();
}
