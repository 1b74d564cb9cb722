/*
 * Puts the AI driver on a physical car standing on flat ground and judges it by where the car ends
 * up. Driver builds car, target and AI, lets the car settle and hands over control; each test then
 * steps physics and reads the car's position and inputs. The first test checks steering sign,
 * throttle and progress towards targets right, left and straight ahead. The second blocks the way
 * with a wall and watches for the reverse.
 */
#include <algorithm>

#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/CarRig.h"
#include "support/EngineTest.h"
#include "support/RaceFixture.h"
#include "vehicles/OpponentControl.h"

namespace {

constexpr float kStep = 0.02f;  // one physics step per frame

// The AI at the wheel of a real car on flat ground: the signs and units of
// its inputs must mean to the car what the AI means by them.
class OpponentDrivingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeFlatGround(PhysicMaterial::Create("asphalt", 1, 1), 20000);
    }

    // Replaces `car` with a new one at the origin, so a test that calls this in a loop must
    // destroy the previous car first. The target goes into Statistics before the AI is added,
    // because the AI takes its aim from there.
    OpponentControl* Driver(const Vector3& targetAt) {
        car = MakeRigCar(Vector3(0, 0.2f, 0));
        car->gameObject()->AddComponent<Statistics>()->SetEnabled(false);
        GameObject* target = GameObject::Create("Target");
        target->transform()->SetPosition(targetAt);
        car->GetComponent<Statistics>()->target = target->transform();
        auto* ai = car->gameObject()->AddComponent<OpponentControl>();
        ai->difficulty = AiDifficulty::Hard;
        ai->randomBehaviour = false;
        ai->maxWanderDistance = 0;
        Step(50, kStep);  // settle on the springs
        // Control is handed over after 50 steps of 0.02 s, so a test's clock starts one second
        // after the car was placed.
        car->controllable = true;
        return ai;
    }

    Car_Controller* car = nullptr;
};

TEST_F(OpponentDrivingTest, ItDrivesARealCarToItsTarget) {
    struct Case {
        Vector3 target;
        float side;  // +1 right, -1 left
    };
    const Case cases[] = {{{40, 0, 80}, 1}, {{-40, 0, 80}, -1}, {{0, 0, 120}, 0}};
    for (const Case& c : cases) {
        OpponentControl* ai = Driver(c.target);
        // Measured after settling, so the drop onto the springs does not count as progress. For
        // the target at (40, 0, 80) it is about 89, so the car must end within about 59 of it.
        const float start = Vector3::Distance(car->transform()->position(), c.target);
        Step(25, kStep);
        if (c.side != 0) {
            EXPECT_GT(car->steerInput * c.side, 0.2f) << "steers towards it at first";
        }
        EXPECT_GT(car->motorInput, 0.9f);
        // Together with the 25 steps above this makes 8 s of driving.
        Step(375, kStep);
        const Vector3 at = car->transform()->position();
        EXPECT_LT(Vector3::Distance(at, c.target), start - 30) << c.target.x;
        if (c.side != 0) {
            EXPECT_GT(at.x * c.side, 5) << c.target.x;
        } else {
            EXPECT_NEAR(at.x, 0, 1) << "straight on";
        }
        EXPECT_GT(ai->currentSpeed, 20) << c.target.x;
        // The next case starts its car on the same spot, so this one has to be gone first.
        Object::Destroy(car->gameObject());
        Step(1, kStep);
    }
}

TEST_F(OpponentDrivingTest, ItBacksARealCarOutOfAWall) {
    RaceManager* race = MakeDormantRace();
    race->raceStarted = true;
    GameObject* wall = GameObject::Create("Wall");
    // The wall is 1 thick, so its near face is at z = 7.5, between the car and its target.
    wall->transform()->SetPosition(Vector3(0, 1, 8));
    wall->AddComponent<BoxCollider>()->SetSize(Vector3(20, 2, 1));
    OpponentControl* ai = Driver(Vector3(15, 0, 60));

    float reverseStart = -1;
    float pressedZ = 0;
    // Starts far above any real z, so the first reversing frame replaces it.
    float furthestBack = 1e9f;
    bool reversed = false;
    const float begin = Time::time;
    while (Time::time < begin + 7.5f) {
        Step(1, kStep);
        const float z = car->transform()->position().z;
        if (ai->reverse && reverseStart < 0) {
            reverseStart = Time::time - begin;
            pressedZ = z;
        }
        if (ai->reverse) furthestBack = std::min(furthestBack, z);
        reversed = reversed || car->reversing;
    }
    ASSERT_GT(reverseStart, 0) << "stuck against the wall, it reverses";
    // Leaves time to reach the wall and then stand against it before the AI gives up going
    // forwards.
    EXPECT_LT(reverseStart, 5.5f);
    EXPECT_TRUE(reversed) << "the car drives backwards under the brake";
    EXPECT_LT(furthestBack, pressedZ - 1.5f) << "and it gets clear of the wall";
}

}  // namespace
