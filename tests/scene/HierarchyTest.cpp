/*
 * Checks how objects behave as a tree: how searches order and filter what they find, how a change
 * of parent treats position, how rotation maps directions, and how activity passes down. The tests
 * build small trees and read the results back from transforms, searches or the journal that
 * recorders write to. That journal is shared, so it is emptied before each test.
 */
#include <gtest/gtest.h>

#include "platform/core/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

class HierarchyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Recorder::journal().clear();
    }
    // Parents with the keep-world flag off, so the new object's local values stay as created and
    // it sits relative to its parent.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
        GameObject* object = GameObject::Create(name);
        if (parent) object->transform()->SetParent(parent->transform(), false);
        return object;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(HierarchyTest, SearchesWalkInCreationAndChildOrder) {
    GameObject* root = Make("root");
    GameObject* a = Make("a", root);
    GameObject* a1 = Make("a1", a);
    GameObject* b = Make("b", root);
    // Components are added in the order b, a1, root, a, unlike creation or tree order, so a search
    // that followed the order of adding would fail the checks below.
    for (GameObject* object : {b, a1, root, a}) object->AddComponent<Recorder>()->label = object->name;
    b->SetActive(false);

    auto labels = [](const std::vector<Recorder*>& found) {
        std::vector<std::string> names;
        for (Recorder* r : found) names.push_back(r->label);
        return names;
    };
    EXPECT_EQ(labels(root->GetComponentsInChildren<Recorder>()), (std::vector<std::string>{"root", "a", "a1"}));
    EXPECT_EQ(labels(root->GetComponentsInChildren<Recorder>(true)),
              (std::vector<std::string>{"root", "a", "a1", "b"}));
    EXPECT_EQ(labels(Object::FindObjectsOfType<Recorder>()), (std::vector<std::string>{"root", "a", "a1"}))
        << "objects in creation order, inactive ones left out";
    EXPECT_EQ(a1->GetComponentInParent<Recorder>()->label, "a1");
    EXPECT_EQ(a->GetComponentInChildren<Recorder>()->label, "a");
    EXPECT_EQ(GameObject::Find("root/a/a1"), a1);
    EXPECT_EQ(GameObject::Find("a1"), a1);
    EXPECT_EQ(GameObject::Find("b"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(root->transform()->Find("b")->gameObject(), b) << "but a transform finds its inactive children";
}

TEST_F(HierarchyTest, TagSearchKeepsCreationOrder) {
    GameObject* first = Make("first");
    GameObject* second = Make("second");
    first->tag = second->tag = "Player";
    EXPECT_EQ(GameObject::FindWithTag("Player"), first);
    first->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Player"), second);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
    EXPECT_EQ(GameObject::FindWithTag("CheckPoint"), nullptr);
}

TEST_F(HierarchyTest, ReparentingKeepsWorldPlaceOrLocalValues) {
    GameObject* parent = Make("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    GameObject* child = Make("child");
    child->transform()->SetPosition({10, 0, 5});

    child->transform()->SetParent(parent->transform(), true);
    // The child sits 5 along world z from the parent. With the parent turned 90 degrees, its local
    // x axis points along world -z, so that offset reads as local x = -5.
    ExpectNear(child->transform()->position(), {10, 0, 5});
    ExpectNear(child->transform()->localPosition(), {-5, 0, 0});

    child->transform()->SetParent(nullptr, true);
    // Without a parent, the child's local values equal its world place (10, 0, 5). Kept under the
    // turned parent, they mean 10 along -z and 5 along +x: (5, 0, -10) plus the parent's (10, 0,
    // 0) is (15, 0, -10).
    child->transform()->SetParent(parent->transform(), false);
    ExpectNear(child->transform()->localPosition(), {10, 0, 5});
    ExpectNear(child->transform()->position(), {15, 0, -10});
    EXPECT_EQ(child->transform()->root(), parent->transform());
    EXPECT_EQ(child->transform()->GetSiblingIndex(), 0);
}

TEST_F(HierarchyTest, DirectionsAndPointsFollowTheLeftHandedConvention) {
    Transform* t = Make("t")->transform();
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    ExpectNear(t->forward(), Vector3::right);  // yaw grows turning right
    ExpectNear(t->right(), Vector3::back);
    t->SetPosition({1, 2, 3});
    t->SetLocalScale({2, 2, 2});
    Vector3 world = t->TransformPoint({0, 0, 1});
    // Scale comes first, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
    // 0), then (3, 2, 3).
    ExpectNear(world, {3, 2, 3});
    ExpectNear(t->InverseTransformPoint(world), {0, 0, 1});
    ExpectNear(t->InverseTransformDirection(Vector3::right), Vector3::forward);

    t->LookAt(Vector3{1, 2, -7});
    ExpectNear(t->forward(), Vector3::back);
    t->Rotate({0, 90, 0});
    ExpectNear(t->forward(), Vector3::left);
}

TEST_F(HierarchyTest, ParentingIntoAnInactiveParentSwitchesOff) {
    GameObject* parent = Make("parent");
    parent->SetActive(false);
    GameObject* child = Make("child");
    child->AddComponent<Recorder>();
    // Adding the component to an active object has already journalled its waking; what is left
    // shows the effect of the parenting alone.
    Recorder::journal().clear();
    child->transform()->SetParent(parent->transform());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Recorder::journal(), (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(HierarchyTest, ParentingCannotMakeALoop) {
    GameObject* a = Make("a");
    GameObject* b = Make("b", a);
    // b is already under a, so this would close a ring; the request is dropped and both parents
    // stay as they were.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_EQ(b->transform()->parent(), a->transform());
}

}  // namespace
