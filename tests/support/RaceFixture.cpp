/*
 * Builds whole races from code and drives them without real vehicle physics. The RaceTest helpers
 * create a route, grid, gates, player and opponent templates, and MakeRaceManager comes last
 * because it wakes the race on what is already there. TestDriver then carries each racer along the
 * route at a set speed once the race has started. RecordingRaceUI and RecordingGhost note what the
 * race asks of them, so tests can check it afterwards. The grid and gate helpers read `circuit`,
 * so a route must be made first.
 */
#include "support/RaceFixture.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "race/CheckpointContainer.h"
#include "race/PlayerData.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/SpawnpointContainer.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "shell/GameData.h"
#include "shell/GameManager.h"
#include "shell/PersistentDataManager.h"
#include "vehicles/InputManager.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

// --- TestDriver ---------------------------------------------------------------------

PITLANE_DEFINE_TYPE(TestDriver)

void TestDriver::Reflect(TypeBuilder<TestDriver>& type) {
    type.Field("speed", &TestDriver::speed).Field("drive", &TestDriver::drive);
}

void TestDriver::Awake() {
    if (auto* body = GetComponent<Rigidbody>()) {
        // Kinematic and without gravity, the body goes only where FixedUpdate puts it.
        body->SetIsKinematic(true);
        body->useGravity = false;
    }
}

namespace {

// For a heading along +z this gives +x, so positive lanes lie to the right of the route.
Vector3 RightOf(const Vector3& direction) { return Vector3::Cross(Vector3::up, direction).normalized(); }

}  // namespace

void TestDriver::FixedUpdate() {
    RaceManager* race = RaceManager::instance;
    WaypointCircuit* route = Object::FindObjectOfType<WaypointCircuit>();
    // The racer stands still until the race has started and a route exists; clearing `drive` stops
    // it at any time.
    if (!race || !race->raceStarted || !drive || !route || !route->HasRoute()) return;
    if (!onRoute) {
        // Pick up the route where the grid slot put the racer.
        Vector3 at = transform()->position();
        // Tries the whole lap in steps of 0.25 and keeps the nearest point. Of two equally near
        // points the earlier one wins, because only a smaller gap replaces the best.
        float best = 1e30f;
        float length = route->distances.back();
        for (float d = 0; d < length; d += 0.25f) {
            float gap = (route->GetRoutePosition(d) - at).sqrMagnitude();
            if (gap < best) {
                best = gap;
                distance = d;
            }
        }
        RoutePoint here = route->GetRoutePoint(distance);
        // The signed sideways offset from the route, kept from here on: a racer starting 3 to the
        // left stays 3 to the left through every bend.
        lane = Vector3::Dot(at - here.position, RightOf(here.direction));
        onRoute = true;
    }
    // Grows without being wrapped at the end of a lap. At speed 30, a step of 0.02 s adds 0.6.
    distance += speed * Time::deltaTime;
    RoutePoint point = route->GetRoutePoint(distance);
    Vector3 position = point.position + RightOf(point.direction) * lane;
    Quaternion rotation = Quaternion::LookRotation(point.direction);
    // A racer with a body is moved through physics; one built without physics has its transform
    // set directly.
    if (auto* body = GetComponent<Rigidbody>()) {
        body->MovePosition(position);
        body->MoveRotation(rotation);
    } else {
        transform()->SetPositionAndRotation(position, rotation);
    }
}

// --- RecordingRaceUI ----------------------------------------------------------------

PITLANE_DEFINE_TYPE(RecordingRaceUI)
void RecordingRaceUI::Reflect(TypeBuilder<RecordingRaceUI>&) {}

void RecordingRaceUI::UpdateUIPanels() {
    // Keeps each reported state with its time, repeats included; without a race manager nothing is
    // recorded.
    if (RaceManager* race = RaceManager::instance) panelStates.emplace_back(race->_raceState, Time::time);
}

void RecordingRaceUI::SetCountDownText(std::string value) { countdownTexts.emplace_back(value, Time::time); }

Routine RecordingRaceUI::RaceInfo(std::string info, float time, Color c) {
    // Stores the message with the time it came and ends without waiting out `time`, so no test has
    // to sit through its display.
    messages.push_back({info, time, c, static_cast<float>(Time::time)});
    co_return;
}

Routine RecordingRaceUI::ScreenFadeOut(float speed) {
    fades.push_back(speed);
    co_return;
}

bool RecordingRaceUI::HasMessage(const std::string& text) const { return CountMessages(text) > 0; }

// Counts exact matches only, and a message shown twice counts twice.
int RecordingRaceUI::CountMessages(const std::string& text) const {
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [&](const Message& m) { return m.text == text; }));
}

PITLANE_DEFINE_TYPE(RecordingGhost)
void RecordingGhost::Reflect(TypeBuilder<RecordingGhost>&) {}

void RecordingGhost::StartGhost() {
    calls.push_back("StartGhost");
    // Removed at once rather than at the end of the frame, so the ghost no longer counts among
    // Racers() and TestDriver stops moving it.
    if (auto* stats = GetComponent<Statistics>()) Object::DestroyImmediate(stats);
    if (auto* tracker = GetComponent<ProgressTracker>()) Object::DestroyImmediate(tracker);
    if (auto* driver = GetComponent<TestDriver>()) Object::DestroyImmediate(driver);
}

// --- RaceTest -----------------------------------------------------------------------

void RaceTest::SetUp() {
    EngineTest::SetUp();
    // These are static and would otherwise carry over from one test to the next.
    PlayerData::currency = 0;
    PlayerData::startingCurrency = 100000;
    RegisterType<TestDriver>();
    RegisterType<RecordingRaceUI>();
    RegisterType<RecordingGhost>();
    ui = GameObject::Create("HUD")->AddComponent<RecordingRaceUI>();
    // The player's input needs one in the scene, as in the game.
    GameObject::Create("InputManager")->AddComponent<InputManager>();
}

GameManager* RaceTest::MakeSession(int raceType, int laps, int aiCount, int difficulty) {
    // The session outlives scenes, as in the game.
    GameManager* session = GameManager::Instance;
    // An existing session is reused and its settings overwritten, so a test can call this again
    // between races.
    if (!session) session = GameObject::Create("Session")->AddComponent<GameManager>();
    session->RType = raceType;
    session->Laps = laps;
    session->AICount = aiCount;
    session->Difficulty = difficulty;
    return session;
}

GameData* RaceTest::MakeProfile(int coins) {
    GameObject* object = GameObject::Create("Persistence");
    // Held inactive until the profile is filled and linked, so both components wake with their
    // data in place.
    object->SetActive(false);
    GameData* profile = object->AddComponent<GameData>();
    profile->Coins = coins;
    profile->CharacterCompleted = {true, false, false};
    object->AddComponent<PersistentDataManager>()->gameData = profile;
    object->SetActive(true);
    return profile;
}

WaypointCircuit* RaceTest::MakeRoute(const std::vector<Vector3>& nodes) {
    GameObject* path = GameObject::Create("Path");
    path->tag = "Path";
    // Filled before it wakes: the route's table is built on creation.
    path->SetActive(false);
    WaypointCircuit* route = path->AddComponent<WaypointCircuit>();
    for (size_t k = 0; k < nodes.size(); ++k) {
        GameObject* node = GameObject::Create("Node" + std::to_string(k));
        node->transform()->SetParent(path->transform(), false);
        // Set in world space, so the nodes land where the caller gave them; their order in the
        // list is the order of the route.
        node->transform()->SetPosition(nodes[k]);
        route->waypointList.items.push_back(node->transform());
    }
    path->SetActive(true);
    // Remembered for MakeGrid, MakeFinishLine and MakeCheckpoint, which place things by distance
    // along it.
    circuit = route;
    return route;
}

std::vector<Vector3> RaceTest::StadiumNodes() {
    constexpr float straight = 160, radius = 40;
    // Two straights of 160 and two half circles of radius 40: 320 + 251.3, about 571.3 in all.
    const float length = 2 * straight + 2 * Mathf::PI * radius;
    // Maps a distance along the outline to a point: up the side x = 0, round the bend at z = 160,
    // back down x = 80 and round the bend at z = 0. For s = 200, 40 remain after the straight, so
    // a = 1 and the point is about (18.4, 0, 193.7).
    auto at = [&](float s) {
        s = Mathf::Repeat(s, length);
        if (s < straight) return Vector3(0, 0, s);
        s -= straight;
        if (s < Mathf::PI * radius) {
            float a = s / radius;
            return Vector3(40 - radius * std::cos(a), 0, straight + radius * std::sin(a));
        }
        s -= Mathf::PI * radius;
        if (s < straight) return Vector3(80, 0, straight - s);
        s -= straight;
        float a = s / radius;
        return Vector3(40 + radius * std::cos(a), 0, -radius * std::sin(a));
    };
    std::vector<Vector3> nodes;
    // The first node is at s = 100, which is (0, 0, 100), so a lap begins on a straight, 60 before
    // the bend. The last node stops one spacing short of the first, so no point is doubled.
    for (int k = 0; k < kStadiumNodes; ++k) nodes.push_back(at(100 + k * length / kStadiumNodes));
    return nodes;
}

WaypointCircuit* RaceTest::MakeStadium() { return MakeRoute(StadiumNodes()); }

Transform* RaceTest::MakeGrid(int slots) {
    GameObject* grid = GameObject::Create("Grid");
    grid->tag = "spawnPoint";
    auto* container = grid->AddComponent<SpawnpointContainer>();
    for (int k = 0; k < slots; ++k) {
        // Each slot is placed kSlotSpacing before the previous one along the route, so the first
        // slot is the front of the grid.
        RoutePoint point = circuit->GetRoutePoint(kFirstSlot - k * kSlotSpacing);
        // Slots alternate sides: Slot1 is 3 to the left, Slot2 is 3 to the right. TestDriver later
        // picks this offset up as its lane.
        float lane = k % 2 == 0 ? -3.0f : 3.0f;
        GameObject* slot = GameObject::Create("Slot" + std::to_string(k + 1));
        slot->transform()->SetParent(grid->transform(), false);
        slot->transform()->SetPositionAndRotation(point.position + RightOf(point.direction) * lane,
                                                  Quaternion::LookRotation(point.direction));
        container->spawnpoints.push_back(slot->transform());
    }
    return grid->transform();
}

GameObject* RaceTest::MakeCheckpointContainer() {
    checkpointContainer = GameObject::Create("Checkpoints");
    checkpointContainer->tag = "CheckPoint";
    checkpointContainer->AddComponent<CheckpointContainer>();
    return checkpointContainer;
}

namespace {

GameObject* MakeGate(const std::string& name, WaypointCircuit* route, float distance) {
    RoutePoint point = route->GetRoutePoint(distance);
    GameObject* gate = GameObject::Create(name);
    gate->transform()->SetPositionAndRotation(point.position, Quaternion::LookRotation(point.direction));
    auto* box = gate->AddComponent<BoxCollider>();
    // A trigger reports racers without blocking them.
    box->SetIsTrigger(true);
    // 24 across the route, 6 high and 1 along it. It reaches 12 to either side, well past the grid
    // lanes at 3.
    box->SetSize(Vector3(24, 6, 1));
    return gate;
}

void AddRacerParts(GameObject* racer, const std::string& name, float speed, bool physics) {
    if (physics) {
        // The body must come before TestDriver, whose Awake looks for it to make it kinematic.
        racer->AddComponent<Rigidbody>();
        racer->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1.2f, 4));
    }
    auto* stats = racer->AddComponent<Statistics>();
    stats->racerDetails.racerName = name;
    // Racer() and Standings() identify racers by this name, not by the object's name.
    stats->racerDetails.vehicleName = name;
    racer->AddComponent<ProgressTracker>();
    racer->AddComponent<TestDriver>()->speed = speed;
}

}  // namespace

GameObject* RaceTest::MakeFinishLine(float distance) {
    GameObject* line = MakeGate("Finish Line", circuit, distance);
    line->tag = "FinishLine";
    return line;
}

GameObject* RaceTest::MakeCheckpoint(CheckpointType type, float distance, float timeToAdd) {
    if (!checkpointContainer) MakeCheckpointContainer();
    GameObject* gate =
        MakeGate(type == CheckpointType::Speedtrap ? "Speed Trap" : "Time Checkpoint", circuit, distance);
    // `true` keeps the world pose, so the gate stays on the route wherever the container is.
    gate->transform()->SetParent(checkpointContainer->transform(), true);
    auto* checkpoint = gate->AddComponent<Checkpoint>();
    checkpoint->checkpointType = type;
    checkpoint->timeToAdd = timeToAdd;
    return gate;
}

GameObject* RaceTest::MakePlayer(float speed, bool physics) {
    player = GameObject::Create("Player Car");
    player->tag = "Player";
    // The player's vehicle name is "Test Car", although the object is called "Player Car".
    AddRacerParts(player, "Test Car", speed, physics);
    player->AddComponent<PlayerControl>();
    return player;
}

GameObject* RaceTest::MakeTemplate(const Entrant& entrant, bool physics) {
    // Assembled in limbo and then moved to the templates scene, so the template itself is never
    // part of the active scene.
    GameObject* racer = World::Get().CreateObject(entrant.name, World::kLimbo);
    AddRacerParts(racer, entrant.name, entrant.speed, physics);
    // Custom: the driver keeps the template's own tuning unless the race sets a level.
    racer->AddComponent<OpponentControl>()->difficulty = AiDifficulty::Custom;
    World::Get().MoveToScene(racer, World::kTemplates);
    templates.push_back(racer);
    return racer;
}

RaceManager* RaceTest::MakeRaceManager(const std::function<void(RaceManager&)>& configure) {
    GameObject* object = GameObject::Create("Race");
    // Inactive until the opponents and the caller's settings are in, so the race wakes with its
    // final values. `configure` runs after the templates are added and can still change that list.
    object->SetActive(false);
    object->AddComponent<RankManager>();
    RaceManager* race = object->AddComponent<RaceManager>();
    for (GameObject* original : templates) race->opponentCars.push_back(original);
    if (configure) configure(*race);
    object->SetActive(true);
    return race;
}

RaceManager* RaceTest::MakeStadiumRace(float playerSpeed, const std::vector<Entrant>& opponents,
                                       const std::function<void(RaceManager&)>& configure, int slots) {
    // The route comes first because the grid and the finish line are placed on it, and the
    // templates come before the race manager, which takes over their list.
    MakeStadium();
    MakeGrid(slots);
    MakeFinishLine();
    if (!checkpointContainer) MakeCheckpointContainer();
    MakePlayer(playerSpeed);
    for (const Entrant& entrant : opponents) MakeTemplate(entrant);
    return MakeRaceManager(configure);
}

void RaceTest::ClearScene() {
    World::Get().DestroyScene(World::Get().activeScene());
    // Templates live outside the active scene, so they have to be destroyed one by one.
    for (GameObject* original : templates) Object::DestroyImmediate(original);
    templates.clear();
    circuit = nullptr;
    player = nullptr;
    // The pointers are cleared because their objects are gone; MakeStadiumRace also relies on this
    // null to build a new container.
    checkpointContainer = nullptr;
    ui = GameObject::Create("HUD")->AddComponent<RecordingRaceUI>();
    // The player's input needs one in the scene, as in the game.
    GameObject::Create("InputManager")->AddComponent<InputManager>();
}

// The limit is counted in frames, so it also ends while the time scale is 0. The condition is
// tested before each frame and once more after the last, so success on the final frame still
// counts.
bool RaceTest::RunUntil(const std::function<bool()>& done, float limit) {
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < static_cast<int>(limit / dt); ++frame) {
        if (done()) return true;
        Step(1, dt);
    }
    return done();
}

void RaceTest::RunToStart() {
    // A failed ASSERT leaves only this helper; the calling test carries on unless it checks for
    // the failure.
    ASSERT_TRUE(RunUntil([] { return RaceManager::instance && RaceManager::instance->raceStarted; }, 20));
}

std::vector<Statistics*> RaceTest::Racers() const { return Object::FindObjectsOfType<Statistics>(); }

Statistics* RaceTest::Racer(const std::string& name) const {
    // Returns the first match when several racers share a name, and null when there is none.
    for (Statistics* racer : Racers())
        if (racer->racerDetails.vehicleName == name) return racer;
    return nullptr;
}

Statistics* RaceTest::PlayerStats() const { return player ? player->GetComponent<Statistics>() : nullptr; }

std::vector<std::string> RaceTest::Standings() const {
    std::vector<std::string> names;
    if (!RankManager::instance) return names;
    for (const Ranker& record : RankManager::instance->racerRanks) {
        Statistics* stats = record.racer ? record.racer->GetComponent<Statistics>() : nullptr;
        // A record without a racer or its Statistics adds an empty name, so each position in the
        // result still matches its place in the ranking.
        names.push_back(stats ? stats->racerDetails.vehicleName : "");
    }
    return names;
}

RaceManager* MakeDormantRace() {
    GameObject* holder = GameObject::Create("Race");
    // The object is never activated here, so the component doesn't wake and the instance has to be
    // set by hand.
    holder->SetActive(false);
    auto* race = holder->AddComponent<RaceManager>();
    RaceManager::instance = race;
    return race;
}

RaceManager* MakeStartedRace() {
    GameObject* holder = GameObject::Create("Race");
    holder->SetActive(false);
    auto* race = holder->AddComponent<RaceManager>();
    // Disabled before the object is activated, so the race wakes but doesn't run its own updates.
    race->SetEnabled(false);
    holder->SetActive(true);
    // Set after activation, so nothing done on waking can overwrite it.
    race->raceStarted = true;
    return race;
}
