/*
 * Checks when trigger volumes report enter, stay and exit, and to which objects. A test builds a
 * trigger with MakeTrigger, brings a body and the trigger together by falling, velocity, kinematic
 * moves or a changed transform, and steps the world. It then reads the counters and the journal of
 * the ContactListener on one side or both. Journal entries name the other object, in the order the
 * events came.
 */
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

namespace {

constexpr float kStep = 0.02f;

class TriggerTest : public EngineTest {
protected:
    // Adds no Rigidbody, so the trigger is static. The listener is returned because the tests read
    // its counts, and the transform can still be reached through it.
    ContactListener* MakeTrigger(const std::string& name, const Vector3& position, const Vector3& size) {
        GameObject* object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        auto* box = object->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(true);
        return object->AddComponent<ContactListener>();
    }
};

TEST_F(TriggerTest, BodyFallingThroughATriggerEntersOnceAndLeavesOnce) {
    ContactListener* gate = MakeTrigger("Gate", Vector3(0, 5, 0), Vector3(4, 1, 4));
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition(Vector3(0, 8, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<Rigidbody>();
    ContactListener* ballEars = ball->AddComponent<ContactListener>();
    // The overlap lasts while the ball's centre falls from 5.75 to 4.25, the gate's faces widened
    // by the radius. At about 8 m/s the ball covers some 0.15 m a step, much less than the gate's
    // thickness, so it cannot skip the gate between two steps.
    RunSeconds(2, kStep);
    EXPECT_EQ(gate->enters, 1);
    EXPECT_EQ(gate->exits, 1);
    EXPECT_GT(gate->stays, 0);
    EXPECT_EQ(gate->stays, ballEars->stays);
    EXPECT_EQ(ballEars->journal, (std::vector<std::string>{"enter:Gate", "exit:Gate"}));
    EXPECT_EQ(gate->journal, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
    EXPECT_LT(ball->transform()->position().y, 0) << "a trigger does not hold anything up";
}

TEST_F(TriggerTest, EnterNeedsRealOverlapNotJustNearness) {
    ContactListener* gate = MakeTrigger("Gate", Vector3(0, 0, 0), Vector3(2, 2, 2));
    GameObject* box = MakeBox("Box", Vector3(0, 0, 1.52f), Vector3(1, 1, 0.02f), 1);
    // Without gravity the box stays where it is put, so only a SetPosition call moves it towards
    // the gate.
    box->GetComponent<Rigidbody>()->useGravity = false;
    Step(3, kStep);
    EXPECT_EQ(gate->enters, 0) << "boxes a centimetre apart";
    // The thin box now spans z 0.97 to 0.99, just inside the gate's face at 1.
    box->transform()->SetPosition(Vector3(0, 0, 0.98f));
    Step(1, kStep);
    EXPECT_EQ(gate->enters, 1);
}

TEST_F(TriggerTest, KinematicRacerDrivingThroughIsHeardByItsRootAndTheTrigger) {
    ContactListener* checkpoint = MakeTrigger("Checkpoint", Vector3(0, 1, 20), Vector3(10, 2, 0.5f));
    GameObject* racer = GameObject::Create("Racer");
    Rigidbody* body = racer->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    ContactListener* rootEars = racer->AddComponent<ContactListener>();
    GameObject* shell = GameObject::Create("Shell");
    // The collider sits on the child and the Rigidbody on the root. Listeners on both hear the
    // overlap, while the checkpoint's journal names the child that owns the collider.
    shell->transform()->SetParent(racer->transform(), false);
    shell->transform()->SetLocalPosition(Vector3(0, 1, 0));
    shell->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 1, 4));
    ContactListener* shellEars = shell->AddComponent<ContactListener>();
    for (int frame = 1; frame <= 150; ++frame) {
        // The target has to be set before the step that carries it out. At 0.3 m a step, with the
        // shell reaching 2 m fore and aft, the overlap lasts from about z = 17.75 to 22.25, some
        // 15 steps.
        body->MovePosition(Vector3(0, 0, frame * 0.3f));
        Step(1, kStep);
    }
    EXPECT_EQ(checkpoint->journal, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_EQ(rootEars->journal, (std::vector<std::string>{"enter:Checkpoint", "exit:Checkpoint"}));
    EXPECT_EQ(shellEars->journal, rootEars->journal);
    EXPECT_EQ(rootEars->stays, checkpoint->stays);
}

TEST_F(TriggerTest, StayingInsideGivesOneEnterAndAStayEveryStep) {
    ContactListener* zone = MakeTrigger("Zone", Vector3(0, 1, 0), Vector3(20, 4, 20));
    MakeGround(Asphalt());
    GameObject* box = MakeBox("Box", Vector3(0, 0.5f, 0), Vector3::one, 1);
    Step(1, kStep);
    // Counting from here leaves out the entering step, whether or not it also reports a stay. The
    // 4 s that follow are 4 / 0.02 = 200 steps.
    int staysBefore = zone->stays;
    RunSeconds(4, kStep);
    EXPECT_EQ(zone->enters, 1);
    EXPECT_EQ(zone->exits, 0);
    EXPECT_EQ(zone->stays - staysBefore, 200) << "the box sleeping must not end the overlap";
    EXPECT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(TriggerTest, SwitchingOffOrDestroyingAColliderInsideEndsTheOverlap) {
    struct Case {
        const char* name;
        bool destroy;
    } cases[] = {{"disable", false}, {"destroy", true}};
    // SetUp has already run before the test body, so a pass first tears that world down and then
    // builds its own. Otherwise the first case's zone would still be there in the second.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ContactListener* zone = MakeTrigger("Zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
        GameObject* box = MakeBox("Box", Vector3::zero, Vector3::one, 1);
        box->GetComponent<Rigidbody>()->useGravity = false;
        Step(2, kStep);
        ASSERT_EQ(zone->enters, 1) << c.name;
        if (c.destroy)
            Object::Destroy(box);
        else
            box->GetComponent<BoxCollider>()->SetEnabled(false);
        Step(3, kStep);
        EXPECT_EQ(zone->exits, 1) << c.name;
        EXPECT_EQ(zone->journal.back(), "exit:Box") << c.name;
        EXPECT_EQ(zone->enters, 1) << c.name;
    }
}

TEST_F(TriggerTest, StaticCollidersDoNotTouchTriggers) {
    ContactListener* zone = MakeTrigger("Zone", Vector3(0, 0, 0), Vector3(4, 4, 4));
    GameObject* wall = GameObject::Create("Wall");
    // Neither the wall nor the zone has a Rigidbody, and such a pair gives no events.
    wall->AddComponent<BoxCollider>();
    Step(5, kStep);
    EXPECT_EQ(zone->enters, 0);
}

// A static trigger is only ever moved through its transform; a body that has gone to sleep still notices.
TEST_F(TriggerTest, TriggerMovedOntoASleepingBodyAndAwayEntersAndLeaves) {
    ContactListener* zone = MakeTrigger("Zone", Vector3(0, 0, 30), Vector3(2, 2, 2));
    GameObject* box = MakeBox("Box", Vector3(0, 0, 0), Vector3(1, 1, 1), 1);
    box->GetComponent<Rigidbody>()->useGravity = false;
    RunSeconds(3, kStep);
    ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_EQ(zone->enters, 0);
    // The zone now spans z -0.5 to 1.5 and covers the box, which reaches from -0.5 to 0.5.
    zone->transform()->SetPosition(Vector3(0, 0, 0.5f));
    Step(2, kStep);
    EXPECT_EQ(zone->journal, (std::vector<std::string>{"enter:Box"}));
    zone->transform()->SetPosition(Vector3(0, 0, -30));
    Step(2, kStep);
    EXPECT_EQ(zone->journal, (std::vector<std::string>{"enter:Box", "exit:Box"}));
}

TEST_F(TriggerTest, TriggerCarriedByABodyMovesWithIt) {
    ContactListener* zone = MakeTrigger("Zone", Vector3(0, 0, 10), Vector3(2, 2, 2));
    GameObject* racer = GameObject::Create("Racer");
    Rigidbody* body = racer->AddComponent<Rigidbody>();
    // With gravity the sensor would drop below the zone, which reaches 1 m down, before getting
    // there.
    body->useGravity = false;
    GameObject* sensor = GameObject::Create("Sensor");
    sensor->transform()->SetParent(racer->transform(), false);
    auto* sphere = sensor->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    ContactListener* rootEars = racer->AddComponent<ContactListener>();
    // In 2 s this covers about 20 m, in through the zone's near face at z = 9 and out through the
    // far one at 11.
    body->SetVelocity(Vector3(0, 0, 10));
    RunSeconds(2, kStep);
    EXPECT_EQ(zone->journal, (std::vector<std::string>{"enter:Sensor", "exit:Sensor"}));
    EXPECT_EQ(rootEars->journal, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
}

}  // namespace
