/*
 * Makes the engine's component types and per-frame subsystems known before the game starts. Types
 * go through RegisterType; subsystems are added by their module's own call or by a
 * SubsystemRegistry::Add entry listing hooks. Engine later runs those hooks at boot, during each
 * frame and at shutdown. The sequence of the calls is part of the design, with window events at
 * the front and the renderer at the back.
 */
#include "platform/app/Platform.h"

#include "platform/adnetworks/AdNetwork.h"
#include "platform/adnetworks/AdOverlay.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CompoundBoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Skybox.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Transform.h"
#include "platform/system/SubsystemRegistry.h"
#include "platform/system/Window.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/Image.h"
#include "platform/ui/Needle.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchField.h"
#include "platform/ui/UISystem.h"

// Call it before Engine::Boot, which runs the registered boot hooks as its last step: a subsystem
// added afterwards would miss its own. A new subsystem that submits something to draw belongs
// above RenderSystem::Install, and one that reads input belongs below Window::Install.
void RegisterPlatform() {
    // First, so that each frame's SDL events reach the input listeners before anything reads them.
    Window::Install();
    RegisterType<Transform>();
    RegisterType<Renderer>();
    RegisterType<MeshFilter>();
    RegisterType<MeshRenderer>();
    RegisterType<Camera>();
    RegisterType<Animator>();
    RegisterType<Light>();
    RegisterType<RenderEnvironment>();
    RegisterType<Skybox>();
    RegisterType<ParticleSystem>();
    RegisterType<TextMesh>();
    RegisterType<AudioSource>();
    RegisterType<AudioListener>();
    AudioEngine::Register();
    Input::Register();
    RegisterType<RectTransform>();
    RegisterType<Canvas>();
    RegisterType<CanvasGroup>();
    RegisterType<RectMask2D>();
    // Graphic, like Selectable further down, has no include of its own above and arrives through
    // the other UI headers, so removing one of those can break this line.
    RegisterType<Graphic>();
    RegisterType<Text>();
    RegisterType<Needle>();
    RegisterType<Image>();
    RegisterType<RawImage>();
    RegisterType<Selectable>();
    RegisterType<Button>();
    RegisterType<Toggle>();
    RegisterType<Slider>();
    RegisterType<Dropdown>();
    RegisterType<DropdownList>();
    RegisterType<TouchField>();
    RegisterType<PlayableDirector>();
    RegisterType<Rigidbody>();
    RegisterType<BoxCollider>();
    RegisterType<SphereCollider>();
    RegisterType<CapsuleCollider>();
    RegisterType<CompoundBoxCollider>();
    RegisterType<MeshCollider>();
    RegisterType<TerrainCollider>();
    RegisterType<WheelCollider>();
    RegisterType<Terrain>();
    Physics::RegisterSubsystem();
    // The two Add entries after this type give a name and then the hooks for boot, input, fixed
    // step, render and shutdown, with {} for a step that is not used. The ad networks therefore
    // act only at the input step, which Engine::Frame runs ahead of Start and Update, and at
    // shutdown.
    RegisterType<AdOverlay>();
    // The stand-in ad networks deliver their events at the start of a frame, on the main thread.
    SubsystemRegistry::Add({"adnetworks", {}, AdNetwork::Tick, {}, {}, AdNetwork::ResetAll});
    // After input (this frame's pointers and keys), before rendering (this frame's UI).
    SubsystemRegistry::Add({"ui", UISystem::Boot, UISystem::BeginFrame, {}, UISystem::Render, UISystem::Shutdown});
    // Last: its render step draws the cameras and then the UI lists that the steps before it submitted.
    RenderSystem::Install();
}
