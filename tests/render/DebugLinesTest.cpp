/*
 * Checks the debug line views: which lines are gathered, when they are drawn, and how the setting
 * turns views on. A test builds physics objects or loads a race, lets it run, selects views and
 * renders. It then searches the drawn lines for ones whose ends match positions known from the
 * simulation. SetViews must come before Render, since the drawn lines belong to the latest frame.
 * The headless fixture covers the opposite case, where views are on but nothing is rendered.
 */
#include <algorithm>
#include <functional>

#include "platform/core/Quaternion.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/DebugLines.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/system/Settings.h"
#include "presentation/debug/DebugViews.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"
#include "render/RenderFixtures.h"
#include "vehicles/OpponentControl.h"

namespace {

using DebugLine = DebugLines::Line;

// A 1,000 kg box on four wheels, standing on a wide static box.
std::vector<WheelCollider*> CarOnGround() {
    GameObject* ground = GameObject::Create("Ground");
    // The box is one unit high and centred at -0.5, so its top face lies at y = 0.
    ground->transform()->SetPosition(Vector3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->SetSize(Vector3(100, 1, 100));
    GameObject* car = GameObject::Create("Car");
    // At this height the body's underside starts at 0.6 - 0.25 = 0.35 above the ground, so the car
    // comes to rest on its wheels and not on its box.
    car->transform()->SetPosition(Vector3(0, 0.6f, 0));
    car->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 0.5f, 4));
    car->AddComponent<Rigidbody>()->mass = 1000;
    std::vector<WheelCollider*> wheels;
    for (Vector3 mount :
         {Vector3(-0.8f, 0, 1.3f), Vector3(0.8f, 0, 1.3f), Vector3(-0.8f, 0, -1.3f), Vector3(0.8f, 0, -1.3f)}) {
        GameObject* wheel = GameObject::Create("Wheel");
        // Parented without keeping the world position; the mount point is then set in the car's
        // own space.
        wheel->transform()->SetParent(car->transform(), false);
        wheel->transform()->SetLocalPosition(mount);
        auto* collider = wheel->AddComponent<WheelCollider>();
        collider->radius = 0.35f;
        wheels.push_back(collider);
    }
    return wheels;
}

// Two centimetres of slack, enough to tell one wheel or sensor from another.
bool Near(const Vector3& a, const Vector3& b) { return (a - b).magnitude() < 0.02f; }

// Looks at the lines of the last rendered frame, so it needs a Render beforehand.
size_t CountLines(const std::function<bool(const DebugLine&)>& match) {
    const auto& lines = DebugLines::drawnLines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), match));
}

TEST_F(DisplayTest, ThePhysicsViewDrawsEachWheelsRayToTheGroundOnlyWhileItIsOn) {
    std::vector<WheelCollider*> wheels = CarOnGround();
    render_test::MakeCamera({0, 4, -12}, {15, 0, 0})->gameObject()->tag = "MainCamera";
    // Gives the suspension time to settle, so that all four wheels report a ground hit.
    RunSeconds(1);

    DebugLines::SetViews("physics");
    Render();
    for (WheelCollider* wheel : wheels) {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        const Vector3 mount = wheel->transform()->position();
        EXPECT_EQ(CountLines([&](const DebugLine& line) { return Near(line.from, mount) && Near(line.to, hit.point); }),
                  1u)
            << "a ray from the wheel's mount to where it meets the ground";
    }
    // Four wheel rays and twelve edges for each of the two boxes make at least 28 lines.
    EXPECT_GE(CountLines([](const DebugLine&) { return true; }), 4u + 12 + 12) << "rays, body and ground outlines";

    DebugLines::SetViews("");
    Render();
    EXPECT_TRUE(DebugLines::drawnLines().empty());
}

TEST_F(DisplayTest, DebugLinesShowOverTheViewAndCostNothingWhenOff) {
    Camera* camera = render_test::MakeCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    camera->gameObject()->tag = "MainCamera";
    // A collider with nothing drawn for it: only its outline can light a pixel.
    GameObject* crate = GameObject::Create("Crate");
    crate->AddComponent<BoxCollider>()->SetSize(Vector3(4, 4, 4));
    // A pixel counts as lit when its channels add up to more than 60, well clear of the black
    // background.
    auto lit = [](const render_test::Frame& frame) {
        return std::count_if(frame.pixels.begin(), frame.pixels.end(),
                             [](const Color32& c) { return c.r + c.g + c.b > 60; });
    };

    EXPECT_EQ(lit(Render()), 0);
    EXPECT_TRUE(DebugLines::drawnLines().empty());
    DebugLines::SetViews("physics");
    const render_test::Frame on = Render();
    EXPECT_EQ(DebugLines::drawnLines().size(), 12u) << "the crate's twelve edges";
    EXPECT_GT(lit(on), 20) << "thin lines, but they show";
    int bluish = 0;
    // Counts the lit pixels with more blue than red. Equality with the full count below means that
    // no outline pixel has another tint.
    for (const Color32& c : on.pixels)
        if (c.r + c.g + c.b > 60 && c.b > c.r) ++bluish;
    EXPECT_EQ(bluish, lit(on)) << "static colliders are outlined in pale blue";
}

// The third case shows that spaces are trimmed and a repeated name is kept once, in order of first
// appearance. The last shows that "all" stays a single entry in the list and yet answers for both
// names asked about.
TEST_F(DisplayTest, TheDebugDrawSettingNamesTheViewsThatAreOn) {
    struct Case {
        const char* setting;
        std::vector<std::string> views;
        bool physics, ai;
    } cases[] = {
        {"", {}, false, false},
        {"physics", {"physics"}, true, false},
        {" physics , route,physics", {"physics", "route"}, true, false},
        {"all", {"all"}, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Settings::ApplyOverride(std::string("debugDraw=") + c.setting)) << c.setting;
        // The override is applied before the reset, so the views read below come from this case's
        // setting and not from the previous case.
        DebugLines::Reset();
        EXPECT_EQ(DebugLines::views(), c.views) << c.setting;
        EXPECT_EQ(DebugLines::IsOn("physics"), c.physics) << c.setting;
        EXPECT_EQ(DebugLines::IsOn("ai"), c.ai) << c.setting;
    }
}

using DebugLinesHeadlessTest = EngineTest;

// Asking for views is not enough: without a renderer IsOn stays false, so code that asks it first
// can skip gathering lines. The half second of simulation gives the physics a chance to add some.
TEST_F(DebugLinesHeadlessTest, WithoutFramesToDrawNothingIsGatheredEvenWithTheViewsOn) {
    CarOnGround();
    DebugLines::SetViews("physics,ai,route");
    RunSeconds(0.5f);
    EXPECT_FALSE(DebugLines::IsOn("physics"));
    DebugLines::BeginFrame();
    EXPECT_TRUE(DebugLines::lines().empty());
    EXPECT_TRUE(DebugLines::drawnLines().empty());
}

TEST_F(DisplayTest, InTheShippedRaceEveryViewDrawsWhatItIsAbout) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    DebugLines::SetViews("physics,ai,route");
    // Installed before the run, so that the views are in place while the race moves.
    DebugViews::Install();
    // Past the countdown: the AI drivers look ahead only once they race.
    RunSeconds(8);
    Render();

    size_t wheels = 0;
    for (Statistics* racer : Object::FindObjectsOfType<Statistics>())
        for (WheelCollider* wheel : racer->GetComponentsInChildren<WheelCollider>()) {
            WheelHit hit;
            // A wheel in the air has no contact point to match, so it is left out of the count.
            if (!wheel->GetGroundHit(hit)) continue;
            ++wheels;
            // From the wheel's mount as the last step had it, down to where the ray met the ground.
            const float reach = wheel->suspensionDistance + wheel->radius + 0.01f;
            // The car may have moved since the line was recorded, so the upper end is only
            // required to lie above the contact and within the wheel's reach.
            EXPECT_EQ(CountLines([&](const DebugLine& l) {
                          return Near(l.to, hit.point) && l.from.y > hit.point.y &&
                                 (l.from - hit.point).magnitude() <= reach;
                      }),
                      1u)
                << racer->racerDetails.racerName << " " << wheel->gameObject()->name;
        }
    // Guards against the loop passing without checking anything: two cars' worth of wheels must
    // touch the ground.
    EXPECT_GE(wheels, 8u);

    const std::vector<OpponentControl*> drivers = Object::FindObjectsOfType<OpponentControl>();
    ASSERT_FALSE(drivers.empty());
    for (OpponentControl* driver : drivers) {
        if (!driver->isActiveAndEnabled()) continue;  // the player's car carries one, switched off
        // At least one line is asked for, not exactly one, because several sensors may start from
        // the same point.
        for (const RayQuery& ray : driver->sensors)
            EXPECT_GE(CountLines([&](const DebugLine& l) { return Near(l.from, ray.origin); }), 1u)
                << "a sensor ray of " << driver->gameObject()->name;
        // The diagonal and sideways rays, turned about the car's up axis to the right, left, right, left.
        const Transform* car = driver->transform();
        const float turns[4] = {30, -30, 90, -90};
        // The side rays follow three others in the sensor list, so they sit at indices 3 to 6.
        // Their components are compared without tolerance, so a driver that works out its
        // directions by other arithmetic can fail on rounding alone.
        for (size_t k = 0; k < 4; ++k) {
            const Vector3 expected = Quaternion::AngleAxis(turns[k], car->up()) * car->forward();
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(driver->sensors[3 + k].direction[axis], expected[axis])
                    << "side ray " << k << " of " << driver->gameObject()->name;
        }
    }

    WaypointCircuit* route = Object::FindObjectOfType<WaypointCircuit>();
    ASSERT_NE(route, nullptr);
    ASSERT_GT(route->points.size(), 2u);
    // The route is drawn half a metre above its points, and its first stretch must appear once.
    EXPECT_EQ(CountLines([&](const DebugLine& l) {
                  return Near(l.from, route->points[0] + Vector3(0, 0.5f, 0)) &&
                         Near(l.to, route->points[1] + Vector3(0, 0.5f, 0));
              }),
              1u)
        << "the route's first stretch";
}

}  // namespace
