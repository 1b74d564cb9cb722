/*
 * Checks that the input bindings and the engine's input configuration agree, and that a scene file
 * can override single bindings. The first test takes the axis and button names from default-built
 * binding objects and looks each one up in the input system. The second builds a manager from
 * JSON, places it in the active scene to wake it, and then reads it back through the static
 * instance.
 */
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "support/EngineTest.h"
#include "vehicles/InputManager.h"

namespace {

class InputManagerTest : public EngineTest {};

TEST_F(InputManagerTest, EveryDefaultBindingIsInTheInputConfiguration) {
    // The names are read from default-built objects rather than typed out again, so a changed
    // default is looked up under its new name.
    const KeyboardInput keys;
    const XboxControllerInput pad;
    const std::string names[] = {
        keys.verticalAxis,
        keys.horizontalAxis,
        keys.handbrakeAxis,
        keys.orbitYaxis,
        keys.orbitXaxis,
        pad.verticalAxis,
        pad.negativeVerticalAxis,
        pad.horizontalAxis,
        pad.handbrakeButton,
        pad.nitroButton,
        pad.respawnButton,
        pad.pauseButton,
        pad.switchCamera,
        pad.cameraLookLEFT,
        pad.cameraLookRIGHT,
        pad.cameraLookBACK,
        pad.orbitYaxis,
        pad.orbitXaxis,
        // Read by the gamepad detection.
        "LeftAnalogHorizontal",
        "LeftAnalogVertical",
        "Triggers",
        "RightAnalogHorizontal",
        "RightAnalogVertical",
    };
    for (const std::string& name : names) EXPECT_TRUE(Input::HasAxis(name)) << name;
}

TEST_F(InputManagerTest, SceneFilesAuthorTheBindings) {
    std::vector<GameObject*> roots;
    std::string error;
    ASSERT_TRUE(SceneFile::BuildFromText("input.scene.json", R"({"objects": [{"name": "InputManager", "components": [
        {"type": "InputManager", "dontDestroyOnLoad": true,
         "keyboardInput": {"nitroKey": 32, "verticalAxis": "Tilt"},
         "xboxControllerInput": {"nitroButton": "X"}}]}]})",
                                         roots, error))
        << error;
    // Guards the roots[0] reads below.
    ASSERT_EQ(roots.size(), 1u);
    World::Get().PlaceInScene(roots, World::Get().activeScene());  // wakes it, as a scene load does
    InputManager* bindings = InputManager::instance;
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->gameObject(), roots[0]);
    // The JSON gives the key as the number 32, which has to arrive as the matching KeyCode value.
    EXPECT_EQ(bindings->keyboardInput.nitroKey, KeyCode::Space);
    EXPECT_EQ(bindings->keyboardInput.verticalAxis, "Tilt");
    EXPECT_EQ(bindings->keyboardInput.respawnKey, KeyCode::Return) << "unnamed fields keep their defaults";
    EXPECT_EQ(bindings->xboxControllerInput.nitroButton, "X");
    EXPECT_EQ(bindings->xboxControllerInput.verticalAxis, "RT");
    // The flag set in the JSON moves the object out of the scene it was just placed in.
    EXPECT_EQ(roots[0]->scene().name(), "DontDestroyOnLoad");
}

}  // namespace
