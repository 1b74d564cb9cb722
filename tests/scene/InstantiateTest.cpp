/*
 * Checks what copying an object tree carries over: field values, component state and references,
 * which are redirected when they point inside the copied tree. Most tests build an original, copy
 * it through the object or a component on it, then inspect the copy or the callbacks it
 * journalled. The last one covers moving a whole root to another scene.
 */
#include <gtest/gtest.h>

#include "platform/core/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

class InstantiateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Recorder::journal().clear();
    }
};

TEST_F(InstantiateTest, ReferencesInsideTheCopyPointIntoTheCopy) {
    GameObject* outside = GameObject::Create("outside");
    GameObject* car = GameObject::Create("car");
    GameObject* body = GameObject::Create("body");
    body->transform()->SetParent(car->transform(), false);
    body->transform()->SetLocalPosition({0, 1, 0});
    Linker* link = car->AddComponent<Linker>();
    Linker* bodyLink = body->AddComponent<Linker>();
    link->target = body;
    link->anchor = body->transform();
    link->peer = bodyLink;
    // One entry inside the tree, one outside and one null, so the list covers each way a reference
    // can be treated.
    link->targets = {body, outside, nullptr};
    link->numbers = {3, 1, 4};
    link->count = 7;
    link->title = "fast";
    bodyLink->target = outside;

    // Copying through a component copies its whole object with the children, and returns the
    // matching component on the new root.
    Linker* copy = Object::Instantiate(link);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, link);
    GameObject* copyCar = copy->gameObject();
    GameObject* copyBody = copyCar->transform()->Find("body")->gameObject();
    EXPECT_EQ(copyCar->name, "car(Clone)");
    EXPECT_EQ(copyBody->name, "body") << "only the root is renamed";
    EXPECT_EQ(copy->target.get(), copyBody);
    EXPECT_EQ(copy->anchor.get(), copyBody->transform());
    EXPECT_EQ(copy->peer.get(), copyBody->GetComponent<Linker>());
    ASSERT_EQ(copy->targets.size(), 3u);
    EXPECT_EQ(copy->targets[0].get(), copyBody);
    EXPECT_EQ(copy->targets[1].get(), outside) << "a reference outside the copy stays";
    EXPECT_EQ(copy->targets[2].get(), nullptr);
    EXPECT_EQ(copyBody->GetComponent<Linker>()->target.get(), outside);
    EXPECT_EQ(copy->numbers, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(copy->count, 7);
    EXPECT_EQ(copy->title, "fast");
    EXPECT_FLOAT_EQ(copyBody->transform()->localPosition().y, 1);
}

TEST_F(InstantiateTest, ACopyCarriesCurrentValuesAndWakesAtItsPlace) {
    GameObject* original = GameObject::Create("ghost");
    Recorder* recorder = original->AddComponent<Recorder>();
    recorder->label = "changed at run time";
    recorder->SetEnabled(false);
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({100, 0, 0});
    // The original's own waking is in the journal by now; only what the copy causes should remain.
    Recorder::journal().clear();

    // The place given is in world space: under a parent at x = 100 the copy must still read x = 5,
    // not 105.
    Recorder* copy = Object::Instantiate(recorder, Vector3{5, 0, 5}, Quaternion::Euler(0, 90, 0), parent->transform());
    EXPECT_EQ(copy->label, "changed at run time");
    EXPECT_FALSE(copy->enabled());
    // The entry bears the copied label, so values are in place before Awake runs; being disabled,
    // the copy gets no OnEnable.
    EXPECT_EQ(Recorder::journal(), (std::vector<std::string>{"changed at run time.Awake"}));
    EXPECT_NEAR(copy->transform()->position().x, 5, 1e-4);
    EXPECT_NEAR(copy->transform()->forward().x, 1, 1e-4);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
}

TEST_F(InstantiateTest, AnInactiveTemplateGivesAnInactiveCopy) {
    GameObject* original = GameObject::Create("template");
    original->AddComponent<Recorder>();
    original->SetActive(false);
    Recorder::journal().clear();
    GameObject* copy = Object::Instantiate(original);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(Recorder::journal().empty());
    copy->SetActive(true);
    // Awake was held back, not lost: it runs on the copy's first activation, followed by OnEnable.
    EXPECT_EQ(Recorder::journal(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(InstantiateTest, CopyingNothingIsAnError) {
    // A bare nullptr carries no object type, so the cast says which kind is being copied.
    EXPECT_EQ(Object::Instantiate(static_cast<GameObject*>(nullptr)), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Instantiate"));
}

TEST_F(InstantiateTest, DontDestroyOnLoadMovesTheWholeRoot) {
    GameObject* root = GameObject::Create("session");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    // Called on a component of the child, yet the root above it moves too, so parent and child
    // stay in one scene.
    Object::DontDestroyOnLoad(child->AddComponent<Recorder>());
    EXPECT_EQ(root->scene().name(), "DontDestroyOnLoad");
    EXPECT_EQ(child->scene().name(), "DontDestroyOnLoad");
    EXPECT_TRUE(child->activeInHierarchy());
}

}  // namespace
