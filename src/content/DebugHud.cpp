/*
 * Writes one line about the player's race on each update and quits the game on a key. Update
 * gathers speed, lap and position from the player's car or bike and its Statistics, and the totals
 * from the RaceManager, with zeros for whichever is missing. The static Describe and Keys turn
 * these into words without touching the scene.
 */
#include "content/DebugHud.h"

#include "platform/core/TextFormat.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/system/Application.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/VehicleMath.h"

PITLANE_DEFINE_TYPE(DebugHud)

void DebugHud::Reflect(TypeBuilder<DebugHud>& type) { type.Field("readout", &DebugHud::readout); }

// Totals of zero drop their part of the line: no lap without laps, no position unless both numbers
// are known. The lap is capped, so a racer whose counter reads 4 after a race of 3 still shows Lap
// 3/3.
std::string DebugHud::Describe(float speed, bool kph, int lap, int laps, int position, int racers) {
    std::string text = TextFormat::Format("{0:0} {1}", speed, VehicleMath::SpeedUnitLabel(kph ? 1 : 0));
    if (laps > 0) text += TextFormat::Format("   Lap {0}/{1}", std::min(lap, laps), laps);
    if (position > 0 && racers > 0) text += TextFormat::Format("   Position {0}/{1}", position, racers);
    return text;
}

std::string DebugHud::Keys(bool paused) {
    return paused ? "PAUSED   Esc resumes   F10 quits" : "Esc pauses   F10 quits";
}

void DebugHud::Update() {
    // Comes ahead of the early return, so the key quits even with no read-out to draw.
    if (Input::GetKeyDown(kQuitKey)) Application::Quit();
    // Nobody reads the read-out of a race that draws nothing.
    if (!readout || !UISystem::drawing) return;
    // A search by tag walks every object of the scene: keep the one found while it still answers.
    if (!player_ || !player_->activeInHierarchy() || !player_->CompareTag("Player"))
        player_ = GameObject::FindWithTag("Player");
    GameObject* player = player_;
    if (!player) {
        // Without this the last player's figures would stay in the read-out.
        readout->text.clear();
        return;
    }
    float speed = 0;
    bool kph = false;
    if (auto* car = player->GetComponent<Car_Controller>()) {
        speed = car->currentSpeed;
        kph = car->_speedUnit == Car_Controller::SpeedUnit::KPH;
    } else if (auto* bike = player->GetComponent<Motorbike_Controller>()) {
        speed = bike->currentSpeed;
        kph = bike->_speedUnit == Motorbike_Controller::SpeedUnit::KPH;
    }
    Statistics* stats = player->GetComponent<Statistics>();
    RaceManager* race = RaceManager::instance;
    readout->text = Describe(speed, kph, stats ? stats->lap : 0, race ? race->totalLaps : 0, stats ? stats->rank : 0,
                             race ? race->totalRacers : 0) +
                    "   " + Keys(race && race->_raceState == RaceState::Paused);
}
