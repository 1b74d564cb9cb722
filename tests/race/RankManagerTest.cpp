/*
 * Checks how the standings are sorted and when ranks are written back to the racers. A test
 * creates the standings, adds racers and calls RefreshRacerCount so that they are listed, then
 * sets their values and steps frames. The sorted list and the rank stored on each racer are
 * checked separately, because the list follows within a few frames while ranks are written on a
 * slower timer. Completion decides the order by default; speed trap and drift races use their own
 * measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scene/GameObject.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Ranker.h"
#include "race/Statistics.h"
#include "support/RaceFixture.h"

namespace {

// Standings on their own: racers whose completion the test sets, no route, no race unless asked for.
class RankManagerTest : public RaceTest {
protected:
    // For other race types the race object is inactive while the component is added, so its type
    // is already set when it becomes active. The standings are created last and find the race in
    // place.
    RankManager* MakeStandings(RaceType type) {
        if (type != RaceType::Circuit) {
            // Only the race type matters here; the scene holds no track.
            GameObject* object = GameObject::Create("Race");
            object->SetActive(false);
            object->AddComponent<RaceManager>()->_raceType = type;
            object->SetActive(true);
        }
        return GameObject::Create("Standings")->AddComponent<RankManager>();
    }
    Statistics* MakeRacer(const std::string& name) {
        GameObject* racer = GameObject::Create(name);
        auto* stats = racer->AddComponent<Statistics>();
        stats->racerDetails.vehicleName = name;
        racer->AddComponent<ProgressTracker>();
        return stats;
    }
    // Needs the ProgressTracker that MakeRacer adds. Leaving out the rank resets it to 0, so a
    // test that changes only the completion has to pass the current rank along.
    static void Set(Statistics* racer, float completion, int rank = 0) {
        racer->GetComponent<ProgressTracker>()->raceCompletion = completion;
        racer->rank = rank;
    }
};

// NaN compares below every number, even -1000, and equal to another NaN. Without that rule, NaN
// would give the sort no consistent order, since its ordinary comparisons are all false.
TEST_F(RankManagerTest, CompareOrdersByCompletionWithNaNFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        int expected;
    };
    for (const Case& c : {Case{40, 35.5f, 1}, Case{35.5f, 40, -1}, Case{40, 40, 0}, Case{nan, -1000, -1},
                          Case{-1000, nan, 1}, Case{nan, nan, 0}}) {
        Ranker x, y;
        x.raceCompletion = c.x;
        y.raceCompletion = c.y;
        EXPECT_EQ(Ranker::Compare(x, y), c.expected) << c.x << " vs " << c.y;
    }
}

TEST_F(RankManagerTest, EqualCompletionKeepsTheOrderTheRacersHad) {
    RankManager* standings = MakeStandings(RaceType::Circuit);
    Statistics* a = MakeRacer("A");
    Statistics* b = MakeRacer("B");
    Statistics* c = MakeRacer("C");
    standings->RefreshRacerCount();
    Set(a, 40, 2);
    // A and B tie at 40, and B holds the better rank although it was created second. The expected
    // B, A therefore comes from the earlier ranks and not from creation order.
    Set(b, 40, 1);
    Set(c, 35.5f, 3);
    Step(1);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(standings->totalRacers, 3);
    EXPECT_EQ(standings->currentRacers, 3);
}

TEST_F(RankManagerTest, RanksAreWrittenAfterATenthOfASecondAndThenTwiceASecond) {
    MakeStandings(RaceType::Circuit);
    Statistics* a = MakeRacer("A");
    Statistics* b = MakeRacer("B");
    RankManager::instance->RefreshRacerCount();
    Set(a, 10);
    Set(b, 20);
    Step(3);  // 0.05 s
    // Still the 0 from Set, which shows that no rank has been written yet.
    EXPECT_EQ(a->rank, 0);
    Step(6);  // 0.15 s
    EXPECT_EQ(b->rank, 1);
    EXPECT_EQ(a->rank, 2);
    Set(a, 30, a->rank);
    Step(6);  // 0.25 s: A leads the list, its rank waits for the next half second
    EXPECT_EQ(Standings().front(), "A");
    EXPECT_EQ(a->rank, 2);
    // The first write came at about 0.1 s, so the next is due at about 0.6 s; these 24 frames go
    // just past it.
    Step(24);  // 0.65 s
    EXPECT_EQ(a->rank, 1);
    EXPECT_EQ(b->rank, 2);
}

TEST_F(RankManagerTest, KnockedOutRacersStayBehindTheLiveOnesLatestFirst) {
    RankManager* standings = MakeStandings(RaceType::Circuit);
    std::vector<Statistics*> racers{MakeRacer("A"), MakeRacer("B"), MakeRacer("C"), MakeRacer("D")};
    standings->RefreshRacerCount();
    Set(racers[0], 50, 1);
    Set(racers[1], 40, 2);
    Set(racers[2], 30, 3);
    Set(racers[3], 20, 4);
    Step(1);
    ASSERT_EQ(Standings(), (std::vector<std::string>{"A", "B", "C", "D"}));

    // The leader times out: it must keep its line, behind everyone still racing.
    racers[0]->knockedOut = true;
    standings->RefreshRacerCount();
    EXPECT_EQ(standings->currentRacers, 3);
    EXPECT_EQ(standings->totalRacers, 4);
    Step(5);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"B", "C", "D", "A"}));
    // The expected value is A's completion of 50 less one ten-thousandth, 49.9999. It is kept
    // after the knock-out, so sorting by completion alone would put A first again.
    EXPECT_NEAR(standings->racerRanks[3].raceCompletion, 50 - 1.0f / 10000, 1e-4f) << "its last values stay";

    racers[3]->knockedOut = true;
    standings->RefreshRacerCount();
    // C moves ahead of B, 45 against 40, to show that the live racers are still sorted among
    // themselves after others have gone out.
    Set(racers[2], 45, 2);
    Step(5);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"C", "B", "D", "A"}));
    EXPECT_EQ(standings->currentRacers, 2);
    RunSeconds(1);
    EXPECT_EQ(racers[2]->rank, 1);
    EXPECT_EQ(racers[1]->rank, 2);
    // D stands third in the list, ahead of A, but keeps the 4 it was given at the beginning: rank
    // writes pass over racers that are out.
    EXPECT_EQ(racers[3]->rank, 4) << "out racers keep the rank they had";
}

TEST_F(RankManagerTest, SpeedTrapRacesAreOrderedBySummedTrapSpeeds) {
    RankManager* standings = MakeStandings(RaceType::SpeedTrap);
    Statistics* far = MakeRacer("Far");
    Statistics* fast = MakeRacer("Fast");
    Step(1);
    standings->RefreshRacerCount();
    // Completion favours Far and speed favours Fast, so the expected order can only come from the
    // trap speeds.
    Set(far, 80);
    Set(fast, 20);
    far->speedRecord = 150;
    fast->speedRecord = 190.5f;
    Step(1);
    EXPECT_EQ(Standings(), (std::vector<std::string>{"Fast", "Far"}));
}

TEST_F(RankManagerTest, DriftRacesRankByMedalTier) {
    MakeStandings(RaceType::Drift);
    struct Case {
        float points;
        int rank;
    };
    // The limits belong to the better tier: exactly 10000 still ranks 1, while 999 falls just
    // short of 1000 and ranks 4. Racers in the same tier share a rank, so two have 1 and two have
    // 4.
    const std::vector<Case> cases{{12000, 1}, {10000, 1}, {5000, 2}, {1000, 3}, {999, 4}, {0, 4}};
    std::vector<Statistics*> racers;
    for (size_t k = 0; k < cases.size(); ++k) {
        Statistics* racer = MakeRacer(std::to_string(cases[k].points));
        // The racer with 0 points gets no drift component at all, so this also covers a racer
        // without one.
        if (cases[k].points > 0)
            racer->gameObject()->AddComponent<DriftPointController>()->totalDriftPoints = cases[k].points;
        racers.push_back(racer);
    }
    Step(1);
    RankManager::instance->RefreshRacerCount();
    // Long enough for the first rank write at a tenth of a second.
    RunSeconds(0.2f);
    for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(racers[k]->rank, cases[k].rank) << cases[k].points;
}

TEST_F(RankManagerTest, ThePoolStartsAtAHundredAndIsTrimmedToTheRacers) {
    RankManager* standings = MakeStandings(RaceType::Circuit);
    EXPECT_EQ(standings->racerRanks.size(), 100u);
    MakeRacer("A");
    MakeRacer("B");
    standings->RefreshRacerCount();
    EXPECT_EQ(standings->racerRanks.size(), 2u);
    // Counting again must not add the same racers a second time.
    standings->RefreshRacerCount();
    EXPECT_EQ(standings->currentRacers, 2) << "a racer is listed once";
}

}  // namespace
