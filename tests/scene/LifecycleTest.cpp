/*
 * Checks when behaviours hear their callbacks, from waking to destruction. Recorders write to one
 * shared journal and keep counters; a test advances time in whole frames and compares what was
 * written, in order. Awake and OnEnable run as a component is added to an active object, while
 * Start waits for the next frame. Frame lengths matter: the fixed step is 0.02 s, so a single
 * first frame of 0.01 s holds no fixed step.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

class LifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterTestBehaviours();
        Recorder::journal().clear();
    }
    std::vector<std::string>& journal() { return Recorder::journal(); }
    // Fixed steps fall on frames by the accumulator; most checks are about the rest.
    std::vector<std::string> FrameEvents() {
        std::vector<std::string> events;
        for (const std::string& e : journal())
            if (e.find("FixedUpdate") == std::string::npos) events.push_back(e);
        return events;
    }
};

struct StepCase {
    float timeScale;
    float frameDt;
    int frames;
    int fixedSteps;  // expected over the whole run
};

// Joins the lifecycle fixture with a parameter, so each case runs as a test of its own with a
// fresh set-up.
class FixedStepCount : public LifecycleTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepCount, FollowsScaledTimeWhateverTheFrameLength) {
    const StepCase c = GetParam();
    Time::timeScale = c.timeScale;
    Recorder* recorder = GameObject::Create("r")->AddComponent<Recorder>();
    Step(c.frames, c.frameDt);
    EXPECT_EQ(recorder->updateCount, c.frames);
    EXPECT_EQ(recorder->fixedCount, c.fixedSteps);
    // When paused no step has run, so there is no recorded delta to compare.
    if (c.fixedSteps > 0) {
        EXPECT_FLOAT_EQ(recorder->lastFixedDelta, Time::fixedDeltaTime);
    }
    // The cap applies to the frame length before scaling: a 1 s frame counts as 1/3 s, and three
    // of them give 1 s of game time.
    EXPECT_NEAR(Time::time, c.timeScale * std::min(c.frameDt, Time::maximumDeltaTime) * c.frames, 1e-3);
}

// Each running case covers 1 s of scaled time, so 50 steps of 0.02 s: for example 0.5 * 0.05 * 40
// = 1. The last case would give 150 steps if its frames were not capped.
INSTANTIATE_TEST_SUITE_P(Scales, FixedStepCount,
                         ::testing::Values(StepCase{1, 0.01f, 100, 50},  // shorter frames than the step
                                           StepCase{1, 0.05f, 20, 50},   // longer frames: several steps each
                                           StepCase{0.5f, 0.02f, 100, 50}, StepCase{0.5f, 0.05f, 40, 50},
                                           StepCase{0, 0.02f, 30, 0},   // paused: no steps, frames go on
                                           StepCase{1, 1.0f, 3, 50}));  // a frame is capped at 1/3 s

TEST_F(LifecycleTest, OneFrameRunsCallbacksInTheFrameOrder) {
    GameObject::Create("r")->AddComponent<Recorder>();
    // The frame is as long as one fixed step, so exactly one FixedUpdate falls in it.
    Step(1, 0.02f);
    std::vector<std::string> expected = {"r.Awake",       "r.OnEnable", "r.Start",
                                         "r.FixedUpdate", "r.Update",   "r.LateUpdate"};
    EXPECT_EQ(journal(), expected);
}

TEST_F(LifecycleTest, AwakeWaitsForFirstActivationAndStartForEnabling) {
    GameObject* object = GameObject::Create("r");
    object->SetActive(false);
    Recorder* recorder = object->AddComponent<Recorder>();
    // Both switches are off, so each can be turned on by itself to show what it releases: activity
    // brings Awake, enabling brings OnEnable and then Start.
    recorder->SetEnabled(false);
    Step(2);
    EXPECT_TRUE(journal().empty()) << "an inactive object hears nothing";

    object->SetActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"r.Awake"})) << "a disabled behaviour still wakes";
    Step(2);
    EXPECT_EQ(recorder->updateCount, 0);

    recorder->SetEnabled(true);
    Step(1);
    EXPECT_EQ(FrameEvents(),
              (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));

    journal().clear();
    object->SetActive(false);
    object->SetActive(true);
    Step(1);
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.Update", "r.LateUpdate"}))
        << "Awake and Start happen once";
}

TEST_F(LifecycleTest, ChildrenFollowTheirParentsActivity) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    Recorder* recorder = child->AddComponent<Recorder>();
    parent->SetActive(false);
    // The child's own switch is untouched; only its effective state follows the parent, which is
    // why it comes back when the parent does.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(recorder->isActiveAndEnabled());
    Step(1);
    EXPECT_EQ(recorder->updateCount, 0);
    parent->SetActive(true);
    Step(1);
    EXPECT_EQ(recorder->updateCount, 1);
}

TEST_F(LifecycleTest, DeclaredExecutionOrderBeatsCreationOrder) {
    Recorder* late = GameObject::Create("late")->AddComponent<Recorder>();
    late->label = "late";
    EarlyRecorder* early = GameObject::Create("early")->AddComponent<EarlyRecorder>();
    early->label = "early";
    // Removes the Awake and OnEnable entries, which were written at adding, before the labels were
    // set.
    journal().clear();
    Step(1, 0.01f);
    // The order holds within each phase: both Starts come before any Update, and both Updates
    // before any LateUpdate.
    std::vector<std::string> expected = {"early.Start", "late.Start",       "early.Update",
                                         "late.Update", "early.LateUpdate", "late.LateUpdate"};
    EXPECT_EQ(journal(), expected);
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    Recorder* recorder = child->AddComponent<Recorder>();
    // These turn false once their object is gone, where the raw pointers would be left dangling.
    Ref<GameObject> parentRef = parent;
    Ref<Recorder> recorderRef = recorder;
    Step(1);
    journal().clear();

    Object::Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the frame ends";
    EXPECT_TRUE(recorderRef);
    Step(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(recorderRef) << "children go with their parent";
    // Destroy was called before this frame, yet the frame's callbacks still run; OnDisable and
    // OnDestroy follow LateUpdate.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("child"), nullptr);
}

TEST_F(LifecycleTest, DestroyWithDelayAndDestroyImmediate) {
    Ref<GameObject> later = GameObject::Create("later");
    Ref<GameObject> now = GameObject::Create("now");
    Object::Destroy(later, 0.5f);
    Object::DestroyImmediate(now);
    EXPECT_FALSE(now);
    // 0.4 s is short of the 0.5 s delay, and 0.6 s in total is past it.
    RunSeconds(0.4f);
    EXPECT_TRUE(later);
    RunSeconds(0.2f);
    EXPECT_FALSE(later);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject* object = GameObject::Create("r");
    Ref<Recorder> recorder = object->AddComponent<Recorder>();
    Object::Destroy(recorder.get());
    Step(1);
    EXPECT_FALSE(recorder);
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(GameObject::Find("r"), nullptr);
}

TEST_F(LifecycleTest, ObjectsMadeDuringUpdateStartBeforeTheirFirstUpdate) {
    struct Spawner : Recorder {
        void Update() override {
            Recorder::Update();
            // The base call has just raised the count, so this holds in the first update only and
            // one object is spawned.
            if (updateCount == 1) {
                GameObject* object = GameObject::Create("spawned");
                object->SetActive(false);  // so that its label is set before it wakes
                object->AddComponent<Recorder>()->label = "spawned";
                object->SetActive(true);
            }
        }
    };
    GameObject::Create("spawner")->AddComponent<Spawner>()->label = "spawner";
    Step(2, 0.01f);
    auto at = [&](const std::string& entry) {
        // A missing entry gives the journal's size, past every real position, so an absent event
        // on the left of a comparison fails it.
        return std::find(journal().begin(), journal().end(), entry) - journal().begin();
    };
    EXPECT_LT(at("spawned.Awake"), at("spawner.LateUpdate")) << "wakes at once";
    EXPECT_LT(at("spawned.Start"), at("spawned.Update"));
    // Two frames but one Update: made during the first frame's updates, the object joins them from
    // the second.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "spawned.Update"), 1);
}

}  // namespace
