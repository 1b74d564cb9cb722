/*
 * Tracks one racer through the race: its route nodes, checkpoints, laps, clocks and outcome. Start
 * reads the route and the checkpoints that matter for the race type, then Update advances the
 * nodes, runs the clocks and watches for a racer that is turned round or overturned. Trigger
 * volumes drive the rest: the finish line leads to NewLap once the route has been covered, and
 * NewLap leads to the best-time check, the ghost and FinishRace. The finishedRace and knockedOut
 * flags stop the clocks and block further laps and checkpoints.
 */
#include "race/Statistics.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Color.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "replay/GhostVehicle.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"
#include "vehicles/VehicleMath.h"

PITLANE_DEFINE_TYPE(Statistics)

void Statistics::Reflect(TypeBuilder<Statistics>& type) {
    type.Field("racerDetails", &Statistics::racerDetails)
        .Field("rank", &Statistics::rank)
        .Field("lap", &Statistics::lap)
        .Field("checkpoint", &Statistics::checkpoint)
        .Field("currentLapTime", &Statistics::currentLapTime)
        .Field("prevLapTime", &Statistics::prevLapTime)
        .Field("totalRaceTime", &Statistics::totalRaceTime)
        .Field("bestLapTime", &Statistics::bestLapTime)
        .Field("lapTimeCounter", &Statistics::lapTimeCounter)
        .Field("totalTimeCounter", &Statistics::totalTimeCounter)
        .Field("prevLapCounter", &Statistics::prevLapCounter)
        .Field("bestLapCounter", &Statistics::bestLapCounter)
        .Field("registerDistance", &Statistics::registerDistance)
        .Field("reviveTimer", &Statistics::reviveTimer)
        .Field("wrongwayTimer", &Statistics::wrongwayTimer)
        .Field("lastPassedNode", &Statistics::lastPassedNode)
        .Field("target", &Statistics::target)
        .Field("currentNodeNumber", &Statistics::currentNodeNumber)
        .Field("path", &Statistics::path)
        .Field("passednodes", &Statistics::passednodes)
        .Field("checkpoints", &Statistics::checkpoints)
        .Field("passedcheckpoints", &Statistics::passedcheckpoints)
        .Field("finishedRace", &Statistics::finishedRace)
        .Field("knockedOut", &Statistics::knockedOut)
        .Field("goingWrongway", &Statistics::goingWrongway)
        .Field("passedAllNodes", &Statistics::passedAllNodes)
        .Field("infiniteLaps", &Statistics::infiniteLaps)
        .Field("speedRecord", &Statistics::speedRecord)
        .Method("FinishRace", &Statistics::FinishRace)
        .Method("NewLap", &Statistics::NewLap)
        .Method("AIMode", &Statistics::AIMode)
        .Method("PlayerMode", &Statistics::PlayerMode);
}

// The route and checkpoints are read once, here, so the race manager must already have its
// containers and race type. Without a manager the component switches itself off.
void Statistics::Start() {
    if (!RaceManager::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath() {
    path.clear();
    for (Transform* node : RaceManager::ChildNodes(RaceManager::instance->pathContainer)) path.push_back(node);
    passednodes.assign(path.size(), false);
    // The first node serves as the respawn place until a node has been passed.
    lastPassedNode = path.empty() ? nullptr : path.front().get();
}

// The list stays empty in race types other than speed trap and checkpoints, and OnTriggerEnter
// ignores a checkpoint that is not in it.
void Statistics::FindCheckpoints() {
    checkpoints.clear();
    RaceManager* race = RaceManager::instance;
    if (Transform* container = race->checkpointContainer) {
        for (Checkpoint* found : container->gameObject()->GetComponentsInChildren<Checkpoint>()) {
            bool speedTraps =
                race->_raceType == RaceType::SpeedTrap && found->checkpointType == CheckpointType::Speedtrap;
            bool timeChecks =
                race->_raceType == RaceType::Checkpoints && found->checkpointType == CheckpointType::TimeCheckpoint;
            if (speedTraps || timeChecks) checkpoints.push_back(found->transform());
        }
    }
    passedcheckpoints.assign(checkpoints.size(), false);
}

// A limited race starts its lap clock at the time allowed, which a count-down timer then uses up.
// In the other race types the counter is left as it is.
void Statistics::Initialize() {
    RaceManager* race = RaceManager::instance;
    lap = 1;
    if (race->_raceType == RaceType::Checkpoints)
        lapTimeCounter = race->initialCheckpointTime;
    else if (race->_raceType == RaceType::Elimination)
        lapTimeCounter = race->eliminationTime;
    else if (race->_raceType == RaceType::Drift && race->timeLimit)
        lapTimeCounter = race->driftTimeLimit;
    infiniteLaps = race->_raceType == RaceType::TimeTrial;
}

void Statistics::Update() {
    if (!RaceManager::instance) return;
    GetPath();
    CalculateRaceTimes();
    CheckForWrongway();
    CheckForRespawn();
}

// Nodes are taken strictly in order, at most one per frame, so reaching a later node early marks
// nothing.
void Statistics::GetPath() {
    if (path.empty() || !target) return;
    const int count = static_cast<int>(path.size());
    int n = std::clamp(currentNodeNumber, 0, count - 1);
    if (Transform* node = path[n]) {
        // The distance is measured in the target's local space, so the target's scale affects it.
        if (target->InverseTransformPoint(node->position()).magnitude() <= registerDistance) {
            passednodes[n] = true;
            currentNodeNumber = n + 1;
            // This is the node before the one just reached, wrapping at the start: reaching node 0
            // of 10 stores node 9. A respawn therefore puts the racer slightly back, not ahead.
            lastPassedNode = path[n == 0 ? count - 1 : n - 1].get();
        }
    }
    // Because nodes are marked in order, the last one being marked stands for the whole route.
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= count) currentNodeNumber = 0;
}

// Both clocks run only between the race start and the racer's finish or knockout, but the texts
// are rebuilt each frame, so they are filled before the start too.
void Statistics::CalculateRaceTimes() {
    RaceManager* race = RaceManager::instance;
    if (race->raceStarted && !knockedOut && !finishedRace) {
        if (race->timerType == TimerType::CountUp) {
            lapTimeCounter += Time::deltaTime;
        } else {
            lapTimeCounter -= Time::deltaTime;
            if (lapTimeCounter <= 0) {
                if (race->_raceType == RaceType::Checkpoints) {
                    // Raised before the call, so the guard above stops the clock from the next
                    // frame on and the knockout is not requested again.
                    knockedOut = true;
                    race->KnockoutRacer(this);
                } else if (race->_raceType == RaceType::Drift && !knockedOut && !finishedRace) {
                    FinishRace();
                }
            }
        }
        totalTimeCounter += Time::deltaTime;
    }
    currentLapTime = RaceManager::FormatTime(lapTimeCounter);
    totalRaceTime = RaceManager::FormatTime(totalTimeCounter);
}

void Statistics::CheckForWrongway() {
    if (!target) return;
    // Read before the timer is updated, so the flag follows the previous frames' total: it rises
    // after a full second of facing back and drops one frame after the racer turns round.
    goingWrongway = wrongwayTimer >= 1;
    Rigidbody* body = GetComponent<Rigidbody>();
    float speed = body ? body->velocity().magnitude() : 0.0f;
    // The headings only matter at speed.
    bool facingBack = false;
    // Below speed 5 the racer counts as facing forward, which also resets the timer, so a slow
    // turn or a short reverse raises no warning.
    if (speed >= 5) facingBack = FacingBack(target->rotation(), transform()->rotation());
    if (facingBack)
        wrongwayTimer += Time::deltaTime;
    else
        wrongwayTimer = 0;
}

void Statistics::CheckForRespawn() {
    if (finishedRace && knockedOut) return;
    RaceManager* race = RaceManager::instance;
    float roll = transform()->localRotation().eulerAngleZ();
    // Euler angles run from 0 to 360, so a roll of 90 degrees to the other side reads 270 and
    // still counts, while a lean of 30 reads 30 or 330 and does not.
    bool upsideDown = roll > 80 && roll < 280;
    if (upsideDown || (race->forceWrongwayRespawn && goingWrongway)) {
        reviveTimer += Time::deltaTime;
        // The five seconds must be unbroken, since a single frame upright and the right way clears
        // the timer. A forced wrong-way respawn adds the second that goingWrongway takes to rise,
        // so it comes after about six.
        if (reviveTimer >= 5) {
            race->RespawnRacer(transform(), lastPassedNode, 3);
            reviveTimer = 0;
        }
    } else {
        reviveTimer = 0;
    }
}

void Statistics::OnTriggerEnter(Collider* other) {
    if (!other || !RaceManager::instance) return;
    GameObject* volume = other->gameObject();
    // The lap needs the whole route first, so crossing the line backwards or at the start counts
    // nothing. It is handled before the checkpoint part, so a volume that is both counts its
    // checkpoint towards the new lap.
    if ((volume->CompareTag("FinishLine") || volume->CompareTag("Finish")) && passedAllNodes) NewLap();
    if (Checkpoint* found = volume->GetComponent<Checkpoint>()) {
        auto at = std::find(checkpoints.begin(), checkpoints.end(), volume->transform());
        if (at == checkpoints.end()) return;
        size_t index = static_cast<size_t>(at - checkpoints.begin());
        // Each checkpoint pays once per lap; NewLap clears the marks.
        if (passedcheckpoints[index]) return;
        passedcheckpoints[index] = true;
        RegisterCheckpoint(found->checkpointType, found->timeToAdd);
    }
}

void Statistics::NewLap() {
    RaceManager* race = RaceManager::instance;
    if (finishedRace || knockedOut || !race) return;
    prevLapTime = currentLapTime;
    // Stored before CheckForBestTime, which compares it with the best lap, and before the counter
    // is set back to zero below.
    prevLapCounter = lapTimeCounter;
    CheckForBestTime();
    std::fill(passednodes.begin(), passednodes.end(), false);
    std::fill(passedcheckpoints.begin(), passedcheckpoints.end(), false);
    // Cleared with the nodes so a second collider crossing the line in the
    // same step cannot count the lap again.
    passedAllNodes = false;
    lap += 1;
    if (!infiniteLaps) {
        // The lap number has already moved on: with 3 laps, the second crossing makes it 3 and
        // announces the final lap, and the third makes it 4 and finishes the race.
        if (lap == race->totalLaps && race->showRaceInfoMessages && IsPlayer()) ShowInfo("Final Lap!", 2);
        if (lap > race->totalLaps && !knockedOut && !finishedRace) FinishRace();
    }
    // A count-down clock carries over from lap to lap, because it holds the time left for the
    // race.
    if (race->timerType != TimerType::CountDown) lapTimeCounter = 0;
    // The rule fires when the last racer but one crosses: with 4 still racing, that is rank 3, and
    // the racer in last place is knocked out.
    if (race->_raceType == RaceType::LapKnockout && RankManager::instance &&
        rank + 1 == RankManager::instance->currentRacers)
        race->KnockoutRacer(race->GetLastPlace());
}

void Statistics::CheckForBestTime() {
    RaceManager* race = RaceManager::instance;
    // Zero means no lap has been timed yet. After that, with a best of 62.5 a lap of 60.1 replaces
    // it, while a lap of 65 leaves it and keeps the cached ghost.
    if (bestLapCounter == 0) {
        bestLapCounter = lapTimeCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(true, false);
    } else if (prevLapCounter < bestLapCounter) {
        bestLapCounter = prevLapCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(false, true);
    } else if (prevLapCounter > bestLapCounter) {
        GhostVehicleLogic(false, false);
    }

    // A count-down timer holds time left, not a lap time: it must not become
    // the track's best lap.
    if (!IsPlayer() || race->timerType == TimerType::CountDown) return;
    const std::string textKey = BestTimeKey();
    const std::string floatKey = BestTimeFloatKey();
    // A stored best that is not a time (NaN, negative: a damaged or hand-edited store) counts as none.
    float stored = PlayerPrefs::GetFloat(floatKey, -1);
    bool hasBest = PlayerPrefs::HasKey(floatKey) && std::isfinite(stored) && stored >= 0;
    if (!hasBest || stored > lapTimeCounter) {
        // Text and number in one transaction, so they never disagree.
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString(textKey, RaceManager::FormatTime(lapTimeCounter));
        PlayerPrefs::SetFloat(floatKey, hasBest ? lapTimeCounter : std::fabs(lapTimeCounter));
        batch.Commit();
        if (race->showRaceInfoMessages) ShowInfo("New best time!", 2);
    }
}

// Yaws of 10 and 190 differ by 180 and face back. Yaws of 350 and 10 differ by 340 through the
// wrap, though they are only 20 degrees apart, and fall outside the window.
bool Statistics::FacingBackByAngles(const Quaternion& heading, const Quaternion& own) {
    const float angle = std::fabs(heading.eulerAngleY() - own.eulerAngleY());
    return angle >= 120 && angle <= 230;
}

// The shortcut may only answer false; the rest is left to FacingBackByAngles. The -0.4 limit
// depends on that method's window, so widening the window means checking the limit again.
bool Statistics::FacingBack(const Quaternion& heading, const Quaternion& own) {
    // Both yaws are the directions of the forward axes seen from above. Less than ~114 degrees between
    // those (the cosine above -0.4) and the yaws' difference is below 120 or above 246 whichever way
    // it wraps, far more margin than their rounding: no angle need be worked out, and a racer mostly
    // heads the route's way. Near-vertical forwards (where the yaw is read otherwise), zero or broken
    // rotations go the plain way.
    auto flatForward = [](const Quaternion& q, double& x, double& z) {
        const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
        // Written as a negated test so that NaN is turned away along with zero.
        if (!(n > 0)) return false;
        // Dividing by the squared length gives the right direction even when the rotation is not
        // normalised.
        x = 2 * (double(q.x) * q.z + double(q.w) * q.y) / n;
        z = 1 - 2 * (double(q.x) * q.x + double(q.y) * q.y) / n;
        return x * x + z * z >= 1e-4;
    };
    double hx = 0, hz = 0, ox = 0, oz = 0;
    if (flatForward(heading, hx, hz) && flatForward(own, ox, oz)) {
        const double dot = hx * ox + hz * oz;
        // The cosine is compared without a division by scaling the limit with both lengths. At
        // right angles the dot product is 0 and the answer is false; for opposite headings it is
        // negative enough to go on to the angles.
        if (dot > -0.4 * std::sqrt((hx * hx + hz * hz) * (ox * ox + oz * oz))) return false;
    }
    return FacingBackByAngles(heading, own);
}

// Searches from the part itself up to the root and takes the nearest match, so a collider deep
// inside a vehicle finds its racer. Null comes back for a null part or when no parent has
// statistics.
Statistics* Statistics::OwnerOf(Transform* part) {
    for (Transform* t = part; t; t = t->parent())
        if (Statistics* stats = t->GetComponent<Statistics>()) return stats;
    return nullptr;
}

std::string Statistics::BestTimeKey() { return "BestTime" + RaceManager::BestTimeKeySuffix(); }

// Shares its suffix with BestTimeKey, so the text and the number of one track stay paired.
std::string Statistics::BestTimeFloatKey() { return "BestTimeFloat" + RaceManager::BestTimeKeySuffix(); }

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    RaceManager* race = RaceManager::instance;
    GhostVehicle* ghost = GetComponent<GhostVehicle>();
    if (!race->enableGhostVehicle || !ghost) return;
    // The ghost always replays the best lap so far.
    if (firstLap || beatLastLap)
        ghost->CacheValues();
    else
        ghost->UseCachedValues();
    race->CreateGhostVehicle(gameObject());
    // Cleared last, once the finished lap has been cached or dropped and the ghost created, so the
    // next lap starts its own recording.
    ghost->ClearValues();
}

// Time and speed count for each racer, while the sound and the message are for the player alone,
// which is why both branches return early after the bookkeeping.
void Statistics::RegisterCheckpoint(CheckpointType type, float timeToAdd) {
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance;
    SoundManager* sound = SoundManager::instance;
    if (type == CheckpointType::TimeCheckpoint) {
        checkpoint += 1;
        lapTimeCounter += timeToAdd;
        if (!IsPlayer()) return;
        if (sound) sound->PlayDefaultSound(sound->defaultSounds.checkpointSound);
        if (race->showRaceInfoMessages) ShowInfo("+ " + RaceManager::FormatTime(timeToAdd), 1);
    } else if (type == CheckpointType::Speedtrap && race->_raceType == RaceType::SpeedTrap) {
        float speed = 0;
        int unit = 0;  // the speed is in its controller's unit, and labelled so
        if (auto* car = GetComponent<Car_Controller>()) {
            speed = car->currentSpeed;
            unit = static_cast<int>(car->_speedUnit);
        }
        if (auto* bike = GetComponent<Motorbike_Controller>()) {
            speed = bike->currentSpeed;
            unit = static_cast<int>(bike->_speedUnit);
        }
        // A running sum that NewLap does not reset, so traps add up over the whole race: 120 and
        // then 95 give 215. Ranker orders speed-trap races by it.
        speedRecord += speed;
        if (!IsPlayer()) return;
        if (sound) sound->PlayDefaultSound(sound->defaultSounds.speedTrapSound);
        if (race->showRaceInfoMessages)
            ShowInfo("+ " + TextFormat::Float(speed) + " " + VehicleMath::SpeedUnitLabel(unit), 1);
    }
}

void Statistics::FinishRace() {
    if (finishedRace) return;
    // Set before anything else, so a second call returns at once and the clocks stop.
    finishedRace = true;
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (IsPlayer()) race->EndRace(rank);
    // For an AI racer AIMode changes nothing, as it has no PlayerControl, and it simply drives on.
    if (race->continueAfterFinish)
        AIMode();
    else
        race->DisableRacerInput(gameObject());
}

void Statistics::AIMode() {
    PlayerControl* player = GetComponent<PlayerControl>();
    if (!player) return;
    // The player's control goes off before the AI's comes on, so the two do not steer together. It
    // is disabled, not removed, so PlayerMode can bring it back.
    player->SetEnabled(false);
    OpponentControl* ai = GetComponent<OpponentControl>();
    if (!ai) ai = gameObject()->AddComponent<OpponentControl>();
    ai->SetEnabled(true);
}

// The reverse of AIMode; a racer without an OpponentControl is left untouched.
void Statistics::PlayerMode() {
    OpponentControl* ai = GetComponent<OpponentControl>();
    if (!ai) return;
    ai->SetEnabled(false);
    PlayerControl* player = GetComponent<PlayerControl>();
    if (!player) player = gameObject()->AddComponent<PlayerControl>();
    player->SetEnabled(true);
}

void Statistics::ShowInfo(const std::string& text, float seconds) {
    // The routine is started on the UI object, not on this racer, and without a UI the message is
    // dropped.
    if (RaceUI* ui = RaceUI::instance) ui->StartRoutine(ui->RaceInfo(text, seconds, Color::white));
}
