/*
 * Puts the car on an untimed run-up and turns it into a timed race at the line. Start sets the
 * race state, the camera and who drives; the trigger callback waits for a finish volume and
 * launches StartLine, which starts the race, arms the ghost recording and gives the player
 * control. The routine ends by destroying the component.
 */
#include "race/TimeTrialConfig.h"

#include "platform/physics/Collider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/GhostVehicle.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"

PITLANE_DEFINE_TYPE(TimeTrialConfig)

void TimeTrialConfig::Reflect(TypeBuilder<TimeTrialConfig>& type) {
    type.Field("runningRoutine", &TimeTrialConfig::runningRoutine).Method("StartLine", &TimeTrialConfig::StartLine);
}

void TimeTrialConfig::SetControllable(bool controllable) {
    if (auto* car = GetComponent<Car_Controller>()) car->controllable = controllable;
    if (auto* bike = GetComponent<Motorbike_Controller>()) bike->controllable = controllable;
}

void TimeTrialConfig::Start() {
    RaceManager* race = RaceManager::instance;
    if (race) race->SwitchRaceState(RaceState::Racing);
    if (CameraManager* cameras = CameraManager::instance) cameras->ActivatePlayerCamera();
    Statistics* stats = GetComponent<Statistics>();
    if (race && race->timeTrialAutoDrive) {
        if (stats) stats->AIMode();
        if (RaceUI* ui = RaceUI::instance) ui->StartRoutine(ui->RaceInfo("Auto Drive...", 5, Color::white));
    } else if (stats) {
        stats->PlayerMode();
    }
    SetControllable(true);
}

void TimeTrialConfig::OnTriggerEnter(Collider* other) {
    // StartLine sets runningRoutine and leaves it set, so touching another finish volume during
    // its one-second wait does not start the race twice.
    if (runningRoutine || !other) return;
    GameObject* volume = other->gameObject();
    if (volume->CompareTag("FinishLine") || volume->CompareTag("Finish")) StartRoutine(StartLine());
}

Routine TimeTrialConfig::StartLine() {
    runningRoutine = true;
    if (RaceUI* ui = RaceUI::instance) ui->SetCountDownText("GO!");
    if (SoundManager* sound = SoundManager::instance) sound->PlayDefaultSound(sound->defaultSounds.startRaceSound);
    if (RaceManager* race = RaceManager::instance) race->StartRace();
    if (auto* ghost = GetComponent<GhostVehicle>()) {
        ghost->record = true;
        // The track's kept best lap races the first lap; from the second on the session's best does.
        RaceManager* race = RaceManager::instance;
        if (race && race->enableGhostVehicle && ghost->LoadBestLap()) {
            // The ghost is copied from the car while the live lists hold the kept lap. Clearing
            // has to follow the copy: any earlier and the ghost would have no lap, while without
            // it the new recording would be appended to the old one.
            ghost->UseCachedValues();
            race->CreateGhostVehicle(gameObject());
            ghost->ClearValues();
        }
    }
    if (auto* stats = GetComponent<Statistics>()) stats->PlayerMode();
    // The component has to outlive this wait, since the same routine clears the text.
    co_await Wait::Seconds(1);
    if (RaceUI* ui = RaceUI::instance) ui->SetCountDownText("");
    Object::Destroy(this);
}
