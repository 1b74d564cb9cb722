/*
 * Checks that the world poses a Transform remembers, and its changed flags, stay right through
 * moves, re-parenting and copying. The Fresh functions work out the same poses from local values
 * only, and SameBits compares the two exactly. The fixture builds a small hierarchy with uneven
 * scale and rotation; tests read poses so that they are remembered, change something, then call
 * ExpectFresh. The flags are checked in the same spirit, against a plain list of what should be
 * marked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"

namespace {

// The world pose worked out from the local values alone, step for step as the transform does it.
Vector3 FreshPosition(const Transform* t) {
    // Starts from the local position and climbs to the root; each ancestor applies its scale, then
    // its rotation, then its offset. The transform's own scale and rotation play no part in its
    // position. The order of operations must stay as it is, since float results are compared bit
    // by bit.
    Vector3 point = t->localPosition();
    for (const Transform* up = t->parent(); up; up = up->parent())
        point = up->localRotation() * Vector3::Scale(up->localScale(), point) + up->localPosition();
    return point;
}

Quaternion FreshRotation(const Transform* t) {
    std::vector<const Transform*> chain;
    // Inserting at the front puts the root first, so the product is grouped as (root * mid) *
    // leaf. Grouping from the leaf up would be equal in mathematics but could differ in the last
    // bits.
    for (const Transform* node = t; node; node = node->parent()) chain.insert(chain.begin(), node);
    Quaternion rotation = chain.front()->localRotation();
    for (size_t k = 1; k < chain.size(); ++k) rotation = rotation * chain[k]->localRotation();
    return rotation;
}

Vector3 FreshInversePoint(const Transform* t, const Vector3& point) {
    // Recurses to the root first, so the point comes down one level at a time. Each level undoes
    // the offset, then the rotation, then the scale, the reverse of FreshPosition.
    Vector3 inParent = t->parent() ? FreshInversePoint(t->parent(), point) : point;
    Vector3 v = Quaternion::Inverse(t->localRotation()) * (inParent - t->localPosition());
    Vector3 s = t->localScale();
    // An axis with scale 0 can't be undone and gives 0 instead of an infinity or NaN.
    return {s.x == 0 ? 0 : v.x / s.x, s.y == 0 ? 0 : v.y / s.y, s.z == 0 ? 0 : v.z / s.z};
}

template <class T>
bool SameBits(const T& a, const T& b) {
    // Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count
    // as equal. It compares raw memory, so it suits only plain types without padding, such as a
    // few floats in a row.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class TransformPoseTest : public EngineTest {
protected:
    // root > mid > leaf, and a second root "other" to move things under.
    void SetUp() override {
        EngineTest::SetUp();
        root = GameObject::Create("root")->transform();
        mid = GameObject::Create("mid")->transform();
        leaf = GameObject::Create("leaf")->transform();
        other = GameObject::Create("other")->transform();
        // Parents are set before any local value, and with false, so the numbers below are plain
        // local values relative to the parent.
        mid->SetParent(root, false);
        leaf->SetParent(mid, false);
        root->SetLocalPosition({1.5f, -2, 3.25f});
        root->SetLocalEulerAngles({10, 20, 30});
        // A different scale on each axis, so that leaving out the scale or applying it after the
        // rotation would show in the positions below.
        root->SetLocalScale({1, 2, 0.5f});
        mid->SetLocalPosition({0.3f, 4, -1});
        mid->SetLocalEulerAngles({-35, 80, 5});
        leaf->SetLocalPosition({2, 0.7f, 1.1f});
        leaf->SetLocalEulerAngles({3, -60, 12});
        other->SetLocalPosition({-7, 1, 2});
        other->SetLocalEulerAngles({0, 45, 0});
    }

    // Copies made by a test are not in this list, so those tests check them separately.
    std::vector<Transform*> all() const { return {root, mid, leaf, other}; }

    void ExpectFresh(const std::string& when) {
        for (Transform* t : all()) {
            SCOPED_TRACE(when + ": " + t->gameObject()->name);
            // Reading the pose here is also what makes the transform remember it, so a call to
            // this function prepares the next change as well as checking the last one.
            EXPECT_TRUE(SameBits(t->position(), FreshPosition(t))) << t->position().ToString();
            EXPECT_TRUE(SameBits(t->rotation(), FreshRotation(t))) << t->rotation().ToString();
            const Vector3 point{3, -1, 8};
            EXPECT_TRUE(SameBits(t->InverseTransformPoint(point), FreshInversePoint(t, point)));
        }
    }

public:  // for the changes of the table below
    Transform* root = nullptr;
    Transform* mid = nullptr;
    Transform* leaf = nullptr;
    Transform* other = nullptr;
};

// Every world pose is read (so it is remembered), something changes, and every pose must then be what
// working it out afresh gives, to the bit.
TEST_F(TransformPoseTest, RememberedPosesFollowEveryChangeAboveAndBelow) {
    struct Case {
        std::string name;
        // The change gets the fixture as an argument and looks up root, mid and the rest when it
        // runs, so it uses the transforms of the newest SetUp.
        std::function<void(TransformPoseTest&)> change;
    };
    const std::vector<Case> cases = {
        {"root moved",
         [](auto& f) {
             f.root->SetPosition({4, 5, 6});
         }},
        {"root turned", [](auto& f) { f.root->SetRotation(Quaternion::Euler(0, 90, 10)); }},
        {"root scaled",
         [](auto& f) {
             f.root->SetLocalScale({3, 1, 2});
         }},
        {"mid moved and turned",
         [](auto& f) {
             f.mid->SetPositionAndRotation({1, 1, 1}, Quaternion::Euler(5, 6, 7));
         }},
        {"mid local position",
         [](auto& f) {
             f.mid->SetLocalPosition({0, -3, 0});
         }},
        {"mid local rotation", [](auto& f) { f.mid->SetLocalRotation(Quaternion::Euler(40, 0, -20)); }},
        {"leaf rotated in place",
         [](auto& f) {
             f.leaf->Rotate({15, 0, 5});
         }},
        {"leaf translated",
         [](auto& f) {
             f.leaf->Translate({0, 0, 2});
         }},
        {"leaf rotated in world",
         [](auto& f) {
             f.leaf->Rotate({0, 30, 0}, Space::World);
         }},
        {"leaf looks at other", [](auto& f) { f.leaf->LookAt(f.other); }},
        {"mid moved under other, keeping its place", [](auto& f) { f.mid->SetParent(f.other, true); }},
        {"mid moved under other, keeping its locals", [](auto& f) { f.mid->SetParent(f.other, false); }},
        {"mid made a root", [](auto& f) { f.mid->SetParent(nullptr, true); }},
        {"root's children detached", [](auto& f) { f.root->DetachChildren(); }},
        {"other put on top of root", [](auto& f) { f.root->SetParent(f.other, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp for the first case and will run TearDown after
        // the last, so only the cases in between rebuild by hand.
        if (&c != &cases.front()) {  // a fresh hierarchy for each
            TearDown();
            SetUp();
        }
        // Without this read no pose would be remembered yet, and a change that failed to discard
        // an old one would go unnoticed.
        ExpectFresh("before");
        c.change(*this);
        ExpectFresh("after");
        // A second change after the poses were read again.
        root->Rotate({0, 0, 15});
        ExpectFresh("after the root turned too");
    }
}

TEST_F(TransformPoseTest, PositionAndRotationTogetherMatchSettingThemInTurnAndMarkTheChildren) {
    // The twin is a copy of the whole root branch, so its child 0 matches mid and that child's
    // child 0 matches leaf.
    Transform* twinRoot = Object::Instantiate(root->gameObject())->transform();
    Transform* twinMid = twinRoot->GetChild(0);
    const Vector3 position{-2, 8, 0.4f};
    const Quaternion rotation = Quaternion::Euler(12, -70, 3);
    (void)mid->position(), (void)twinMid->position();
    // Needed because new transforms start out marked as changed; otherwise the flag checks below
    // would pass or fail whatever the call did.
    for (Transform* t : {root, mid, leaf, twinRoot, twinMid, twinMid->GetChild(0)}) t->ClearChanged();

    mid->SetPositionAndRotation(position, rotation);
    twinMid->SetPosition(position);
    twinMid->SetRotation(rotation);

    EXPECT_TRUE(SameBits(mid->localPosition(), twinMid->localPosition()));
    EXPECT_TRUE(SameBits(mid->localRotation(), twinMid->localRotation()));
    EXPECT_TRUE(SameBits(leaf->position(), twinMid->GetChild(0)->position()));
    // Marks go down and not up: moving mid marks mid and leaf but leaves root alone.
    EXPECT_FALSE(root->hasChanged());
    EXPECT_TRUE(mid->hasChanged());
    EXPECT_TRUE(leaf->hasChanged());
    ExpectFresh("after");
}

// Marking a transform that moved skips what lies below when all of it is marked already; the flags must
// still be, after any mix of moves, clears, reads and re-parenting, what marking every descendant of each
// moved transform gives. Each step is checked against that plain rule, flags and poses.
TEST_F(TransformPoseTest, ChangeFlagsFollowEveryMoveWhateverWasClearedOrReadBelow) {
    struct Step {
        char op;  // 'm' move, 'c' clear, 'r' read the world pose, 'p' put under `other`, 'k' copy under root
        std::string who;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // In the first case moving root marks root, mid and leaf, then leaf is cleared. The second
    // move must mark leaf again, although root and mid above it are marked already, so a marked
    // mid alone is no reason to stop there. In the case with a new parent, leaf ends up under
    // other: moving root must leave it clear, and moving other must mark it.
    const std::vector<Case> cases = {
        {"a cleared leaf below a marked mid", {{'m', "root"}, {'c', "leaf"}, {'m', "root"}}},
        {"a cleared mid above a marked leaf", {{'m', "root"}, {'c', "mid"}, {'m', "root"}, {'m', "root"}}},
        {"a leaf whose pose was read", {{'m', "root"}, {'r', "leaf"}, {'m', "root"}, {'r', "leaf"}, {'m', "mid"}}},
        {"a mid whose pose was read", {{'m', "root"}, {'r', "mid"}, {'c', "root"}, {'m', "root"}}},
        {"the middle of the chain moves", {{'m', "root"}, {'c', "leaf"}, {'m', "mid"}, {'c', "mid"}, {'m', "root"}}},
        {"everything cleared", {{'m', "root"}, {'c', "root"}, {'c', "mid"}, {'c', "leaf"}, {'m', "root"}}},
        {"a cleared leaf moved to another parent",
         {{'m', "root"}, {'c', "leaf"}, {'p', "leaf"}, {'c', "leaf"}, {'m', "root"}, {'m', "other"}}},
        {"a marked mid moved to another parent",
         {{'m', "root"}, {'p', "mid"}, {'c', "leaf"}, {'m', "root"}, {'m', "other"}}},
        {"a copy hung under a marked root",
         {{'m', "root"}, {'k', "mid"}, {'c', "copy leaf"}, {'m', "root"}, {'c', "copy"}, {'m', "root"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front()) {
            TearDown();
            SetUp();
        }
        Transform* copy = nullptr;
        // "copy" and "copy leaf" have a meaning only after a 'k' step, since copy is null until
        // then.
        auto find = [&](const std::string& who) {
            return who == "root"        ? root
                   : who == "mid"       ? mid
                   : who == "leaf"      ? leaf
                   : who == "other"     ? other
                   : who == "copy"      ? copy
                   : who == "copy leaf" ? copy->GetChild(0)
                                        : nullptr;
        };
        auto everyone = [&] {
            std::vector<Transform*> list = all();
            if (copy) list.insert(list.end(), {copy, copy->GetChild(0)});
            return list;
        };
        // Starts both sides level: no flag is set and expected is empty.
        for (Transform* t : everyone()) t->ClearChanged();
        std::vector<Transform*> expected;  // the plain rule's changed transforms
        auto markBelow = [&](Transform* moved) {
            for (Transform* t : everyone())
                if (t->IsChildOf(moved) && std::find(expected.begin(), expected.end(), t) == expected.end())
                    expected.push_back(t);
        };
        float turn = 5;
        for (const Step& step : c.steps) {
            Transform* t = find(step.who);
            ASSERT_NE(t, nullptr) << step.who;
            if (step.op == 'm') {
                // The angle grows by 7 with each move (5, 12, 19, ...), so repeated moves of one
                // transform always set a new rotation. Reading position() first also means that a
                // move step reads the pose of what it moves.
                t->SetPositionAndRotation(t->position() + Vector3(0.5f, 0, -0.25f), Quaternion::Euler(0, turn, 0));
                turn += 7;
                markBelow(t);
            } else if (step.op == 'c') {
                t->ClearChanged();
                std::erase(expected, t);
            } else if (step.op == 'r') {
                (void)t->position(), (void)t->rotation();
            } else if (step.op == 'p') {
                t->SetParent(other, false);
                // A new parent with the same local values changes the world pose, so it counts as
                // a move of this transform and everything below it.
                markBelow(t);
            } else if (step.op == 'k') {
                copy = Object::Instantiate(t->gameObject(), root, false)->transform();
                // The copied transform must have a child; the only 'k' step copies mid, whose
                // child is leaf.
                expected.insert(expected.end(), {copy, copy->GetChild(0)});  // new transforms start changed
            }
            // Compared after every step and not just at the end, so the message names the first
            // step that went wrong.
            for (Transform* each : everyone()) {
                const bool changed = std::find(expected.begin(), expected.end(), each) != expected.end();
                EXPECT_EQ(each->hasChanged(), changed)
                    << each->gameObject()->name << " after " << step.op << " " << step.who;
            }
        }
        ExpectFresh("at the end");
        if (copy) {
            EXPECT_TRUE(SameBits(copy->GetChild(0)->position(), FreshPosition(copy->GetChild(0))));
            EXPECT_TRUE(SameBits(copy->GetChild(0)->rotation(), FreshRotation(copy->GetChild(0))));
        }
    }
}

// An unscaled transform skips the division by its scale: the answers must be those of dividing, to the
// bit, for the points where a division could tell (signed zeros, the tiniest numbers, infinities).
TEST_F(TransformPoseTest, UnscaledTransformsGiveTheSameInversePointsAsScaledOnes) {
    const float tiny = 1e-40f;  // below the normal range
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 points[] = {
        {3, -1, 8}, {-0.0f, 0.0f, -0.0f}, {tiny, -tiny, 1}, {inf, -inf, 2}, {3e38f, -3e38f, 1e-30f}};
    // Both are set to exactly 1, while root keeps its uneven scale, so the points pass through
    // levels with and without a real division.
    leaf->SetLocalScale({1, 1, 1});
    mid->SetLocalScale({1, 1, 1});
    for (const Vector3& point : points)
        for (Transform* t : {leaf, mid, root, other}) {
            SCOPED_TRACE(t->gameObject()->name + " " + point.ToString());
            // Dividing by 1 keeps the sign of -0.0 and the value of 1e-40, so leaving the division
            // out must too. Infinite points can turn into NaN on the way, which == would never
            // accept but a comparison of bits can.
            EXPECT_TRUE(SameBits(t->InverseTransformPoint(point), FreshInversePoint(t, point)));
        }
}

TEST_F(TransformPoseTest, CopiesWorkOutTheirOwnPose) {
    (void)leaf->position();
    // Leaf's pose was read just before, so the original branch has something remembered. The copy
    // keeps the local values but hangs under other, and would be wrong if it took that pose along.
    Transform* copy = Object::Instantiate(mid->gameObject(), other, false)->transform();
    EXPECT_TRUE(SameBits(copy->position(), FreshPosition(copy)));
    EXPECT_TRUE(SameBits(copy->GetChild(0)->position(), FreshPosition(copy->GetChild(0))));
    EXPECT_TRUE(SameBits(copy->GetChild(0)->rotation(), FreshRotation(copy->GetChild(0))));
    EXPECT_FALSE(SameBits(copy->position(), mid->position())) << "placed under another parent";
}

}  // namespace
