/*
 * Switches the player between touch and desktop input and keeps the on-screen controls in step.
 * Start picks the first state from touch support, and Update changes it on a new touch or a key
 * press; both go through Show, which fades the group, sets the player's input type, chooses
 * between the steering wheel and the other layouts, and rebinds the buttons.
 */
#include "presentation/hud/TouchControls.h"

#include "platform/carphysics/CarPhysics.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/CanvasGroup.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

PITLANE_DEFINE_TYPE(TouchControls)

void TouchControls::Reflect(TypeBuilder<TouchControls>& type) {
    type.Field("group", &TouchControls::group)
        .Field("wheelPanel", &TouchControls::wheelPanel)
        .Field("shown", &TouchControls::shown);
}

// Either source is enough: the car physics setting or the stored MobileControlType preference.
bool TouchControls::WheelChosen() {
    return CarPhysics::mobileController() == MobileControllerKind::SteeringWheel ||
           PlayerPrefs::GetString("MobileControlType") == "SteeringWheel";
}

void TouchControls::Start() { Show(Input::touchSupported()); }

void TouchControls::Update() {
    if (!shown) {
        for (const Touch& touch : Input::touches())
            if (touch.phase == TouchPhase::Began) {
                Show(true);
                // One new touch settles it; without the return, further touches in the same frame
                // would run Show again.
                return;
            }
    } else if (!Input::touchSupported() && Input::anyKeyDown()) {
        Show(false);
    }
}

void TouchControls::Show(bool on) {
    shown = on;
    // The fade comes before the player lookup, so the controls show or hide even when no player is
    // found. An invisible group must also stop taking raycasts, or it would swallow clicks meant
    // for what lies behind it.
    if (CanvasGroup* fade = group) {
        fade->alpha = on ? 1 : 0;
        fade->blocksRaycasts = on;
        fade->interactable = on;
    }
    GameObject* player = GameObject::FindWithTag("Player");
    PlayerControl* control = player ? player->GetComponent<PlayerControl>() : nullptr;
    if (!control) return;
    control->inputType = on ? InputTypes::Mobile : InputTypes::Desktop;
    // Hiding stops here: the panels and bindings stay as they are, and the next Show(true) sets
    // them again.
    if (!on) return;
    MobileControlManager* mobile = MobileControlManager::instance;
    if (!mobile) return;
    // Has to run before the wheel's changes below, so that those have the last word on the panels
    // and the steer type.
    mobile->UpdateControls(control);
    // Without a wheel panel the choice is ignored and the layout from UpdateControls stands.
    const bool wheel = WheelChosen() && wheelPanel;
    if (wheel) {
        if (GameObject* touch = mobile->touchPanel) touch->SetActive(false);
        if (GameObject* tilt = mobile->tiltPanel) tilt->SetActive(false);
        // The wheel writes the steering itself; the player input reads only the pedals.
        control->mobileSteerType = MobileSteerType::TouchSteer;
    }
    // Runs in both cases, so a wheel shown earlier is put away once another layout is chosen.
    if (GameObject* panel = wheelPanel) panel->SetActive(wheel);
    // Both layouts hold a throttle and a brake; the shown one's must be the ones read.
    if (InputManager* bindings = InputManager::instance) {
        MobileInput& slots = bindings->mobileInput;
        for (UIButton* button : mobile->GetComponentsInChildren<UIButton>()) slots.Bind(button);
    }
}
