/*
 * Exercises routines (coroutines) and delayed calls by name on a Behaviour, with time moved on by
 * the tests themselves. Ticker is the subject: its coroutines and Beep append text to events, and
 * the tests read that log to learn what resumed and in which order. A typical test gets a ticker
 * from MakeTicker, starts a routine, advances with Step or RunSeconds, then compares events or
 * counts entries by prefix. Some tests change Time::timeScale to tell game time from real time.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"

namespace {

// Counts ticks of its routines, so tests can see when each one resumed.
class Ticker : public Behaviour {
    PITLANE_OBJECT(Ticker, Behaviour)
public:
    std::vector<std::string> events;

    Routine EverySecond() {
        // The loop has no exit, so this routine ends only when something outside stops it. The
        // entry is written after the wait, so "scaled 1" appears one game second after the start.
        for (int i = 1;; ++i) {
            co_await Wait::Seconds(1);
            events.push_back("scaled " + std::to_string(i));
        }
    }
    Routine EveryRealSecond() {
        for (int i = 1;; ++i) {
            co_await Wait::RealSeconds(1);
            events.push_back("real " + std::to_string(i));
        }
    }
    Routine Countdown(int from) {
        // Logs before it waits, so the first entry is there as soon as the routine starts. From 2
        // it gives "count 2", a frame, "count 1", a frame, "go"; from 0 or below the loop is
        // skipped and "go" comes at once.
        for (int i = from; i > 0; --i) {
            events.push_back("count " + std::to_string(i));
            co_await Wait::NextFrame();
        }
        events.push_back("go");
    }
    Routine Inner() {
        events.push_back("inner start");
        co_await Wait::Seconds(0.5f);
        events.push_back("inner end");
    }
    Routine Outer() {
        events.push_back("outer start");
        co_await Inner();
        events.push_back("outer end");
    }
    Routine AfterPhysics() {
        co_await Wait::FixedStep();
        // The flag is read on resuming, so the entry tells in which phase of the frame the wait
        // ended.
        events.push_back(Time::inFixedTimeStep ? "in fixed step" : "outside fixed step");
    }
    void Beep() { events.push_back("beep " + std::to_string(Time::frameCount)); }
};

PITLANE_DEFINE_TYPE(Ticker)
void Ticker::Reflect(TypeBuilder<Ticker>& type) {
    // StartRoutine and Invoke with a name depend on these entries. The routines left out are
    // started here only by passing the coroutine itself.
    type.Method("EverySecond", &Ticker::EverySecond)
        .Method("Countdown", &Ticker::Countdown)
        .Method("Beep", &Ticker::Beep);
}

class RoutineTest : public EngineTest {
protected:
    Ticker* MakeTicker() { return GameObject::Create("ticker")->AddComponent<Ticker>(); }
    int Count(const Ticker* ticker, const std::string& prefix) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        return static_cast<int>(std::count_if(ticker->events.begin(), ticker->events.end(),
                                              [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(RoutineTest, ScaledWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->EverySecond());
    ticker->StartRoutine(ticker->EveryRealSecond());
    // The extra 0.01 s keeps the third one-second wait from falling just past the end of the run.
    RunSeconds(3.01f);
    EXPECT_EQ(Count(ticker, "scaled"), 3);
    EXPECT_EQ(Count(ticker, "real"), 3);

    Time::timeScale = 0.5f;
    RunSeconds(2.0f);  // two real seconds, one game second
    EXPECT_EQ(Count(ticker, "scaled"), 4);
    EXPECT_EQ(Count(ticker, "real"), 5);

    Time::timeScale = 0;
    RunSeconds(2.0f);
    EXPECT_EQ(Count(ticker, "scaled"), 4) << "frozen while paused";
    EXPECT_EQ(Count(ticker, "real"), 7);
}

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenOncePerFrame) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->Countdown(2));
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"count 2"}));
    Step(1);
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"count 2", "count 1"}));
    Step(1);
    EXPECT_EQ(ticker->events.back(), "go");
    EXPECT_EQ(World::Get().RoutineCount(ticker), 0u);
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToTheEnd) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->Outer());
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"outer start", "inner start"}));
    RunSeconds(0.6f);
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(RoutineTest, FixedStepWaitsResumeInsideTheFixedStep) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->AfterPhysics());
    Step(2, 0.02f);
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"in fixed step"}));
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutines) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->EverySecond());
    RunSeconds(1.01f);
    // Off and on again with no frame in between: the routine is not picked up again, so the count
    // stays at 1 through two more seconds.
    ticker->gameObject()->SetActive(false);
    ticker->gameObject()->SetActive(true);
    RunSeconds(2.0f);
    EXPECT_EQ(Count(ticker, "scaled"), 1) << "deactivating stops it for good";

    ticker->StartRoutine(ticker->EverySecond());
    Ref<Ticker> ref = ticker;
    Object::Destroy(ticker->gameObject());
    RunSeconds(2.0f);
    EXPECT_FALSE(ref);
}

TEST_F(RoutineTest, DisablingTheBehaviourKeepsItsRoutinesRunning) {
    Ticker* ticker = MakeTicker();
    ticker->StartRoutine(ticker->EverySecond());
    ticker->SetEnabled(false);
    RunSeconds(1.01f);
    EXPECT_EQ(Count(ticker, "scaled"), 1);
}

TEST_F(RoutineTest, StartedAndStoppedByNameAndId) {
    Ticker* ticker = MakeTicker();
    RoutineId id = ticker->StartRoutine("Countdown", 3);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ticker->events, (std::vector<std::string>{"count 3"}));
    // The routine is suspended at its first NextFrame here. Without the stop, three steps would
    // have added "count 2", "count 1" and "go".
    ticker->StopRoutine(id);
    Step(3);
    EXPECT_EQ(ticker->events.size(), 1u);

    EXPECT_EQ(ticker->StartRoutine("NoSuchRoutine"), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Ticker has no routine 'NoSuchRoutine'"));
    EXPECT_EQ(ticker->StartRoutine("Countdown", std::string("three")), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Ticker.Countdown: argument does not fit"));
}

TEST_F(RoutineTest, InvokesFireByNameInGameTime) {
    Ticker* ticker = MakeTicker();
    ticker->Invoke("Beep", 0.5f);
    EXPECT_TRUE(ticker->IsInvoking("Beep"));
    RunSeconds(0.45f);
    EXPECT_EQ(Count(ticker, "beep"), 0);
    RunSeconds(0.1f);
    EXPECT_EQ(Count(ticker, "beep"), 1);
    EXPECT_FALSE(ticker->IsInvoking("Beep"));

    ticker->InvokeRepeating("Beep", 0, 0.25f);
    RunSeconds(0.9f);  // fires now and after 0.25, 0.5 and 0.75 s
    // The 1 is the single Invoke from before, which is still in events.
    EXPECT_EQ(Count(ticker, "beep"), 1 + 4);
    ticker->CancelInvoke("Beep");
    RunSeconds(1.0f);
    EXPECT_EQ(Count(ticker, "beep"), 5);

    Time::timeScale = 0;
    ticker->Invoke("Beep", 0.1f);
    RunSeconds(1.0f);
    EXPECT_EQ(Count(ticker, "beep"), 5) << "paused game time holds invokes";
}

TEST_F(RoutineTest, InvokeOfAnUnknownMethodIsLoggedAndIgnored) {
    Ticker* ticker = MakeTicker();
    ticker->Invoke("Explode", 0.1f);
    ticker->InvokeRepeating("Beep", 0, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Invoke: Ticker has no method 'Explode'"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "repeat rate"));
    EXPECT_FALSE(ticker->IsInvoking("Explode"));
    RunSeconds(0.5f);
    EXPECT_EQ(Count(ticker, "beep"), 0);
}

TEST_F(RoutineTest, InvokesDieWithTheirObject) {
    Ticker* ticker = MakeTicker();
    ticker->InvokeRepeating("Beep", 0.1f, 0.1f);
    // Destroyed before the first 0.1 s delay is over. The World is asked afterwards, not the
    // ticker, because the ticker goes with its object.
    Object::Destroy(ticker->gameObject());
    RunSeconds(1.0f);
    EXPECT_FALSE(World::Get().IsInvoking(ticker, "Beep"));
}

}  // namespace
