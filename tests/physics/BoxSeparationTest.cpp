#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/BoxSeparation.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"
#include "support/EngineTest.h"
#include "support/PhysicsTestScene.h"

// Box triggers learn what is inside them from the separating-axis test instead of Bullet's contact points:
// it must give the gap where faces or edges part two boxes, and a trigger must be entered exactly when a
// box really overlaps it, however the two are turned.

namespace {

struct Placed {
    Vector3 position;
    Quaternion rotation;
    Vector3 size;
};

OrientedBox BoxOf(const Placed& placed) {
    return OrientedBox{
        placed.position,
        {placed.rotation * Vector3(1, 0, 0), placed.rotation * Vector3(0, 1, 0), placed.rotation * Vector3(0, 0, 1)},
        placed.size * 0.5f};
}

struct Case {
    std::string name;
    Placed a, b;
    float separation;  // the gap (or the overlap, negative) along the axis that parts them most
};

const float kRoot2 = std::sqrt(2.0f);
const Vector3 kCube(2, 2, 2);
const Vector3 kCar(1.8f, 0.5f, 4.2f);
const Vector3 kGate(10, 2, 0.5f);
const Quaternion kNone = Quaternion::identity;

std::vector<Case> Cases() {
    return {
        {"faces apart", {{0, 0, 0}, kNone, kCube}, {{2.1f, 0, 0}, kNone, kCube}, 0.1f},
        {"faces overlapping", {{0, 0, 0}, kNone, kCube}, {{1.95f, 0, 0}, kNone, kCube}, -0.05f},
        {"a millimetre apart", {{0, 0, 0}, kNone, kCube}, {{0, 2.001f, 0}, kNone, kCube}, 0.001f},
        {"a millimetre into each other", {{0, 0, 0}, kNone, kCube}, {{0, 1.999f, 0}, kNone, kCube}, -0.001f},
        {"small box wholly inside",
         {{0, 0, 0}, kNone, Vector3(6, 6, 6)},
         {{0.5f, 0, 0}, kNone, Vector3(1, 1, 1)},
         -3.0f},
        // Turned 45 degrees about y, the cube's edge reaches root 2 from its centre.
        {"edge short of a face",
         {{0, 0, 0}, kNone, kCube},
         {{1 + kRoot2 + 0.02f, 0, 0}, Quaternion::Euler(0, 45, 0), kCube},
         0.02f},
        {"edge into a face",
         {{0, 0, 0}, kNone, kCube},
         {{1 + kRoot2 - 0.02f, 0, 0}, Quaternion::Euler(0, 45, 0), kCube},
         -0.02f},
        // Two edges crossing at right angles: only the cross product of the edges parts these.
        {"edges crossing apart",
         {{0, 0, 0}, Quaternion::Euler(45, 0, 0), kCube},
         {{0, 2 * kRoot2 + 0.01f, 0}, Quaternion::Euler(0, 0, 45), kCube},
         0.01f},
        {"edges crossing into each other",
         {{0, 0, 0}, Quaternion::Euler(45, 0, 0), kCube},
         {{0, 2 * kRoot2 - 0.01f, 0}, Quaternion::Euler(0, 0, 45), kCube},
         -0.01f},
        // A car's body and a thin checkpoint gate across the road.
        {"car nose short of a gate", {{0, 1, 0}, kNone, kGate}, {{0, 0.6f, -2.6f}, kNone, kCar}, 0.25f},
        {"car nose into a gate", {{0, 1, 0}, kNone, kGate}, {{0, 0.6f, -2.2f}, kNone, kCar}, -0.15f},
        {"car passing beside a gate", {{0, 1, 0}, kNone, kGate}, {{6.5f, 0.6f, 0}, kNone, kCar}, 0.6f},
    };
}

TEST(BoxSeparationTest, GivesTheGapOrOverlapAlongTheAxisThatPartsTheBoxes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const float separation = BoxSeparation(BoxOf(c.a), BoxOf(c.b));
        EXPECT_NEAR(separation, c.separation, 2e-4f);
        EXPECT_EQ(BoxSeparation(BoxOf(c.b), BoxOf(c.a)), separation) << "either box first";
        // Told when the boxes are far enough apart, the test may stop early but still tells apart and overlapping.
        for (float enough : {0.0f, 0.02f, 0.5f}) {
            const float early = BoxSeparation(BoxOf(c.a), BoxOf(c.b), enough);
            EXPECT_EQ(early >= enough, separation >= enough) << enough;
            if (separation < enough) {
                EXPECT_EQ(early, separation) << enough;
            }
        }
    }
}

TEST(BoxSeparationTest, BoxesSaidSurelyOverlappingAreOverlappingByTheFullTest) {
    struct Sure {
        std::string name;
        Placed a, b;
        bool sure;
    };
    const Quaternion turned = Quaternion::Euler(20, 35, -10);
    std::vector<Sure> cases = {
        {"a car in a checkpoint zone", {{0, 1, 0}, kNone, Vector3(12, 4, 8)}, {{2, 0.6f, 1}, turned, kCar}, true},
        {"a gate's centre inside a car", {{0, 1, 0}, kNone, kGate}, {{0.4f, 0.9f, 1}, kNone, kCar}, true},
        {"a point-sized box inside a cube", {{0, 0, 0}, turned, kCube}, {{0.3f, -0.2f, 0.1f}, kNone, Vector3()}, true},
        // Overlapping, but neither centre in the other: the full test has to tell.
        {"faces overlapping", {{0, 0, 0}, kNone, kCube}, {{1.95f, 0, 0}, kNone, kCube}, false},
        {"car nose into a gate", {{0, 1, 0}, kNone, kGate}, {{0, 0.6f, -2.2f}, kNone, kCar}, false},
        // A centre within a centimetre of a face counts as not sure.
        {"centre just inside a face", {{0, 0, 0}, kNone, kCube}, {{0.995f, 0, 0}, kNone, Vector3()}, false},
        {"apart", {{0, 0, 0}, kNone, kCube}, {{2.1f, 0, 0}, kNone, kCube}, false},
    };
    for (const Sure& c : cases) {
        SCOPED_TRACE(c.name);
        const bool sure = BoxesSurelyOverlap(BoxOf(c.a), BoxOf(c.b));
        EXPECT_EQ(sure, c.sure);
        EXPECT_EQ(BoxesSurelyOverlap(BoxOf(c.b), BoxOf(c.a)), sure) << "either box first";
        if (sure) {
            EXPECT_LT(BoxSeparation(BoxOf(c.a), BoxOf(c.b)), 0);
        }
    }
    // Never sure of boxes the full test finds apart or only touching.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        if (BoxesSurelyOverlap(BoxOf(c.a), BoxOf(c.b))) {
            EXPECT_LT(BoxSeparation(BoxOf(c.a), BoxOf(c.b)), 0);
        }
    }
}

class BoxTriggerTest : public EngineTest {};

TEST_F(BoxTriggerTest, ABoxEntersATriggerExactlyWhenItOverlapsIt) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        GameObject* gate = GameObject::Create("Gate " + c.name);
        gate->transform()->SetPositionAndRotation(c.a.position, c.a.rotation);
        auto* trigger = gate->AddComponent<BoxCollider>();
        trigger->SetSize(c.a.size);
        trigger->SetIsTrigger(true);
        ContactListener* ears = gate->AddComponent<ContactListener>();
        // A racer-like body: the box sits on a child of the body, as on the shipped cars.
        GameObject* racer = GameObject::Create("Racer " + c.name);
        racer->transform()->SetPositionAndRotation(c.b.position, c.b.rotation);
        racer->AddComponent<Rigidbody>()->SetIsKinematic(true);
        GameObject* shell = GameObject::Create("Shell");
        shell->transform()->SetParent(racer->transform(), false);
        shell->AddComponent<BoxCollider>()->SetSize(c.b.size);
        Step(2, 0.02f);
        EXPECT_EQ(ears->enters, c.separation < 0 ? 1 : 0);
        EXPECT_EQ(ears->exits, 0);
        // Moved well clear, the box leaves a trigger it was in.
        racer->transform()->SetPosition(c.b.position + Vector3(0, 50, 0));
        Step(2, 0.02f);
        EXPECT_EQ(ears->exits, ears->enters);
        GameObject::DestroyImmediate(gate);
        GameObject::DestroyImmediate(racer);
    }
}

}  // namespace
