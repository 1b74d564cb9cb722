/*
 * Draws the "ai" and "route" debug views as lines in the world. Install decides once whether the
 * drawing object is needed at all; from then on LateUpdate runs each frame, handles the F3 switch
 * and calls the two line builders whose views are on. The set of views in force is held by
 * DebugLines, while switchedOff_ keeps what F3 took away so that the next press can bring it back.
 */
#include "presentation/debug/DebugViews.h"

#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/DebugLines.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/Brakezone.h"
#include "race/WaypointCircuit.h"
#include "vehicles/OpponentControl.h"

PITLANE_DEFINE_TYPE(DebugViews)
void DebugViews::Reflect(TypeBuilder<DebugViews>&) {}

namespace {

const Color kSensorClear(0.2f, 0.9f, 0.3f, 1);
const Color kSensorSeen(1, 0.2f, 0.2f, 1);
const Color kTarget(1, 0.3f, 1, 1);
const Color kSteerPoint(0.3f, 0.8f, 1, 1);
const Color kRoute(1, 0.85f, 0.1f, 1);
const Color kBrakeZone(1, 0.45f, 0, 1);

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

}  // namespace

void DebugViews::Install() {
    // With no view on, a debug build still goes ahead, since the object has to exist to hear F3.
    if (!RenderSystem::drawsPixels() || (DebugLines::views().empty() && !kDebugBuild)) return;
    GameObject* object = GameObject::Create("Debug Views");
    object->AddComponent<DebugViews>();
    DontDestroyOnLoad(object);
}

void DebugViews::LateUpdate() {
    if (kDebugBuild && Input::GetKeyDown(KeyCode::F3)) {
        if (DebugLines::views().empty()) {
            DebugLines::SetViews(switchedOff_.empty() ? kAllViews : switchedOff_);
        } else {
            // With "ai,route" on, the press stores "ai,route" and clears the views; the next press
            // finds none on and restores those two, or kAllViews if nothing was stored.
            switchedOff_.clear();
            for (const std::string& view : DebugLines::views())
                switchedOff_ += (switchedOff_.empty() ? "" : ",") + view;
            DebugLines::SetViews("");
        }
    }
    // Tested after the key, so a switch shows in the same frame.
    if (DebugLines::IsOn("ai")) AddAiLines();
    if (DebugLines::IsOn("route")) AddRouteLines();
}

void DebugViews::AddAiLines() const {
    for (OpponentControl* driver : FindObjectsOfType<OpponentControl>()) {
        if (!driver->isActiveAndEnabled()) continue;  // the player's car carries one, switched off
        for (const RayQuery& ray : driver->sensors) {
            if (ray.direction.sqrMagnitude() < 1e-6f) continue;  // not cast since the view came on
            // The direction need not be of unit length: it is normalised first, so a distance of
            // 10 ends 10 units from the origin.
            const Vector3 end = ray.origin + ray.direction.normalized() * ray.result.distance;
            DebugLines::Add(ray.origin, ray.hit ? end : ray.origin + ray.direction.normalized() * ray.maxDistance,
                            ray.hit ? kSensorSeen : kSensorClear);
            if (ray.hit) DebugLines::AddCross(end, 0.3f, kSensorSeen);
        }
        const Vector3 from = driver->transform()->position() + Vector3(0, 1, 0);
        if (driver->target) {
            DebugLines::AddCross(driver->target->position(), 1.0f, kTarget);
            DebugLines::Add(from, driver->target->position(), kTarget);
        }
        DebugLines::AddCross(driver->offsetTargetPos, 0.6f, kSteerPoint);
        DebugLines::Add(from, driver->offsetTargetPos, kSteerPoint);
    }
}

void DebugViews::AddRouteLines() const {
    const Vector3 raised(0, 0.5f, 0);
    for (WaypointCircuit* circuit : FindObjectsOfType<WaypointCircuit>()) {
        for (const Ref<Transform>& node : circuit->Waypoints()) {
            if (!node) continue;
            const Vector3 at = node->position();
            DebugLines::Add(at, at + Vector3(0, 2.5f, 0), kRoute);
        }
        // Starting at 1 pairs each point with the one before it, so a list of none or one draws
        // nothing.
        for (size_t i = 1; i < circuit->points.size(); ++i)
            DebugLines::Add(circuit->points[i - 1] + raised, circuit->points[i] + raised, kRoute);
    }
    for (Brakezone* zone : FindObjectsOfType<Brakezone>()) {
        const BoxCollider* box = zone->GetComponent<BoxCollider>();
        if (!box) continue;
        const Transform* where = zone->transform();
        const Vector3 scale = where->lossyScale();
        // The collider's centre and size are local: a size of 2 under a world scale of 3 is drawn
        // 6 wide.
        DebugLines::AddBox(where->TransformPoint(box->center()), where->rotation(), Vector3::Scale(box->size(), scale),
                           kBrakeZone);
    }
}
