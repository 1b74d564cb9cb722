#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

std::vector<std::string>& Journal() { return Recorder::journal(); }

// Behaviours with only some of the frame callbacks: the walks visit each for what it has.
class StartOnly : public Behaviour {
    PITLANE_OBJECT(StartOnly, Behaviour)
public:
    std::string label = "s";
    void Start() override { Journal().push_back(label + ".Start"); }
};

class LateOnly : public Behaviour {
    PITLANE_OBJECT(LateOnly, Behaviour)
public:
    std::string label = "l";
    void Start() override { Journal().push_back(label + ".Start"); }
    void LateUpdate() override { Journal().push_back(label + ".LateUpdate"); }
};

// Inherits LateOnly's table but has an Update of its own.
class LateAndUpdate : public LateOnly {
public:
    void Update() override { Journal().push_back(label + ".Update"); }
};

// Declares nothing itself: its base's callbacks are the ones that run.
class InheritsLate : public LateOnly {
    PITLANE_OBJECT(InheritsLate, LateOnly)
};

// Switches another behaviour on from its Update.
class Switcher : public Behaviour {
    PITLANE_OBJECT(Switcher, Behaviour)
public:
    Ref<Behaviour> target;
    void Update() override {
        Journal().push_back("switch.Update");
        if (Behaviour* b = target) b->SetEnabled(true);
    }
};

// Poses something for the picture in Update and LateUpdate; its FixedUpdate does real work.
class Poser : public Behaviour {
    PITLANE_OBJECT(Poser, Behaviour)
public:
    std::string label = "p";
    void Start() override { Journal().push_back(label + ".Start"); }
    void Update() override { Journal().push_back(label + ".Update"); }
    void FixedUpdate() override { Journal().push_back(label + ".FixedUpdate"); }
    void LateUpdate() override { Journal().push_back(label + ".LateUpdate"); }
};

// No table of its own: nothing says its callbacks only serve the picture.
class PoserWithWork : public Poser {};

// Notes, as it goes, which of its kind a search still finds, and keeps a routine running.
class Census : public Behaviour {
    PITLANE_OBJECT(Census, Behaviour)
public:
    std::string label = "n";
    void Start() override { StartRoutine(Tick()); }
    Routine Tick() {
        for (;;) co_await Wait::NextFrame();
    }
    void OnDestroy() override {
        std::string seen = label + " sees";
        for (Census* other : FindObjectsOfType<Census>(true)) seen += " " + other->label;
        for (Census* other : gameObject()->GetComponentsInChildren<Census>(true)) seen += " /" + other->label;
        Journal().push_back(seen);
    }
};

PITLANE_DEFINE_TYPE(Census)
void Census::Reflect(TypeBuilder<Census>&) {}

PITLANE_DEFINE_TYPE(Poser)
void Poser::Reflect(TypeBuilder<Poser>& type) { type.DrawingOnly(Behaviour::kUpdate | Behaviour::kLateUpdate); }

PITLANE_DEFINE_TYPE(StartOnly)
PITLANE_DEFINE_TYPE(LateOnly)
PITLANE_DEFINE_TYPE(InheritsLate)
PITLANE_DEFINE_TYPE(Switcher)
void StartOnly::Reflect(TypeBuilder<StartOnly>&) {}
void LateOnly::Reflect(TypeBuilder<LateOnly>&) {}
void InheritsLate::Reflect(TypeBuilder<InheritsLate>&) {}
void Switcher::Reflect(TypeBuilder<Switcher>&) {}

class FrameWalkTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterTestBehaviours();
        Journal().clear();
    }
};

TEST_F(FrameWalkTest, TypesKnowWhichFrameCallbacksTheyOverride) {
    struct Case {
        const TypeInfo& type;
        unsigned callbacks;
    };
    const Case cases[] = {
        {TypeOf<Behaviour>(), 0},
        {TypeOf<StartOnly>(), 0},
        {TypeOf<LateOnly>(), Behaviour::kLateUpdate},
        {TypeOf<InheritsLate>(), Behaviour::kLateUpdate},
        {TypeOf<Recorder>(), Behaviour::kUpdate | Behaviour::kFixedUpdate | Behaviour::kLateUpdate},
        {TypeOf<EarlyRecorder>(), Behaviour::kUpdate | Behaviour::kFixedUpdate | Behaviour::kLateUpdate},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type.frameCallbacks, c.callbacks) << c.type.name;
}

TEST_F(FrameWalkTest, EachBehaviourStartsOnceInOrderAndHearsOnlyWhatItHas) {
    GameObject::Create("a")->AddComponent<StartOnly>()->label = "a";
    GameObject::Create("b")->AddComponent<LateOnly>()->label = "b";
    GameObject::Create("c")->AddComponent<LateAndUpdate>()->label = "c";
    GameObject::Create("d")->AddComponent<InheritsLate>()->label = "d";
    Step(2, 0.01f);
    const std::vector<std::string> frame = {"b.LateUpdate", "c.LateUpdate", "d.LateUpdate"};
    std::vector<std::string> expected = {"a.Start", "b.Start", "c.Start", "d.Start", "c.Update"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("c.Update");
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(Journal(), expected) << "a type without a table of its own still gets the Update it declares";
}

TEST_F(FrameWalkTest, BehaviourSwitchedOnMidFrameStartsBeforeItsFirstCallback) {
    // The target comes first in order, so this frame's walks have already passed it when it is switched on.
    struct Case {
        bool hasUpdate;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"switch.Update", "t.Start", "t.LateUpdate", "switch.Update", "t.LateUpdate"}},
        {true, {"switch.Update", "t.Start", "t.LateUpdate", "t.Update", "switch.Update", "t.LateUpdate"}},
    };
    for (const Case& c : cases) {
        Journal().clear();
        GameObject* object = GameObject::Create("t");
        LateOnly* target = c.hasUpdate ? object->AddComponent<LateAndUpdate>() : object->AddComponent<LateOnly>();
        target->label = "t";
        target->SetEnabled(false);
        GameObject::Create("switch")->AddComponent<Switcher>()->target = target;
        Step(2, 0.01f);
        EXPECT_EQ(Journal(), c.expected) << (c.hasUpdate ? "with" : "without") << " an Update";
        Object::DestroyImmediate(object);
        Object::DestroyImmediate(GameObject::Find("switch"));
    }
}

// The walks keep their copies of the behaviour lists from frame to frame; a walk started from inside
// another must not disturb the outer one's copy.
TEST_F(FrameWalkTest, AWalkInsideAWalkLeavesTheOuterWalkWhole) {
    struct Nester : LateOnly {
        void Update() override {
            Journal().push_back(label + ".Update");
            World::Get().RunLateUpdates();
        }
    };
    GameObject::Create("a")->AddComponent<LateAndUpdate>()->label = "a";
    GameObject::Create("b")->AddComponent<LateOnly>()->label = "b";  // in one list only
    GameObject::Create("n")->AddComponent<Nester>()->label = "n";
    GameObject::Create("z")->AddComponent<LateAndUpdate>()->label = "z";
    Step(1, 0.01f);
    Journal().clear();
    Step(1, 0.01f);
    const std::vector<std::string> late = {"a.LateUpdate", "b.LateUpdate", "n.LateUpdate", "z.LateUpdate"};
    std::vector<std::string> expected = {"a.Update", "n.Update"};
    expected.insert(expected.end(), late.begin(), late.end());
    expected.push_back("z.Update");
    expected.insert(expected.end(), late.begin(), late.end());
    EXPECT_EQ(Journal(), expected);
}

TEST_F(FrameWalkTest, DrawingOnlyCallbacksAreLeftOutWhileNothingIsDrawn) {
    GameObject::Create("a")->AddComponent<Poser>()->label = "a";  // there before drawing stops
    Step(1, 0.02f);
    Journal().clear();
    World::Get().SetDrawing(false);
    GameObject::Create("b")->AddComponent<Poser>()->label = "b";  // comes while nothing is drawn
    GameObject::Create("c")->AddComponent<PoserWithWork>()->label = "c";
    GameObject::Create("d")->AddComponent<LateAndUpdate>()->label = "d";
    Step(1, 0.02f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"b.Start", "c.Start", "d.Start", "a.FixedUpdate", "b.FixedUpdate",
                                        "c.FixedUpdate", "c.Update", "d.Update", "c.LateUpdate", "d.LateUpdate"}))
        << "starts and fixed steps still run; a type without a table of its own keeps every callback";

    Journal().clear();
    World::Get().SetDrawing(true);
    Step(1, 0.02f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "c.FixedUpdate", "a.Update",
                                                   "b.Update", "c.Update", "d.Update", "a.LateUpdate", "b.LateUpdate",
                                                   "c.LateUpdate", "d.LateUpdate"}))
        << "back in their places once something is drawn again";
}

// Clearing the world leaves its lists whole until everything is gone; what a search finds on the way must
// be what destroying the objects one by one would let it find: nothing already destroyed.
TEST_F(FrameWalkTest, SearchesWhileTheWorldIsClearedFindOnlyWhatIsLeft) {
    auto build = [this] {
        std::vector<GameObject*> roots;
        for (const char* name : {"a", "b", "c"}) {
            GameObject* object = GameObject::Create(name);
            object->AddComponent<Census>()->label = name;
            GameObject* child = GameObject::Create(std::string(name) + "1");
            child->transform()->SetParent(object->transform());
            child->AddComponent<Census>()->label = std::string(name) + "1";
            roots.push_back(object);
        }
        roots[1]->SetActive(false);
        Step(1, 0.02f);
        return roots;
    };
    Journal().clear();
    for (GameObject* root : build()) Object::DestroyImmediate(root);
    const std::vector<std::string> oneByOne = Journal();
    ASSERT_EQ(oneByOne.size(), 6u);

    build();
    Journal().clear();
    World::Get().Clear();
    EXPECT_EQ(Journal(), oneByOne);
    EXPECT_EQ(Object::FindObjectsOfType<Census>(true).size(), 0u);
    // The routines went with their owners: the world runs on empty.
    Step(2, 0.02f);

    // Trees destroyed against the order they were made are each found and gone all the same.
    std::vector<GameObject*> roots = build();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) Object::DestroyImmediate(*it);
    EXPECT_EQ(Object::FindObjectsOfType<Census>(true).size(), 0u);
    for (const char* name : {"a", "a1", "c", "c1"}) EXPECT_EQ(GameObject::Find(name), nullptr) << name;
    Step(2, 0.02f);
}

TEST_F(FrameWalkTest, SearchesByTypeFollowActivityAndNewComponents) {
    GameObject* first = GameObject::Create("first");
    GameObject* second = GameObject::Create("second");
    Recorder* a = first->AddComponent<Recorder>();
    Recorder* b = second->AddComponent<Recorder>();
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, b}));

    first->SetActive(false);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{b}));
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(true), (std::vector<Recorder*>{a, b}));
    first->SetActive(true);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, b})) << "back in creation order";

    Recorder* c = first->AddComponent<Recorder>();
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, c, b})) << "objects in creation order";
    Object::DestroyImmediate(a);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{c, b}));
    Object::DestroyImmediate(second);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{c}));
}

}  // namespace
