/*
 * Connects the on-screen buttons below this object to the game. Awake publishes the instance and a
 * default layout setting, Start finds the player and wires the buttons, and UpdateControls applies
 * the stored layout to the panels and to the control it is given. Hold buttons go to the slots of
 * InputManager, while tap buttons get click listeners.
 */
#include "vehicles/MobileControlManager.h"

#include <string>

#include "platform/reflect/TypeBuilder.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/hud/RaceUI.h"
#include "vehicles/InputManager.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

PITLANE_DEFINE_TYPE(MobileControlManager)

void MobileControlManager::Reflect(TypeBuilder<MobileControlManager>& type) {
    type.Field("playerControl", &MobileControlManager::playerControl)
        .Field("touchPanel", &MobileControlManager::touchPanel)
        .Field("tiltPanel", &MobileControlManager::tiltPanel)
        .Method("SetMobileUiButtons", &MobileControlManager::SetMobileUiButtons);
}

void MobileControlManager::Awake() {
    instance = this;
    // Only a missing setting is filled in, so a stored choice is kept. UpdateControls changes
    // nothing for a value it does not know.
    if (!PlayerPrefs::HasKey("MobileControlType")) PlayerPrefs::SetString("MobileControlType", "Touch");
}

void MobileControlManager::Start() {
    playerControl = Object::FindObjectOfType<PlayerControl>();
    SetMobileUiButtons();
}

void MobileControlManager::UpdateControls(PlayerControl* control) {
    const std::string type = PlayerPrefs::GetString("MobileControlType");
    bool touch;
    if (type == "Touch")
        touch = true;
    else if (type == "Tilt")
        touch = false;
    else
        return;
    // One layout is switched on and the other off; a panel that is not set is skipped.
    if (GameObject* panel = touchPanel) panel->SetActive(touch);
    if (GameObject* panel = tiltPanel) panel->SetActive(!touch);
    if (control) control->mobileSteerType = touch ? MobileSteerType::TouchSteer : MobileSteerType::TiltToSteer;
}

void MobileControlManager::SetMobileUiButtons() {
    InputManager* bindings = InputManager::instance;
    PlayerControl* control = playerControl;
    if (!bindings || !control) return;
    MobileInput& slots = bindings->mobileInput;
    // The player's camera may not have been looked up yet if the player starts after us.
    Ref<PlayerCamera> camera = control->playerCam ? control->playerCam.get() : Object::FindObjectOfType<PlayerCamera>();

    for (UIButton* button : GetComponentsInChildren<UIButton>()) {
        // True means a hold button found its slot. What remains are tap actions, which need a
        // Button on the same object.
        if (slots.Bind(button)) continue;
        Button* tap = button->GetComponent<Button>();
        switch (button->buttonAction) {
            case ButtonAction::Respawn:
                if (tap)
                    tap->onClick.AddListener([player = Ref<PlayerControl>(control)] {
                        // Tested at tap time, since the player may be gone by then.
                        if (player) player->Respawn();
                    });
                break;
            case ButtonAction::SwitchCamera:
                if (tap && camera)
                    tap->onClick.AddListener([camera] {
                        if (!camera) return;
                        ++camera->index;
                        camera->CycleCameraPositions();
                    });
                break;
            case ButtonAction::Pause:
                if (tap && RaceUI::instance)
                    tap->onClick.AddListener([] {
                        // Called by name, so renaming PauseResume would break the button without a
                        // compile error. The instance is looked up again on each tap.
                        if (RaceUI* ui = RaceUI::instance) ui->CallMethod("PauseResume");
                    });
                break;
            default:
                break;
        }
    }
}
