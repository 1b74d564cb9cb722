/*
 * Turns a ring of waypoint nodes into a smooth closed curve that gives a position or a direction
 * for a distance along it. CachePositionsAndDistances builds two parallel tables and has to run
 * before a query; GetRoutePosition finds the segment in them and blends four neighbouring nodes.
 * Moving a node has no effect until the tables are built again.
 */
#include "race/WaypointCircuit.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/Mathf.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(WaypointCircuit)

void WaypointCircuit::WaypointList::Reflect(TypeBuilder<WaypointList>& type) {
    type.Field("circuit", &WaypointList::circuit).Field("items", &WaypointList::items);
}

void WaypointCircuit::Reflect(TypeBuilder<WaypointCircuit>& type) {
    type.Field("waypointList", &WaypointCircuit::waypointList)
        .Field("showPath", &WaypointCircuit::showPath)
        .Field("pathSmoothness", &WaypointCircuit::pathSmoothness)
        .Field("pathColor", &WaypointCircuit::pathColor)
        .ExecutionOrder(-200);
}

void WaypointCircuit::Awake() {
    if (Waypoints().size() > 1) CachePositionsAndDistances();
    numPoints = static_cast<int>(Waypoints().size());
}

void WaypointCircuit::CachePositionsAndDistances() {
    const auto& nodes = Waypoints();
    size_t n = nodes.size();
    numPoints = static_cast<int>(n);
    // The extra entry closes the ring: it repeats node 0 with the full lap as its distance. Four
    // nodes on a square of side 10 give 0, 10, 20, 30, 40.
    points.assign(n + 1, Vector3::zero);
    distances.assign(n + 1, 0.0f);
    if (n == 0) return;
    float accumulated = 0;
    for (size_t k = 0; k <= n; ++k) {
        Transform* a = nodes[k % n];
        Transform* b = nodes[(k + 1) % n];
        // A missing node leaves zeros in its own entry and the one before it, and the two segments
        // around it add no length.
        if (!a || !b) continue;
        points[k] = a->position();
        distances[k] = accumulated;
        accumulated += (a->position() - b->position()).magnitude();
    }
    distancesAscend_ = true;
    for (size_t k = 1; k <= n; ++k)
        if (!(distances[k] >= distances[k - 1])) distancesAscend_ = false;
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    if (!HasRoute()) return Vector3::zero;
    if (Length == 0) Length = distances.back();
    if (Length <= 0) return points[0];
    const int n = numPoints;
    dist = Mathf::Repeat(dist, Length);

    // The first node whose distance reaches dist (n when none does, as for a NaN dist).
    int point = n;
    // On the square, 25 gives entry 3. NaN is kept out of the search, which would answer 0 where
    // the walk answers n.
    if (distancesAscend_ && dist == dist) {
        auto found = std::lower_bound(distances.begin(), distances.begin() + n + 1, dist);
        point = std::min(static_cast<int>(found - distances.begin()), n);
    } else {
        for (int k = 0; k <= n; ++k)
            if (distances[k] >= dist) {
                point = k;
                break;
            }
    }
    // For 25 on the square the segment runs from node 2 to node 3 with i at 0.5, and the outer
    // nodes are 1 and 0. Adding n keeps the remainders from going negative.
    p1n = (point - 1 + n) % n;
    p2n = point;
    i = Mathf::InverseLerp(distances[p1n], distances[p2n], dist);
    p0n = (point - 2 + n) % n;
    p3n = (point + 1) % n;
    // Wrapped after the interpolation, because the closing segment needs entry n: 35 lies between
    // 30 and 40, not between 30 and 0.
    p2n = p2n % n;

    P0 = points[p0n];
    P1 = points[p1n];
    P2 = points[p2n];
    P3 = points[p3n];
    return CatmullRom(P0, P1, P2, P3, i);
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    Vector3 p = GetRoutePosition(dist);
    // The scratch fields are left holding this second query.
    Vector3 q = GetRoutePosition(dist + 0.1f);
    Vector3 delta = q - p;
    return {p, delta == Vector3::zero ? Vector3::zero : delta.normalized()};
}

Vector3 WaypointCircuit::CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                    float i) {
    // Gives p1 at i = 0 and p2 at i = 1, so neighbouring segments meet at the nodes.
    return 0.5f * (2.0f * p1 + (-1.0f * p0 + p2) * i + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (i * i) +
                   (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * (i * i * i));
}

namespace {

// Text order by letters first, case second (lower before upper), as a
// culture-aware compare puts names: "Node10" before "Node2", "node" before "Node".
bool NameBefore(const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    size_t count = std::min(a.size(), b.size());
    for (size_t k = 0; k < count; ++k) {
        char la = lower(a[k]), lb = lower(b[k]);
        if (la != lb) return la < lb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t k = 0; k < count; ++k)
        if (a[k] != b[k]) return std::islower(static_cast<unsigned char>(a[k])) != 0;
    return false;
}

}  // namespace

void WaypointCircuit::AddWaypointsFromChildren() {
    std::vector<Transform*> children;
    for (size_t k = 0; k < transform()->childCount(); ++k) children.push_back(transform()->GetChild(k));
    // Equal names keep their order under the parent. Numbers compare as text, so they need zero
    // padding: Node02 sorts before Node10.
    std::stable_sort(children.begin(), children.end(), [](const Transform* a, const Transform* b) {
        return NameBefore(a->gameObject()->name, b->gameObject()->name);
    });
    waypointList.items.clear();
    for (Transform* child : children) waypointList.items.push_back(child);
    waypointList.circuit = this;
}
