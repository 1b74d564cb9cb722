#pragma once

#include <string>

#include "platform/input/KeyCode.h"
#include "presentation/cameras/PlayerCamera.h"
#include "presentation/hud/RaceUI.h"
#include "support/EngineTest.h"

class Car_Controller;
class InputManager;
class Motorbike_Controller;
class PlayerControl;
class RaceManager;
class UIButton;

// Counts the view changes the player asks for, and stays where it is so the tests set what it reports.
class RecordingCamera : public PlayerCamera {
    PITLANE_OBJECT(RecordingCamera, PlayerCamera)
public:
    int cycles = 0;
    void CycleCameraPositions() override { ++cycles; }
    void LateUpdate() override {}
};

// A race HUD with the pause button's method.
class PausingRaceUI : public RaceUI {
    PITLANE_OBJECT(PausingRaceUI, RaceUI)
public:
    int pauses = 0;
    void PauseResume() { ++pauses; }
};

// The player's racer with its input, the scene's bindings, and vehicle
// controllers on an inactive object (they never run; the tests read what
// the input wrote into them).
class PlayerTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    InputManager* MakeInputManager();
    // The player's racer at the origin; its input starts at the next frame.
    PlayerControl* MakePlayer(int inputType = 0);
    // A race controller that is only there to be found: the race has started.
    RaceManager* MakeRace();
    // A route node the racer respawns at.
    void MakeLastPassedNode(float x);
    UIButton* MakeButton(const std::string& name, int action, GameObject* parent = nullptr);
    void Hold(KeyCode key, bool down);

    GameObject* controllers = nullptr;
    Car_Controller* car = nullptr;
    Motorbike_Controller* bike = nullptr;
    InputManager* bindings = nullptr;
    GameObject* racer = nullptr;
    PlayerControl* player = nullptr;
};
