/*
 * Exercises the on-screen controls: which layout is shown, which buttons fill the input slots, and
 * which taps trigger an action. A test builds the controls and their buttons first, then the
 * player, and runs a frame, during which the buttons are bound. Held buttons land in the slots of
 * the input manager, while tap buttons get click listeners instead. The stored preference
 * "MobileControlType" is shared state that links the manager's creation to its later layout
 * updates.
 */
#include <string>

#include "PlayerFixture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "race/RaceManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/MobileControlManager.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

namespace {

class MobileControlsTest : public PlayerTest {
protected:
    // The mobile controls under the race UI, with a touch and a tilt layout.
    MobileControlManager* MakeControls() {
        // Fills the fixture's members as well as returning the manager, so it has to run before a
        // test uses touch or tilt as a parent. The panels hang under the controls object, which
        // puts the buttons made on them under the controls too.
        GameObject* object = GameObject::Create("MobileControls");
        controls = object->AddComponent<MobileControlManager>();
        touch = GameObject::Create("TouchPanel");
        tilt = GameObject::Create("TiltPanel");
        touch->transform()->SetParent(object->transform(), false);
        tilt->transform()->SetParent(object->transform(), false);
        controls->touchPanel = touch;
        controls->tiltPanel = tilt;
        return controls;
    }
    // A tap button: a UIButton with the UI button that takes the clicks.
    Button* MakeTapButton(const std::string& name, int action, GameObject* parent) {
        // The action numbers used in these tests are 0 accelerate, 1 brake, 2 handbrake, 3 left, 4
        // right, 5 nitro, 6 camera, 7 respawn and 8 pause.
        return MakeButton(name, action, parent)->gameObject()->AddComponent<Button>();
    }

    MobileControlManager* controls = nullptr;
    GameObject* touch = nullptr;
    GameObject* tilt = nullptr;
};

TEST_F(MobileControlsTest, TheTouchLayoutIsTheStoredDefault) {
    MakeControls();
    // No frame has run yet: adding the component is enough to store the default and set the
    // instance.
    EXPECT_EQ(PlayerPrefs::GetString("MobileControlType"), "Touch");
    EXPECT_EQ(MobileControlManager::instance.get(), controls);

    PlayerPrefs::SetString("MobileControlType", "Tilt");
    GameObject::Create("Again")->AddComponent<MobileControlManager>();
    EXPECT_EQ(PlayerPrefs::GetString("MobileControlType"), "Tilt") << "a stored choice is kept";
}

TEST_F(MobileControlsTest, TheStoredChoiceShowsOneLayout) {
    struct Case {
        const char* stored;
        bool touchShown, tiltShown;
        MobileSteerType steer;
    };
    const Case cases[] = {
        {"Touch", true, false, MobileSteerType::TouchSteer},
        {"Tilt", false, true, MobileSteerType::TiltToSteer},
        {"Wheel", true, true, MobileSteerType::TouchSteer},  // unknown: nothing changes
    };
    MakeInputManager();
    MakeControls();
    MakePlayer(1);
    Step(1);
    for (const Case& c : cases) {
        // Each row starts from both panels shown and touch steering. Without this reset the
        // "Wheel" row would inherit the hidden touch panel and the tilt steering of the row before
        // it, and "nothing changes" could not be told apart.
        touch->SetActive(true);
        tilt->SetActive(true);
        player->mobileSteerType = MobileSteerType::TouchSteer;
        PlayerPrefs::SetString("MobileControlType", c.stored);
        controls->UpdateControls(player);
        EXPECT_EQ(touch->activeSelf(), c.touchShown) << c.stored;
        EXPECT_EQ(tilt->activeSelf(), c.tiltShown) << c.stored;
        EXPECT_EQ(player->mobileSteerType, c.steer) << c.stored;
    }
    controls->touchPanel = nullptr;
    controls->tiltPanel = nullptr;
    // The "Wheel" row left the player on touch steering, so the change to tilt shows that the
    // steering type is still applied when there are no panels to switch.
    PlayerPrefs::SetString("MobileControlType", "Tilt");
    controls->UpdateControls(player);  // unassigned panels are skipped
    EXPECT_EQ(player->mobileSteerType, MobileSteerType::TiltToSteer);
}

TEST_F(MobileControlsTest, TheButtonsUnderTheControlsAreBound) {
    MakeInputManager();
    MakeControls();
    UIButton* accelerate = MakeButton("Accelerate", 0, touch);
    UIButton* brake = MakeButton("Brake", 1, touch);
    UIButton* handbrake = MakeButton("Handbrake", 2, touch);
    UIButton* left = MakeButton("Left", 3, touch);
    UIButton* right = MakeButton("Right", 4, touch);
    UIButton* nitro = MakeButton("Nitro", 5, touch);
    UIButton* tiltAccelerate = MakeButton("TiltAccelerate", 0, tilt);  // a later one replaces the first
    // Made after the visible brake with the same action, so it would take over the brake slot if
    // inactive buttons counted.
    UIButton* hidden = MakeButton("HiddenBrake", 1, touch);
    hidden->gameObject()->SetActive(false);
    // Also made after its rival for the nitro slot, so a search of the whole scene could pick it
    // instead.
    UIButton* elsewhere = MakeButton("Elsewhere", 5);  // not under the controls
    MakePlayer(1);
    Step(1);

    const MobileInput& slots = bindings->mobileInput;
    EXPECT_EQ(slots.accelerate.get(), tiltAccelerate);
    EXPECT_NE(slots.accelerate.get(), accelerate);
    EXPECT_EQ(slots.brake.get(), brake) << "inactive buttons are left out";
    EXPECT_EQ(slots.handBrake.get(), handbrake);
    EXPECT_EQ(slots.steerLeft.get(), left);
    EXPECT_EQ(slots.steerRight.get(), right);
    EXPECT_EQ(slots.nitro.get(), nitro);
    EXPECT_NE(slots.nitro.get(), elsewhere);
    EXPECT_EQ(controls->playerControl.get(), player);

    handbrake->buttonPressed = true;
    RunSeconds(1);
    EXPECT_FLOAT_EQ(car->handbrakeInput, 1) << "the bound handbrake reaches the car";
}

TEST_F(MobileControlsTest, TapButtonsRespawnCycleTheCameraAndPause) {
    MakeInputManager();
    // The camera and the HUD must exist before the frame that binds the buttons, as the camera and
    // pause buttons get no listener without them.
    auto* camera = GameObject::Create("Camera")->AddComponent<RecordingCamera>();
    auto* hud = GameObject::Create("HUD")->AddComponent<PausingRaceUI>();
    MakeControls();
    Button* respawn = MakeTapButton("Respawn", 7, touch);
    Button* cycle = MakeTapButton("Camera", 6, touch);
    Button* pause = MakeTapButton("Pause", 8, touch);
    MakePlayer(1);
    MakeRace();
    MakeLastPassedNode(-20);
    Step(1);

    respawn->onClick.Invoke();
    // The respawn acts within the click itself, with no frame in between, and puts the racer at
    // the node placed at x = -20.
    EXPECT_EQ(racer->transform()->position().x, -20);
    int before = camera->index;
    cycle->onClick.Invoke();
    cycle->onClick.Invoke();
    EXPECT_EQ(camera->index, before + 2);
    EXPECT_EQ(camera->cycles, 2);
    pause->onClick.Invoke();
    EXPECT_EQ(hud->pauses, 1);
}

TEST_F(MobileControlsTest, TapButtonsNeedWhatTheyCall) {
    MakeInputManager();
    MakeControls();
    Button* cycle = MakeTapButton("Camera", 6, touch);
    Button* pause = MakeTapButton("Pause", 8, touch);
    Button* respawn = MakeTapButton("Respawn", 7, touch);
    MakePlayer(1);
    Step(1);
    EXPECT_EQ(cycle->onClick.listenerCount(), 0u) << "no player camera";
    EXPECT_EQ(pause->onClick.listenerCount(), 0u) << "no race HUD";
    // Respawn is bound as soon as there is a player; the race controller is only needed when the
    // button is tapped.
    ASSERT_EQ(respawn->onClick.listenerCount(), 1u);
    respawn->onClick.Invoke();  // without a race controller: nothing happens
    EXPECT_EQ(racer->transform()->position().x, 0);
}

TEST_F(MobileControlsTest, NothingIsBoundWithoutBindingsOrPlayer) {
    MakeControls();
    Button* respawn = MakeTapButton("Respawn", 7, touch);
    MakeButton("Accelerate", 0, touch);
    Step(1);  // no input manager, no player
    EXPECT_EQ(respawn->onClick.listenerCount(), 0u);

    MakeInputManager();
    // Called directly because the frame above has already passed. With the input manager now
    // present, the lacking player alone must keep the slot empty.
    controls->SetMobileUiButtons();  // still no player
    EXPECT_FALSE(bindings->mobileInput.accelerate);
}

}  // namespace
