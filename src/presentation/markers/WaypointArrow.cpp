/*
 * Turns the waypoint arrow toward the racer's current route node while a race is running. Start
 * finds the statistics on this object and the arrow by its name in the scene; if either is absent,
 * Update does nothing. Update hides the arrow when there is nothing valid to point at, and
 * otherwise eases it round a little each frame.
 */
#include "presentation/markers/WaypointArrow.h"

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

PITLANE_DEFINE_TYPE(WaypointArrow)

void WaypointArrow::Reflect(TypeBuilder<WaypointArrow>& type) {
    type.DrawingOnly(Behaviour::kUpdate);
    type.Field("stats", &WaypointArrow::stats)
        .Field("waypointArrow", &WaypointArrow::waypointArrow)
        .Field("rotateSpeed", &WaypointArrow::rotateSpeed)
        .Field("show", &WaypointArrow::show);
}

void WaypointArrow::Start() {
    stats = GetComponent<Statistics>();
    if (GameObject* arrow = GameObject::Find("WaypointArrow")) waypointArrow = arrow->transform();
}

void WaypointArrow::Update() {
    if (!RenderSystem::enabled || !waypointArrow || !stats || stats->path.empty()) return;
    RaceManager* race = RaceManager::instance;
    bool running = race && race->raceStarted && !race->raceCompleted;
    GameObject* arrow = waypointArrow->gameObject();
    int node = stats->currentNodeNumber;
    // The order matters: the index is checked against both ends of the path before path[node] is
    // read.
    if (!show || !running || node < 0 || node >= static_cast<int>(stats->path.size()) || !stats->path[node]) {
        arrow->SetActive(false);
        return;
    }
    arrow->SetActive(true);
    Vector3 toward = stats->path[node]->position() - waypointArrow->position();
    // With the arrow practically on the node (within a millimetre) there is no direction to look
    // along, so it keeps its last rotation.
    if (toward.sqrMagnitude() < 1e-6f) return;
    Quaternion wanted = Quaternion::LookRotation(toward);
    // Each frame covers a share of the turn that remains, so the arrow slows as it lines up: at
    // 0.02 s and rotateSpeed 2 the share is 0.04. The clamp stops a long frame from overshooting.
    Quaternion turned =
        Quaternion::Lerp(waypointArrow->rotation(), wanted, Mathf::Clamp01(Time::deltaTime * rotateSpeed));
    // Only the yaw is kept, so the arrow stays level even when the node lies higher or lower.
    waypointArrow->SetRotation(Quaternion::Euler(0, turned.eulerAngles().y, 0));
}
