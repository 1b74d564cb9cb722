/*
 * Ties the UI to the frame loop and clears its shared state at boot and shutdown. Input comes
 * before tweens, so a tween started by a click takes its first step in the same frame.
 */
#include "platform/ui/UISystem.h"

#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UIDump.h"
#include "platform/ui/UIInputModule.h"

void UISystem::Boot() {
    Canvas::UseWindowSize();
    EventSystem::current()->Reset();
    UIInputModule::Reset();
    Tween::KillAll();
}

void UISystem::BeginFrame() {
    UIInputModule::Process();
    Tween::Advance(Time::deltaTime, Time::unscaledDeltaTime);
}

void UISystem::Render() {
    if (drawing) CanvasRenderer::RenderFrame();
    // Outside the drawing check, so a scheduled dump is written even with drawing off.
    UIDump::AfterFrame();
}

void UISystem::Shutdown() {
    UIDump::Cancel();
    Tween::KillAll();
    EventSystem::current()->Reset();
    UIInputModule::Reset();
}
