/*
 * Runs a race from set-up to rewards. Awake claims the shared instance and loads preferences;
 * Start finds the tagged containers, applies the menu's choices and then the race type's rules,
 * and spawns the field. Countdown ends in StartRace, which hands over the vehicles and sets
 * raceStarted, the flag that elimination and respawning wait for. The player's race closes through
 * EndRace or KnockoutRacer. Timed parts are routines, and the HUD, standings and replay are
 * reached through their instances and skipped when absent.
 */
#include "race/RaceManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/Color.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/ProjectSettings.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/hud/RaceUI.h"
#include "presentation/markers/RacerName.h"
#include "presentation/markers/RacerPointer.h"
#include "race/DataLoader.h"
#include "race/DriftPointController.h"
#include "race/PlayerData.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TimeTrialConfig.h"
#include "race/WaypointCircuit.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayManager.h"
#include "shell/GameManager.h"
#include "shell/PersistentDataManager.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

PITLANE_DEFINE_TYPE(RaceManager)

void RaceManager::Reflect(TypeBuilder<RaceManager>& type) {
    type.Field("aiDifficulty", &RaceManager::aiDifficulty)
        .Field("_raceType", &RaceManager::_raceType)
        .Field("_raceState", &RaceManager::_raceState)
        .Field("_playerSpawnPosition", &RaceManager::_playerSpawnPosition)
        .Field("_aiSpawnType", &RaceManager::_aiSpawnType)
        .Field("timerType", &RaceManager::timerType)
        .Field("totalLaps", &RaceManager::totalLaps)
        .Field("totalRacers", &RaceManager::totalRacers)
        .Field("playerStartRank", &RaceManager::playerStartRank)
        .Field("countdownFrom", &RaceManager::countdownFrom)
        .Field("currentCountdownTime", &RaceManager::currentCountdownTime)
        .Field("raceDistance", &RaceManager::raceDistance)
        .Field("countdownDelay", &RaceManager::countdownDelay)
        .Field("countdownTimer", &RaceManager::countdownTimer)
        .Field("initialCheckpointTime", &RaceManager::initialCheckpointTime)
        .Field("driftTimeLimit", &RaceManager::driftTimeLimit)
        .Field("eliminationTime", &RaceManager::eliminationTime)
        .Field("eliminationCounter", &RaceManager::eliminationCounter)
        .Field("ghostAlpha", &RaceManager::ghostAlpha)
        .Field("goldDriftPoints", &RaceManager::goldDriftPoints)
        .Field("silverDriftPoints", &RaceManager::silverDriftPoints)
        .Field("bronzeDriftPoints", &RaceManager::bronzeDriftPoints)
        .Field("pathContainer", &RaceManager::pathContainer)
        .Field("spawnpointContainer", &RaceManager::spawnpointContainer)
        .Field("checkpointContainer", &RaceManager::checkpointContainer)
        .Field("timeTrialStartPoint", &RaceManager::timeTrialStartPoint)
        .Field("playerCar", &RaceManager::playerCar)
        .Field("playerPointer", &RaceManager::playerPointer)
        .Field("opponentPointer", &RaceManager::opponentPointer)
        .Field("racerName", &RaceManager::racerName)
        .Field("activeGhostCar", &RaceManager::activeGhostCar)
        .Field("opponentCars", &RaceManager::opponentCars)
        .Field("spawnpoints", &RaceManager::spawnpoints)
        .Field("raceRewards", &RaceManager::raceRewards)
        .Field("opponentNamesList", &RaceManager::opponentNamesList)
        .Field("eliminationList", &RaceManager::eliminationList)
        .Field("opponentNames", &RaceManager::opponentNames)
        .Field("playerName", &RaceManager::playerName)
        .Field("ghostShader", &RaceManager::ghostShader)
        .Field("ghostMaterial", &RaceManager::ghostMaterial)
        .Field("startCountdown", &RaceManager::startCountdown)
        .Field("continueAfterFinish", &RaceManager::continueAfterFinish)
        .Field("showRacerNames", &RaceManager::showRacerNames)
        .Field("showRacerPointers", &RaceManager::showRacerPointers)
        .Field("showRaceInfoMessages", &RaceManager::showRaceInfoMessages)
        .Field("forceWrongwayRespawn", &RaceManager::forceWrongwayRespawn)
        .Field("raceStarted", &RaceManager::raceStarted)
        .Field("raceCompleted", &RaceManager::raceCompleted)
        .Field("loadRacePreferences", &RaceManager::loadRacePreferences)
        .Field("allowDuplicateRacers", &RaceManager::allowDuplicateRacers)
        .Field("assignAiRacerNames", &RaceManager::assignAiRacerNames)
        .Field("assignPlayerName", &RaceManager::assignPlayerName)
        .Field("enableGhostVehicle", &RaceManager::enableGhostVehicle)
        .Field("useGhostMaterial", &RaceManager::useGhostMaterial)
        .Field("enableReplay", &RaceManager::enableReplay)
        .Field("autoStartReplay", &RaceManager::autoStartReplay)
        .Field("showStartingGrid", &RaceManager::showStartingGrid)
        .Field("timeTrialAutoDrive", &RaceManager::timeTrialAutoDrive)
        .Field("timeLimit", &RaceManager::timeLimit)
        .Method("Countdown", &RaceManager::Countdown)
        .Method("StartRace", &RaceManager::StartRace)
        .Method("PauseRace", &RaceManager::PauseRace)
        .Method("AllOpponentsEliminated", &RaceManager::AllOpponentsEliminated)
        .Method("AutoStartReplay", &RaceManager::AutoStartReplay)
        // Set up before any racer reads the route, the race type or the timers.
        .ExecutionOrder(-50);
}

// --- start-up ---------------------------------------------------------------------

void RaceManager::Awake() {
    // One race per scene: a second controller would spawn a second field on the same grid.
    if (RaceManager* other = instance; other && other != this && other->isActiveAndEnabled() &&
                                       other->gameObject()->sceneHandle() == gameObject()->sceneHandle()) {
        Log::Error("Two race controllers in one scene, on \"" + other->gameObject()->name + "\" and \"" +
                   gameObject()->name + "\": only the first one races; remove or deactivate the other.");
        // The second controller leaves before it touches the instance or loads preferences, so the
        // first keeps its claim. A controller in another scene, or a disabled one, is simply
        // replaced.
        SetEnabled(false);
        return;
    }
    // Claimed before the preferences load, so code that looks up the race controller meanwhile
    // finds this one.
    instance = this;
    if (!loadRacePreferences) return;
    if (DataLoader* loader = Object::FindObjectOfType<DataLoader>())
        loader->LoadRacePreferences();
    else
        Log::Warning("Add a DataLoader component to your scene to load race preferences!");
}

// The order counts: the session's values come first because the race type may override them, and
// the field is spawned only once containers and route are known to exist. Each early return leaves
// the grid empty and the countdown unstarted.
void RaceManager::Start() {
    bool containersFound = FindContainers();

    if (GameManager* session = GameManager::Instance) {
        // An index outside the menu's list gives no type, and the one already set stays.
        if (std::optional<RaceType> type = MenuRaceType(session->RType)) _raceType = *type;
        // The session counts from zero: Laps 0 is one lap, and AICount 0 is two racers, the player
        // and one opponent.
        totalLaps = session->Laps + 1;
        totalRacers = session->AICount + 2;
    }
    // Must follow the session's values, since a lap knockout works out its laps from the number of
    // racers.
    ApplyRaceTypeSettings();

    if (!containersFound) return;
    WaypointCircuit* circuit = pathContainer->GetComponent<WaypointCircuit>();
    if (!circuit) {
        Log::Error("The object tagged \"Path\" has no WaypointCircuit: the race stays idle.");
        return;
    }
    if (!circuit->HasRoute()) {
        Log::Error("The route under \"Path\" needs at least two waypoints: the race stays idle.");
        return;
    }
    ConfigureNodes();
    SpawnRacers();
}

// Checks all three containers before returning, so one run logs every missing tag. A container
// already assigned in its field is accepted when no object carries the tag.
bool RaceManager::FindContainers() {
    struct Lookup {
        const char* tag;
        // Points at the member to fill, so one loop serves all three containers.
        Ref<Transform>* field;
    };
    bool found = true;
    for (const Lookup& lookup : {Lookup{"CheckPoint", &checkpointContainer}, Lookup{"spawnPoint", &spawnpointContainer},
                                 Lookup{"Path", &pathContainer}}) {
        if (GameObject* object = GameObject::FindWithTag(lookup.tag)) *lookup.field = object->transform();
        if (!*lookup.field) {
            Log::Error(std::string("No object tagged \"") + lookup.tag + "\" in the scene: the race stays idle.");
            found = false;
        }
    }
    // A tagged player replaces the assigned one. A missing player is not reported here;
    // SpawnRacers checks for it.
    if (GameObject* player = GameObject::FindWithTag("Player")) playerCar = player;
    return found;
}

// Applies the fixed rules of each race type over whatever the scene, the preferences or the menu
// chose. It runs before SpawnRacers, which reads the racer count and showStartingGrid.
void RaceManager::ApplyRaceTypeSettings() {
    switch (_raceType) {
        case RaceType::Circuit:
            timerType = TimerType::CountUp;
            break;
        case RaceType::LapKnockout:
            // Six racers give five laps, with one left at the end. The minimum of two keeps the
            // lap count at one or more.
            totalRacers = std::max(totalRacers, 2);
            totalLaps = totalRacers - 1;  // one racer leaves per lap
            timerType = TimerType::CountUp;
            break;
        case RaceType::TimeTrial:
            enableReplay = false;
            totalRacers = 1;
            // With the grid display off, SpawnRacers starts the countdown itself.
            showStartingGrid = false;
            timerType = TimerType::CountUp;
            break;
        // Keeps the timer type and racer count already set.
        case RaceType::SpeedTrap:
            break;
        case RaceType::Checkpoints:
            timerType = TimerType::CountDown;
            break;
        case RaceType::Elimination:
            totalRacers = std::max(totalRacers, 2);
            // Starts full, so the first elimination comes one whole period after the race starts.
            eliminationCounter = eliminationTime;
            timerType = TimerType::CountDown;
            break;
        case RaceType::Drift:
            totalRacers = 1;
            showStartingGrid = false;
            timerType = timeLimit ? TimerType::CountDown : TimerType::CountUp;
            break;
    }
}

// Gathers descendants at every depth, not just direct children, and leaves out the container
// itself. A null container gives an empty list.
std::vector<Transform*> RaceManager::ChildNodes(Transform* container, bool includeInactive) {
    std::vector<Transform*> nodes;
    if (!container) return nodes;
    container->gameObject()->VisitHierarchy(includeInactive, [&](const GameObject& object) {
        if (object.transform() != container) nodes.push_back(object.transform());
        return true;
    });
    return nodes;
}

void RaceManager::ConfigureNodes() {
    std::vector<Transform*> nodes = ChildNodes(pathContainer);
    // Turns each node towards the next; the remainder wraps the last one round to the first, so of
    // four nodes, node 3 faces node 0. A respawn on a node takes its heading from this.
    for (size_t k = 0; k < nodes.size(); ++k) nodes[k]->LookAt(nodes[(k + 1) % nodes.size()]->position());
    WaypointCircuit* circuit = pathContainer ? pathContainer->GetComponent<WaypointCircuit>() : nullptr;
    // The last cumulative distance is used as the race distance; with no distances the field keeps
    // its value.
    if (circuit && !circuit->distances.empty()) raceDistance = circuit->distances.back();
}

// Limits val to the range 1 to otherVal: (8, 6) gives 6, (0, 6) gives 1 and (4, 6) gives 4. The
// upper limit is tested first, so otherVal has to be at least 1, which both calls in SpawnRacers
// ensure.
int RaceManager::SetValue(int val, int otherVal) {
    if (otherVal < val) return otherVal;
    if (val < 2) return 1;
    return val;
}

// Removes every occurrence, so "Car(Clone)(Clone)" becomes "Car". An empty search text would match
// at the same place for ever, hence the early return. The search resumes at the cut, because the
// rest of the text has moved up to it.
std::string RaceManager::ReplaceString(std::string value, const std::string& toRemove) {
    if (toRemove.empty()) return value;
    for (size_t at = value.find(toRemove); at != std::string::npos; at = value.find(toRemove, at))
        value.erase(at, toRemove.size());
    return value;
}

std::vector<Statistics*> RaceManager::FindRacers() { return Object::FindObjectsOfType<Statistics>(); }

// Places the field on the grid. Counts are limited before anything is created, since they index
// the slots; then come the vehicles, the standings and HUD, the racers' names and markers, the
// race type's components and finally the countdown.
void RaceManager::SpawnRacers() {
    if (!playerCar) {
        Log::Error("Please add a player vehicle!");
        return;
    }
    spawnpoints.clear();
    for (Transform* slot : ChildNodes(spawnpointContainer)) spawnpoints.push_back(slot);
    if (spawnpoints.empty()) {
        Log::Error("The object tagged \"spawnPoint\" holds no grid slots: the race stays idle.");
        return;
    }

    // Kept for the warning, as the next line may lower the count.
    const int requested = totalRacers;
    totalRacers = SetValue(totalRacers, static_cast<int>(spawnpoints.size()));
    if (totalRacers < requested)
        Log::Warning("The grid has " + std::to_string(spawnpoints.size()) + " slots: " + std::to_string(requested) +
                     " racers asked for, " + std::to_string(totalRacers) + " placed.");
    if (totalRacers > kMaxRacers) {
        Log::Warning("The standings hold at most " + std::to_string(kMaxRacers) + " racers: " +
                     std::to_string(totalRacers) + " requested, " + std::to_string(kMaxRacers) + " placed.");
        totalRacers = kMaxRacers;
    }
    // Needs the final racer count, so the player's rank always names a slot in use.
    playerStartRank = SetValue(playerStartRank, totalRacers);
    totalLaps = Mathf::Clamp(totalLaps, 1, 1000);
    // Random.Range leaves out its upper end: a randomised grid never starts
    // the player last.
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized) playerStartRank = Random::Range(1, totalRacers);

    // Too few templates to give each opponent its own, say three for five opponents: drawing at
    // random with repeats keeps the list from running out.
    if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    // Ranks count from 1 and slots from 0: rank 3 is spawnpoints[2].
    Transform* playerSlot = spawnpoints[static_cast<size_t>(playerStartRank - 1)];
    for (int k = 0; k < totalRacers; ++k) {
        Transform* slot = spawnpoints[static_cast<size_t>(k)];
        if (!slot) continue;
        // Without opponent templates the other slots stay empty, but the player is still placed.
        if (slot != playerSlot && !opponentCars.empty()) {
            // In Order mode the pick stays 0 and the used template is removed below, so the list
            // is worked through from the front.
            size_t pick = 0;
            if (_aiSpawnType == AISpawnType::Randomized)
                pick = static_cast<size_t>(Random::Range(0, static_cast<int>(opponentCars.size())));
            GameObject* original = opponentCars[pick];
            // Repeats are possible only in random mode with duplicates allowed; otherwise each
            // template is used up.
            bool consume = _aiSpawnType == AISpawnType::Order || !allowDuplicateRacers;
            if (original) Object::Instantiate(original, slot->position(), slot->rotation());
            if (consume) opponentCars.erase(opponentCars.begin() + static_cast<long>(pick));
        } else if (slot == playerSlot) {
            // A time trial may begin at its own start point instead of the grid slot.
            Transform* start =
                _raceType == RaceType::TimeTrial && timeTrialStartPoint ? timeTrialStartPoint.get() : slot;
            // The player's vehicle is already in the scene, so it is moved and not instantiated.
            playerCar->transform()->SetPositionAndRotation(start->position(), start->rotation());
        }
    }

    // Waits until the whole field is in place, so that the count and the HUD's standings include
    // it.
    if (RankManager* standings = RankManager::instance) standings->RefreshRacerCount();
    if (RaceUI* ui = RaceUI::instance) ui->RefreshInRaceStandings();
    SetRacerPreferences();
    AddRaceTypeComponents();

    // When the starting grid is shown, the countdown is not started here.
    if (!showStartingGrid) StartRoutine(Countdown(countdownDelay));
}

// Names every racer and attaches its markers. The player takes the short branch and leaves the
// loop early; name tags, drawn names and the menu's difficulty are for opponents.
void RaceManager::SetRacerPreferences() {
    std::vector<Statistics*> racers = FindRacers();
    // The text file is read only when no names are listed, which also refills a list that has been
    // used up.
    if (opponentNamesList.empty()) LoadRacerNames();
    GameManager* session = GameManager::Instance;

    for (Statistics* racer : racers) {
        GameObject* object = racer->gameObject();
        // Instantiated copies carry this ending, which would otherwise show up wherever the
        // object's name is used.
        object->name = ReplaceString(object->name, "(Clone)");

        if (racer->IsPlayer()) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (showRacerPointers && playerPointer) {
                GameObject* pointer = Object::Instantiate(playerPointer.get());
                if (auto* marker = pointer->GetComponentInChildren<RacerPointer>()) marker->target = racer->transform();
            }
            continue;
        }

        // With the names used up, the racer keeps its template's name.
        if (assignAiRacerNames && !opponentNamesList.empty()) {
            size_t pick = static_cast<size_t>(Random::Range(0, static_cast<int>(opponentNamesList.size())));
            racer->racerDetails.racerName = opponentNamesList[pick];
            // A drawn name leaves the list, so each entry goes to one opponent at most.
            opponentNamesList.erase(opponentNamesList.begin() + static_cast<long>(pick));
        }
        if (showRacerNames && racerName) {
            GameObject* tag = Object::Instantiate(racerName.get());
            if (auto* nameTag = tag->GetComponentInChildren<RacerName>()) {
                // The tag gets its racer before Initialize runs.
                nameTag->target = racer->transform();
                nameTag->Initialize();
            }
        }
        if (showRacerPointers && opponentPointer) {
            GameObject* pointer = Object::Instantiate(opponentPointer.get());
            if (auto* marker = pointer->GetComponentInChildren<RacerPointer>()) marker->target = racer->transform();
        }

        OpponentControl* ai = racer->GetComponent<OpponentControl>();
        // Without a menu session an opponent keeps the difficulty of its template.
        if (!session || !ai) continue;
        // The driver applies its difficulty's preset when it starts, which for a racer made above is still to
        // come; one already started gets it now. Either way it is applied, and drawn, once.
        if (std::optional<AiDifficulty> level = MenuDifficulty(session->Difficulty)) {
            if (ai->hasStarted())
                ai->SetDifficulty(*level);
            else
                ai->difficulty = *level;
        }
    }
}

void RaceManager::LoadRacerNames() {
    // The text stays in the member because the views below point into it and do not copy it.
    opponentNames = Resources::LoadText("RacerNames");
    if (!opponentNames) {
        Log::Warning(
            "Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources folder.");
        return;
    }
    std::string_view text = *opponentNames;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // On the last line no newline is found, and the view takes all that remains.
        std::string_view line = text.substr(0, end);
        // Files with Windows line ends leave a carriage return, which would become part of the
        // name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        opponentNamesList.emplace_back(line);
        // Ends after a last line without a newline. With one, as in "A\nB\n", the text runs empty
        // instead, so no third, blank name is added.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// --- countdown, start and state -----------------------------------------------------

Routine RaceManager::Countdown(float delay) {
    // A time trial starts at the start line instead.
    if (_raceType == RaceType::TimeTrial) co_return;
    // The state is Racing from before the countdown, so it cannot tell whether the vehicles may
    // move; raceStarted and each vehicle's controllable flag do that.
    SwitchRaceState(RaceState::Racing);
    co_await Wait::Seconds(delay);
    startCountdown = true;
    // One above the first number shown, because the counter drops before each step: from 3 it
    // starts at 4 and goes 3, 2, 1, 0.
    currentCountdownTime = countdownFrom + 1;
    while (startCountdown) {
        // Runs on scaled time, so a pause, which sets the time scale to 0, holds the countdown
        // too.
        countdownTimer -= Time::deltaTime;
        // Tested before the decrement below, so "GO!" and the start come one frame after the
        // counter reaches 0.
        if (currentCountdownTime <= 0) {
            startCountdown = false;
            if (RaceUI* ui = RaceUI::instance) ui->SetCountDownText("GO!");
            StartRace();
            co_await Wait::Seconds(1);
            if (RaceUI* ui = RaceUI::instance) ui->SetCountDownText("");
            co_await Wait::NextFrame();
            co_return;
        }
        // Each expiry takes one off the counter and allows a further second until the next.
        if (countdownTimer < 0.01f) {
            --currentCountdownTime;
            countdownTimer = 1;
        }
        co_await Wait::NextFrame();
    }
}

// Gives control to cars and bikes alike, since a racer may carry either controller. The player's
// vehicle is included.
void RaceManager::StartRace() {
    std::vector<Statistics*> racers = FindRacers();
    for (Statistics* racer : racers) {
        if (auto* car = racer->GetComponent<Car_Controller>()) car->controllable = true;
        if (auto* bike = racer->GetComponent<Motorbike_Controller>()) bike->controllable = true;
        // The player is listed too: AllOpponentsEliminated looks for the moment when only the
        // player is left.
        if (_raceType == RaceType::Elimination) eliminationList.push_back(racer);
    }
    // A time trial has switched replays off in ApplyRaceTypeSettings.
    if (enableReplay)
        if (ReplayManager* replay = GetComponent<ReplayManager>()) replay->GetRacersAndStartRecording(racers);
    // From here the elimination clock runs and RespawnRacer accepts requests.
    raceStarted = true;
}

void RaceManager::SwitchRaceState(RaceState state) {
    // Written before the HUD is told, so panels chosen by the state see the new one.
    _raceState = state;
    if (RaceUI* ui = RaceUI::instance) ui->UpdateUIPanels();
}

void RaceManager::PauseRace() {
    // There is nothing to pause on the starting grid, and a completed race must not be put back to
    // Racing by this toggle.
    if (raceCompleted || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        SwitchRaceState(RaceState::Racing);
        Time::timeScale = 1;
    } else {
        SwitchRaceState(RaceState::Paused);
        // A time scale of 0 stops everything that counts scaled time, including the elimination
        // clock.
        Time::timeScale = 0;
    }
}

void RaceManager::Update() {
    if (_raceType == RaceType::Elimination) EliminationTimer();
}

// --- ghosts -------------------------------------------------------------------------

void RaceManager::ChangeLayer(Transform* racer, const std::string& layerName) {
    if (!racer) return;
    int layer = LayerMask::NameToLayer(layerName);
    // An unknown name gives a negative index, which is not a usable layer, so the parts keep the
    // one they have.
    if (layer < 0) {
        Log::Error("There is no layer named \"" + layerName + "\".");
        return;
    }
    // Inactive parts are included, so one switched on later is already on the right layer.
    for (Transform* part : ChildNodes(racer, true)) part->gameObject()->layer = layer;
}

// Gives a vehicle its ghost look in one of two ways: the shared ghost material in every slot, or
// its own materials with a transparent shader and ghostAlpha.
void RaceManager::ChangeMaterial(Transform* racer) {
    if (!racer) return;
    const Shader* shader = ghostShader.empty() ? nullptr : Shader::Find(ghostShader);
    // Used when no ghost shader is named and when the named one is not found.
    if (!shader) shader = Shader::Find("Transparent/Diffuse");
    for (Renderer* renderer : racer->gameObject()->GetComponentsInChildren<Renderer>(true)) {
        if (useGhostMaterial) {
            // The list keeps its length, so a renderer with three material slots gets the ghost
            // material in all three. With no ghost material assigned, the look stays as it was.
            if (ghostMaterial) renderer->sharedMaterials.assign(renderer->sharedMaterials.size(), ghostMaterial);
            continue;
        }
        for (const std::shared_ptr<Material>& material : renderer->materials()) {
            if (!material) continue;
            material->SetShader(shader);
            material->color.a = ghostAlpha;
        }
    }
}

// Replaces the current ghost with a copy of the given racer. The copy starts out as a full racer,
// so its tag, layer, look and controls are changed before its playback begins.
void RaceManager::CreateGhostVehicle(GameObject* racer) {
    if (!racer) return;
    // At most one ghost is kept, and the previous one goes first.
    if (activeGhostCar) Object::Destroy(activeGhostCar.get());
    GameObject* ghost = Object::Instantiate(racer, Vector3::zero, Quaternion::identity);
    if (!ghost) return;
    ghost->name = "Ghost";
    // A copy of the player would bring the "Player" tag along, and a lookup by that tag could then
    // find the ghost.
    ghost->tag = "Untagged";
    activeGhostCar = ghost;
    ChangeLayer(ghost->transform(), "IgnoreCollision");
    ChangeMaterial(ghost->transform());
    DisableRacerInput(ghost);
    // Only a racer that carries a GhostVehicle passes one on to its copy; without it the ghost
    // just stands there.
    if (auto* vehicle = ghost->GetComponent<GhostVehicle>()) vehicle->StartGhost();
}

// Adds what a race type needs on the player's vehicle. Each component is looked for first, so a
// vehicle that already has it does not get a second one.
void RaceManager::AddRaceTypeComponents() {
    GameObject* player = playerCar;
    if (!player) return;
    if (_raceType == RaceType::TimeTrial) {
        if (enableGhostVehicle && !player->GetComponent<GhostVehicle>()) player->AddComponent<GhostVehicle>();
        if (!player->GetComponent<TimeTrialConfig>()) player->AddComponent<TimeTrialConfig>();
    } else if (_raceType == RaceType::Drift && !player->GetComponent<DriftPointController>()) {
        player->AddComponent<DriftPointController>();
    }
}

// Serves both ghosts and replays: neither the player nor the driver steers the vehicle any more,
// and its statistics count it as finished.
void RaceManager::DisableRacerInput(GameObject* racer) {
    if (!racer) return;
    if (auto* player = racer->GetComponent<PlayerControl>()) player->SetEnabled(false);
    if (auto* ai = racer->GetComponent<OpponentControl>()) ai->SetEnabled(false);
    if (auto* stats = racer->GetComponent<Statistics>()) stats->finishedRace = true;
}

// --- rules and outcomes ---------------------------------------------------------------

void RaceManager::EliminationTimer() {
    // The clock waits for the real start, not just the Racing state, which is already set during
    // the countdown.
    if (!raceStarted || _raceState == RaceState::Complete) return;
    eliminationCounter -= Time::deltaTime;
    if (eliminationCounter > 0) return;
    // Starts a new full period. With 30 seconds, the racer in last place leaves about 30, 60 and
    // 90 seconds into the race.
    eliminationCounter = eliminationTime;
    // The last racer left is never knocked out by the clock.
    if (RankManager* standings = RankManager::instance; standings && standings->currentRacers > 1)
        KnockoutRacer(GetLastPlace());
    AllOpponentsEliminated();
}

Statistics* RaceManager::GetLastPlace() {
    RankManager* standings = RankManager::instance;
    if (!standings) return nullptr;
    // The index follows the number of racers still running: with five left, last place is entry 4.
    // The range check covers an empty or shorter ranking.
    int last = standings->currentRacers - 1;
    if (last < 0 || last >= static_cast<int>(standings->racerRanks.size())) return nullptr;
    GameObject* racer = standings->racerRanks[static_cast<size_t>(last)].racer;
    return racer ? racer->GetComponent<Statistics>() : nullptr;
}

// Takes a racer out of the race for any cause. An opponent costs only a message, a layer change
// and a recount; for the player the state, the failure screen and the recording change as well.
void RaceManager::KnockoutRacer(Statistics* racer) {
    if (!racer) return;
    // Set first, so the recount at the end runs with the flag in place.
    racer->knockedOut = true;

    // These texts stand for race types other than the two below.
    const char* title = "TIMED OUT";
    const char* reason = "You ran out of time.";
    const char* info = " timed out.";
    if (_raceType == RaceType::Elimination) {
        title = "ELIMINATED";
        reason = "You were eliminated from the race.";
        info = " eliminated.";
    } else if (_raceType == RaceType::LapKnockout) {
        title = "KNOCKED OUT";
        reason = "You were knocked out of the race.";
        info = " knocked out.";
    }

    if (racer->IsPlayer()) {
        SwitchRaceState(RaceState::KnockedOut);
        racer->AIMode();
        if (RaceUI* ui = RaceUI::instance) ui->SetFailRace(title, reason);
        if (ReplayManager* replay = ReplayManager::instance) replay->StopRecording();
    }
    if (showRaceInfoMessages)
        if (RaceUI* ui = RaceUI::instance) ui->ShowRaceInfo(racer->racerDetails.racerName + info, 2, Color::white);
    ChangeLayer(racer->transform(), "IgnoreCollision");
    if (RankManager* standings = RankManager::instance) standings->RefreshRacerCount();
}

void RaceManager::AllOpponentsEliminated() {
    // Racers that were destroyed count as gone, just like those knocked out, so the list holds
    // only those still in the race.
    std::erase_if(eliminationList, [](const Ref<Statistics>& racer) { return !racer || racer->knockedOut; });
    if (eliminationList.size() == 1 && eliminationList.front()->IsPlayer()) eliminationList.front()->FinishRace();
}

void RaceManager::RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime) {
    // Requests before the start are dropped, which leaves vehicles on their grid slots.
    if (!raceStarted || !racer || !node) return;
    StartRoutine(Respawn(racer, node, ignoreCollisionTime));
}

// Metres above and below a respawn node searched for the road.
static constexpr float kRespawnProbe = 3;

// Takes its references by value because the routine outlives the call that started it. It stops
// the vehicle, sets it down at the node, and keeps it on a separate layer for ignoreCollisionTime
// seconds.
Routine RaceManager::Respawn(Ref<Transform> racer, Ref<Transform> node, float ignoreCollisionTime) {
    if (!racer || !node) co_return;
    if (auto* stats = racer->GetComponent<Statistics>()) ++stats->respawns;
    if (auto* body = racer->GetComponent<Rigidbody>()) {
        // Without this the vehicle would keep its old speed and spin at the new place.
        body->SetVelocity(Vector3::zero);
        body->SetAngularVelocity(Vector3::zero);
    }
    // On a banking the node stands level while the road tilts: a car set down level digs a wheel into the
    // road and is thrown about. It is set down square to the road under the node instead.
    Vector3 position = node->position() + Vector3(0, 0.1f, 0);
    // This level pose is used when no suitable road is found.
    Quaternion rotation = node->rotation();
    // Starts 3 m above the node and runs 6 m down, so it reaches 3 m below it.
    RayQuery ground[1] = {{node->position() + Vector3(0, kRespawnProbe, 0), Vector3::down, 2 * kRespawnProbe}};
    // Only static colliders count and triggers are ignored, so another vehicle or a checkpoint
    // volume is not taken for the road.
    Physics::RaycastEach(ground, nullptr, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore,
                         RayTargets::Static);
    // For a unit normal, 0.5 is the cosine of 60 degrees: steeper faces such as walls are refused.
    if (ground[0].hit && ground[0].result.normal.y > 0.5f) {
        const Vector3 up = ground[0].result.normal;
        const Vector3 forward = Vector3::ProjectOnPlane(node->forward(), up);
        // A node pointing almost straight along the normal leaves no direction on the road to
        // build a heading from.
        if (forward.sqrMagnitude() > 1e-6f) {
            position = ground[0].result.point + up * 0.1f;
            rotation = Quaternion::LookRotation(forward.normalized(), up);
        }
    }
    racer->SetPositionAndRotation(position, rotation);
    ChangeLayer(racer, "IgnoreCollision");
    co_await Wait::Seconds(ignoreCollisionTime);
    // The racer may have been destroyed during the wait, so the reference is tested again.
    if (racer) ChangeLayer(racer, "Default");
}

// Closes the race for the given finishing position. Rewards are paid at once, while the screen
// changes follow in a routine.
void RaceManager::EndRace(int rank) {
    // The player finishes once; the rewards are paid once.
    if (raceCompleted) return;
    StartRoutine(EndRaceRoutine());
    raceCompleted = true;
    CalculateRaceRewards(rank);
    if (ReplayManager* replay = ReplayManager::instance) replay->StopRecording();
}

Routine RaceManager::EndRaceRoutine() {
    if (RaceUI* ui = RaceUI::instance) {
        ui->DisableRacePanelChildren();
        ui->SetFinishedText("RACE COMPLETED");
    }
    co_await Wait::Seconds(3);
    // The replay goes first: it sets the Replay state, and the switch to Complete then refreshes
    // the panels while playback goes on through the replay's own state.
    if (autoStartReplay) AutoStartReplay();
    SwitchRaceState(RaceState::Complete);
}

void RaceManager::CalculateRaceRewards(int position) {
    // Positions count from 1, so first place is raceRewards[0]. With three rewards listed, fourth
    // place gets nothing.
    if (position < 1 || static_cast<size_t>(position) > raceRewards.size()) return;
    const RaceRewards& reward = raceRewards[static_cast<size_t>(position - 1)];
    RaceUI* ui = RaceUI::instance;
    // The wallet, the profile and the unlocks of one reward reach the store together or not at all.
    PlayerPrefs::Batch batch;

    if (reward.currency > 0) {
        PlayerData::AddCurrency(reward.currency);
        if (PersistentDataManager* persistence = PersistentDataManager::instance;
            persistence && persistence->gameData) {
            // The same amount is added to the wallet and to the saved profile, which keep separate
            // balances.
            persistence->gameData->Coins += reward.currency;
            persistence->SaveData();
        }
        if (ui) ui->SetRewardText(TextFormat::N0(reward.currency), "", "");
        Log::Info("Reward Currency : " + std::to_string(reward.currency));
    }
    // A stored key means the item is already unlocked, so the reward is announced only the first
    // time. Tracks below work the same way.
    if (!reward.vehicleUnlock.empty() && !PlayerPrefs::HasKey(reward.vehicleUnlock)) {
        PlayerPrefs::SetInt(reward.vehicleUnlock, 1);
        if (ui) ui->SetRewardText("", reward.vehicleUnlock, "");
        Log::Info("Reward Vehicle : " + reward.vehicleUnlock);
    }
    if (!reward.trackUnlock.empty() && !PlayerPrefs::HasKey(reward.trackUnlock)) {
        PlayerPrefs::SetInt(reward.trackUnlock, 1);
        if (ui) ui->SetRewardText("", "", reward.trackUnlock);
        Log::Info("Reward Track : " + reward.trackUnlock);
    }
}

void RaceManager::AutoStartReplay() {
    ReplayManager* replay = ReplayManager::instance;
    // With no recorded frames the race goes straight on to its Complete state.
    if (!replay || replay->TotalFrames <= 0) return;
    // Started on the HUD, so the fade belongs to that object and not to the race controller.
    if (RaceUI* ui = RaceUI::instance) ui->StartRoutine(ui->ScreenFadeOut(0.5f));
    // Set directly: the finish routine tells the HUD of the Complete state that follows.
    _raceState = RaceState::Replay;
    replay->replayState = ReplayState::Playing;
    if (CameraManager* cameras = CameraManager::instance) cameras->ActivateCinematicCamera();
    // Takes live control off the recorded vehicles, so it does not work against the playback.
    for (const ReplayManager::Racer& recorded : replay->racers)
        if (recorded.racer) DisableRacerInput(recorded.racer->gameObject());
}

// Writes minutes, seconds and hundredths, cutting off and not rounding: 83.456 gives 1, 23 and
// 8345 % 100 = 45, so "01:23:45".
std::string RaceManager::FormatTime(float seconds) {
    // Beyond what a clock can show (and what the conversions below can hold).
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e15f) return "--:--:--";
    // A time below zero (a count-down run past its end) is its distance from zero with a minus in
    // front, not three negative fields.
    if (seconds < 0) {
        std::string magnitude = FormatTime(-seconds);
        // A tiny negative value such as -0.004 shows as plain zeros, without a minus; -5.25
        // becomes "-00:05:25".
        return magnitude == "00:00:00" ? magnitude : "-" + magnitude;
    }
    long long minutes = static_cast<long long>(std::floor(seconds / 60));
    long long wholeSeconds = static_cast<long long>(seconds) % 60;
    long long hundredths = static_cast<long long>(seconds * 100) % 100;
    // Every racer's clocks are written out every frame: the common case without the general formatter.
    if (minutes < 100) {
        // Each field is below 100 here, so two digits hold it and the text is exactly eight
        // characters, with no terminator.
        const char text[8] = {
            static_cast<char>('0' + minutes / 10),      static_cast<char>('0' + minutes % 10),      ':',
            static_cast<char>('0' + wholeSeconds / 10), static_cast<char>('0' + wholeSeconds % 10), ':',
            static_cast<char>('0' + hundredths / 10),   static_cast<char>('0' + hundredths % 10)};
        return std::string(text, sizeof text);
    }
    // From 100 minutes on the first field grows: 6000 seconds give "100:00:00".
    return TextFormat::Format("{0:00}:{1:00}:{2:00}", minutes, wholeSeconds, hundredths);
}

// Builds the part of a best-time key that names the track: the scene's name alone, or with the
// track object's name added when the scene holds several race controllers. Renaming either one
// changes the suffix.
std::string RaceManager::BestTimeKeySuffix() {
    std::string suffix = SceneManager::GetActiveScene().name();
    RaceManager* race = instance;
    if (!race) return suffix;
    // Inactive controllers are counted too, so the suffix does not depend on which track is
    // switched on.
    int tracks = 0;
    for (RaceManager* other : Object::FindObjectsOfType<RaceManager>(true))
        if (other->gameObject()->sceneHandle() == race->gameObject()->sceneHandle()) ++tracks;
    if (tracks <= 1) return suffix;
    // The track is the race controller's own object, or the track root it sits in
    // below a grouping object such as "Tracks", never the grouping object itself.
    Transform* track = race->transform();
    while (track->parent() && track->parent()->parent()) track = track->parent();
    // For a controller at Tracks/Oval/Race the climb stops at Oval, whose parent has no parent
    // itself. Directly below a root object, the controller's own name is used.
    return suffix + "_" + track->gameObject()->name;
}
