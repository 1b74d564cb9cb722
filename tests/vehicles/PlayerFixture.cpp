/*
 * Builds the scene that the player input tests share. SetUp creates one inactive object carrying
 * both vehicle controllers, and the Make helpers then add bindings, a racer, a race, a route node
 * or buttons as a test needs them. MakePlayer wires the racer to the car from SetUp, and
 * MakeLastPassedNode writes to that racer's Statistics, so they must run in that order.
 */
#include "PlayerFixture.h"

#include "platform/core/Time.h"
#include "platform/input/InputSimulator.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/RaceFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/InputManager.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/UIButton.h"

PITLANE_DEFINE_TYPE(RecordingCamera)
void RecordingCamera::Reflect(TypeBuilder<RecordingCamera>&) {}

PITLANE_DEFINE_TYPE(PausingRaceUI)
void PausingRaceUI::Reflect(TypeBuilder<PausingRaceUI>& type) {
    type.Method("PauseResume", &PausingRaceUI::PauseResume);
}

void PlayerTest::SetUp() {
    EngineTest::SetUp();
    RegisterType<RecordingCamera>();
    RegisterType<PausingRaceUI>();
    controllers = GameObject::Create("Controllers");
    // Deactivated before the controllers are added, so that neither is ever added to an active
    // object.
    controllers->SetActive(false);
    car = controllers->AddComponent<Car_Controller>();
    bike = controllers->AddComponent<Motorbike_Controller>();
}

void PlayerTest::TearDown() {
    // The time scale is static and would otherwise carry over into the next test.
    Time::timeScale = 1;
    EngineTest::TearDown();
}

InputManager* PlayerTest::MakeInputManager() {
    bindings = GameObject::Create("InputManager")->AddComponent<InputManager>();
    return bindings;
}

// Only the car is wired up; a test that wants the bike must set bike_controller itself. The int is
// cast unchecked, so it must be a valid InputTypes value.
PlayerControl* PlayerTest::MakePlayer(int inputType) {
    racer = GameObject::Create("Player");
    racer->tag = "Player";
    racer->AddComponent<Statistics>()->SetEnabled(false);
    player = racer->AddComponent<PlayerControl>();
    player->inputType = static_cast<InputTypes>(inputType);
    player->autoDetect = false;
    player->car_controller = car;
    player->bike_controller = nullptr;
    return player;
}

RaceManager* PlayerTest::MakeRace() {
    RaceManager* race = MakeStartedRace();
    // Overwrites whatever state the started race was left in.
    race->_raceState = RaceState::Racing;
    return race;
}

void PlayerTest::MakeLastPassedNode(float x) {
    GameObject* node = GameObject::Create("Node");
    node->transform()->SetPosition(Vector3(x, 0, 0));
    racer->GetComponent<Statistics>()->lastPassedNode = node->transform();
}

UIButton* PlayerTest::MakeButton(const std::string& name, int action, GameObject* parent) {
    GameObject* object = GameObject::Create(name);
    if (parent) object->transform()->SetParent(parent->transform(), false);
    auto* button = object->AddComponent<UIButton>();
    button->buttonAction = static_cast<ButtonAction>(action);
    return button;
}

void PlayerTest::Hold(KeyCode key, bool down) { InputSimulator::Key(key, down); }
