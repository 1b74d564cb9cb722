#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/GameObject.h"
#include "race/WaypointCircuit.h"
#include "support/RaceFixture.h"

namespace {

class WaypointCircuitTest : public RaceTest {
protected:
    // A square of side 10, corners in driving order.
    WaypointCircuit* Square() { return MakeRoute({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}); }
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(WaypointCircuitTest, SquareRouteCachesCumulativeDistancesAndItsLength) {
    WaypointCircuit* route = Square();
    EXPECT_EQ(route->numPoints, 4);
    EXPECT_EQ(route->distances, (std::vector<float>{0, 10, 20, 30, 40}));
    ASSERT_EQ(route->points.size(), 5u);
    ExpectNear(route->points[4], route->points[0]);
    EXPECT_FLOAT_EQ(route->Length, 0) << "taken on the first query";
    route->GetRoutePosition(3);
    EXPECT_FLOAT_EQ(route->Length, 40);
}

TEST_F(WaypointCircuitTest, PassesThroughEveryNodeAndWrapsDistances) {
    WaypointCircuit* route = Square();
    struct Case {
        float distance;
        Vector3 expected;
    };
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{10, {0, 0, 10}}, Case{20, {10, 0, 10}}, Case{30, {10, 0, 0}},
                          Case{40, {0, 0, 0}}, Case{80, {0, 0, 0}}, Case{-10, {10, 0, 0}}}) {
        SCOPED_TRACE(c.distance);
        ExpectNear(route->GetRoutePosition(c.distance), c.expected);
    }
    ExpectNear(route->GetRoutePosition(-5), route->GetRoutePosition(35));
    ExpectNear(route->GetRoutePosition(-45), route->GetRoutePosition(35));
    ExpectNear(route->GetRoutePosition(47.5f), route->GetRoutePosition(7.5f));
}

TEST_F(WaypointCircuitTest, BetweenNodesTheCurveBulgesOutAndTheQueryKeepsItsControlPoints) {
    WaypointCircuit* route = Square();
    // Halfway along the first side the spline leans outward (x < 0) and is
    // symmetric about the side's middle.
    Vector3 middle = route->GetRoutePosition(5);
    EXPECT_NEAR(middle.z, 5, 1e-4f);
    EXPECT_LT(middle.x, 0);
    EXPECT_EQ(route->p0n, 3);
    EXPECT_EQ(route->p1n, 0);
    EXPECT_EQ(route->p2n, 1);
    EXPECT_EQ(route->p3n, 2);
    EXPECT_FLOAT_EQ(route->i, 0.5f);
}

TEST_F(WaypointCircuitTest, RoutePointFacesAlongTheRoute) {
    WaypointCircuit* route = Square();
    // At a corner the curve runs parallel to the line from the node before to the node after.
    RoutePoint start = route->GetRoutePoint(0);
    ExpectNear(start.position, {0, 0, 0});
    ExpectNear(start.direction, Vector3(-1, 0, 1).normalized(), 0.03f);  // a chord 0.1 long
    EXPECT_GT(route->GetRoutePoint(5).direction.z, 0.99f) << "the first side runs along +z";
    RoutePoint third = route->GetRoutePoint(25);
    EXPECT_LT(third.direction.z, -0.9f) << "the third side runs back along -z";
}

// A query's segment ends at the first node whose cumulative distance reaches the query: on a node that is
// the node itself, and of nodes at the same spot the first. Uneven spacing, repeated nodes and a node that
// has gone missing (whose table entry is left at 0) all keep that rule.
TEST_F(WaypointCircuitTest, QueriesEndTheirSegmentAtTheFirstNodeThatReachesThem) {
    auto firstReaching = [](const WaypointCircuit& route, float dist) {
        for (int k = 0; k <= route.numPoints; ++k)
            if (route.distances[k] >= dist) return k;
        return route.numPoints;
    };
    const std::vector<Vector3> uneven = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 30}, {5, 0, 31}, {20, 0, 10}};
    WaypointCircuit* route = MakeRoute(uneven);
    WaypointCircuit* broken = MakeRoute(uneven);
    Object::DestroyImmediate(broken->waypointList.items[3]->gameObject());
    broken->CachePositionsAndDistances();
    ASSERT_EQ(broken->distances[3], 0) << "the missing node leaves a hole in the table";

    for (WaypointCircuit* r : {route, broken}) {
        SCOPED_TRACE(r == route ? "whole" : "with a missing node");
        const float length = r->distances.back();
        std::vector<float> queries = {0, 0.5f, length, length - 0.01f, -0.01f, 3 * length + 0.2f};
        for (size_t k = 0; k + 1 < r->distances.size(); ++k) {
            const float d = r->distances[k];
            queries.insert(queries.end(), {d, std::nextafter(d, -1.0f), std::nextafter(d, 1e9f), d + 0.1f});
        }
        for (float query : queries) {
            SCOPED_TRACE(query);
            r->GetRoutePosition(query);
            const int n = r->numPoints, node = firstReaching(*r, Mathf::Repeat(query, length));
            EXPECT_EQ(r->p2n, node % n);
            EXPECT_EQ(r->p1n, (node - 1 + n) % n) << "the segment starts at the node before";
        }
    }
    // On the repeated node the segment is the one that arrives there, a whole metre long.
    route->GetRoutePosition(1);
    EXPECT_EQ(route->p1n, 0);
    EXPECT_EQ(route->p2n, 1);
    EXPECT_FLOAT_EQ(route->i, 1);
}

TEST_F(WaypointCircuitTest, CatmullRomMeetsItsInnerControlPoints) {
    Vector3 p0{-1, 0, 0}, p1{0, 0, 0}, p2{1, 2, 0}, p3{3, 2, 1};
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 0), p1);
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 1), p2);
}

TEST_F(WaypointCircuitTest, FewerThanTwoNodesBuildNoTableAndQueriesStayHarmless) {
    WaypointCircuit* route = MakeRoute({{5, 0, 5}});
    EXPECT_EQ(route->numPoints, 1);
    EXPECT_TRUE(route->distances.empty());
    EXPECT_FALSE(route->HasRoute());
    ExpectNear(route->GetRoutePosition(12), Vector3::zero);
}

TEST_F(WaypointCircuitTest, AddWaypointsFromChildrenSortsNamesAsText) {
    GameObject* path = GameObject::Create("Route");
    auto* route = path->AddComponent<WaypointCircuit>();
    for (const char* name : {"Node2", "Node10", "Node1", "node3"}) {
        GameObject* node = GameObject::Create(name);
        node->transform()->SetParent(path->transform(), false);
    }
    route->AddWaypointsFromChildren();
    std::vector<std::string> names;
    for (Transform* node : route->Waypoints()) names.push_back(node->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Node1", "Node10", "Node2", "node3"}));
    EXPECT_EQ(route->waypointList.circuit.get(), route);
}

}  // namespace
