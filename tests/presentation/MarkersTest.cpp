/*
 * Checks the markers that hang on racers or point the way: name tags, minimap pointers, the
 * waypoint arrow and pulsing text. Most tests use a dormant race whose state and flags are written
 * by hand, step a frame or a few seconds, and read back texts, visibility and angles. The last one
 * runs the shipped scene until racing begins and checks that markers were handed out to the
 * racers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Text.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/markers/RacerName.h"
#include "presentation/markers/RacerPointer.h"
#include "presentation/markers/TextAlpha.h"
#include "presentation/markers/WaypointArrow.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "support/EngineTest.h"
#include "support/RaceFixture.h"

namespace {

// The text becomes a direct child of `parent`, which matters for the tag: its visibility is
// checked on its direct children.
TextMesh* AddText(Transform* parent, const std::string& name) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    return object->AddComponent<TextMesh>();
}

TEST_F(EngineTest, NameTagsShowForTheRacerCloseAheadInTheStandings) {
    RaceManager* race = MakeDormantRace();
    GameObject* player = GameObject::Create("Player");
    player->tag = "Player";
    auto* playerStats = player->AddComponent<Statistics>();
    GameObject* opponent = GameObject::Create("Opponent");
    opponent->transform()->SetPosition({0, 0, 100});
    auto* opponentStats = opponent->AddComponent<Statistics>();
    opponentStats->racerDetails.racerName = "Rosa";

    GameObject* tagObject = GameObject::Create("Tag");
    auto* tag = tagObject->AddComponent<RacerName>();
    tag->racerPosition = AddText(tagObject->transform(), "Position");
    tag->racerName = AddText(tagObject->transform(), "Name");
    tag->racerDistance = AddText(tagObject->transform(), "Distance");
    tag->target = opponent->transform();
    // Called once the target and texts are set; it looks up the target's statistics and the player
    // and attaches the tag to the opponent.
    tag->Initialize();
    ASSERT_EQ(tag->target_stats.get(), opponentStats);
    ASSERT_EQ(tag->player.get(), player);
    EXPECT_EQ(tagObject->transform()->parent(), opponent->transform());
    const Vector3 above = tagObject->transform()->position();
    // The opponent stands at z = 100, so the tag sits 1.5 above it and 0.5 ahead.
    EXPECT_EQ(above, Vector3(0, 1.5f, 100.5f));

    struct Case {
        const char* name;
        DisplayMode mode;
        int playerRank, opponentRank;
        float distance;  // from the tag back to the player, who faces +z
        RaceState state;
        bool shown;
        const char* distanceText;
    };
    // The rows around the limit put it between 29.9 and 30.5 m. The text drops the fraction rather
    // than rounding, so 29.9 reads "29M".
    const Case cases[] = {
        {"directly ahead, close", DisplayMode::OnlyRankAhead, 3, 2, 20, RaceState::Racing, true, "20M"},
        {"two places ahead", DisplayMode::OnlyRankAhead, 3, 1, 20, RaceState::Racing, false, ""},
        {"two places ahead, always shown", DisplayMode::AlwaysDisplay, 3, 1, 20, RaceState::Racing, true, "20M"},
        {"just inside the distance", DisplayMode::OnlyRankAhead, 3, 2, 29.9f, RaceState::Racing, true, "29M"},
        {"just beyond the distance", DisplayMode::OnlyRankAhead, 3, 2, 30.5f, RaceState::Racing, false, ""},
        {"behind the player", DisplayMode::AlwaysDisplay, 3, 2, -10, RaceState::Racing, false, ""},
        {"paused", DisplayMode::OnlyRankAhead, 3, 2, 20, RaceState::Paused, false, ""},
        {"finished", DisplayMode::AlwaysDisplay, 3, 2, 20, RaceState::Complete, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the text keeps a distance left by an earlier case from satisfying this one.
        tag->racerDistance->text.clear();
        tag->displayMode = c.mode;
        playerStats->rank = c.playerRank;
        opponentStats->rank = c.opponentRank;
        race->_raceState = c.state;
        // Measured from the tag, not from the opponent: a distance of 20 puts the player at z =
        // 80.5, and -10 puts it at 110.5, past the tag it would have to look back at.
        player->transform()->SetPosition(above - Vector3(0, 0, c.distance));
        Step(1);
        // Visibility is switched on the children while the tag object stays active, so its script
        // keeps running and can show them again.
        for (size_t k = 0; k < tagObject->transform()->childCount(); ++k)
            EXPECT_EQ(tagObject->transform()->GetChild(k)->gameObject()->activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(tag->racerPosition->text, std::to_string(c.opponentRank));
            EXPECT_EQ(tag->racerName->text, "Rosa");
            EXPECT_EQ(tag->racerDistance->text, c.distanceText);
        }
    }
    // Out of Racing the texts still refresh when the tag is due; only the children hide.
    race->_raceState = RaceState::Paused;
    // Still 3rd against 2nd and within range, so the tag is due and 12.5 m becomes "12M" although
    // the children are hidden.
    player->transform()->SetPosition(above - Vector3(0, 0, 12.5f));
    Step(1);
    EXPECT_EQ(tag->racerDistance->text, "12M");
    EXPECT_FALSE(tag->racerDistance->gameObject()->activeSelf());
}

TEST_F(EngineTest, PointersKeepTheirStartingHeightAndTurnOnlyAboutTheVertical) {
    GameObject* racer = GameObject::Create("Racer");
    racer->transform()->SetPosition({5, 2, 7});
    auto* pointer = GameObject::Create("Pointer")->AddComponent<RacerPointer>();
    pointer->target = racer->transform();
    Step(1);
    // The racer's height of 2 plus 25, taken at the start and kept from then on.
    EXPECT_FLOAT_EQ(pointer->wantedHeight, 27);

    racer->transform()->SetPositionAndRotation({40, 18, -3}, Quaternion::Euler(-15, 120, 8));  // up a hill
    Step(1);
    Transform* placed = pointer->transform();
    // Follows in x and z while the racer climbs to 18; adding 25 to the current height would give
    // 43.
    EXPECT_EQ(placed->position(), Vector3(40, 27, -3));
    EXPECT_NEAR(placed->forward().y, 0, 1e-5f) << "flat on the map";
    Vector3 heading = racer->transform()->forward();
    // The racer's forward has a climb in it that the flat pointer lacks, so the slope is removed
    // before the angle is measured.
    heading.y = 0;
    EXPECT_NEAR(Vector3::Angle(placed->forward(), heading), 0, 3.0f) << "points where the racer is heading";
}

// A car with statistics and an arrow as its child. The car stays inactive until the arrow is
// attached, so the script can find it on waking; no test assigns waypointArrow.
class WaypointArrowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        race = MakeDormantRace();
        GameObject* car = GameObject::Create("Car");
        car->SetActive(false);
        stats = car->AddComponent<Statistics>();
        arrowScript = car->AddComponent<WaypointArrow>();
        arrow = GameObject::Create("WaypointArrow");
        arrow->transform()->SetParent(car->transform(), false);
        arrow->transform()->SetLocalPosition({0, 2, 0});
        car->SetActive(true);
        Step(1);
        // The racer's statistics take the route when they start; this one has no route, so it is given here.
        for (Vector3 at : {Vector3(0, 0, 50), Vector3(50, 3, 0), Vector3(-50, 0, 0)}) {
            GameObject* node = GameObject::Create("Node");
            node->transform()->SetPosition(at);
            stats->path.push_back(node->transform());
        }
    }
    RaceManager* race = nullptr;
    Statistics* stats = nullptr;
    WaypointArrow* arrowScript = nullptr;
    GameObject* arrow = nullptr;
};

TEST_F(WaypointArrowTest, TurnsTowardTheNodeAheadWhileTheRaceRuns) {
    Step(1);
    // Shows that the script found the arrow child by itself.
    ASSERT_EQ(arrowScript->waypointArrow.get(), arrow->transform());
    EXPECT_FALSE(arrow->activeSelf()) << "hidden before the start";

    race->raceStarted = true;
    // Index into the path given in SetUp: node 1 is at (50, 3, 0), a yaw of 90 from a car at the
    // origin, and node 2 at (-50, 0, 0), a yaw of 270.
    stats->currentNodeNumber = 1;
    Step(1);
    EXPECT_TRUE(arrow->activeSelf());
    float firstYaw = arrow->transform()->eulerAngles().y;
    EXPECT_GT(firstYaw, 0);
    EXPECT_LT(firstYaw, 10) << "turns over time, not at once";
    RunSeconds(5);
    EXPECT_NEAR(arrow->transform()->eulerAngles().y, 90, 0.5f) << "toward the node at +x";
    EXPECT_NEAR(arrow->transform()->eulerAngles().x, 0, 1e-3f) << "level, though the node is higher";

    stats->currentNodeNumber = 2;
    RunSeconds(5);
    // Compared through DeltaAngle, so -90 and 270 count as the same direction.
    EXPECT_NEAR(Mathf::DeltaAngle(arrow->transform()->eulerAngles().y, 270), 0, 0.5f);

    arrowScript->show = false;
    Step(1);
    EXPECT_FALSE(arrow->activeSelf()) << "switched off";
    // Switched on again so that the finish is the only thing left that can hide the arrow.
    arrowScript->show = true;
    race->raceCompleted = true;
    Step(1);
    EXPECT_FALSE(arrow->activeSelf()) << "hidden after the finish";
}

TEST_F(EngineTest, PulsingTextRisesAndFallsOnRealTimeAndLeavesItsColour) {
    GameObject* object = GameObject::Create("Message");
    Text* text = object->AddComponent<Text>();
    text->text = "WRONG WAY";
    text->color = Color(0.9f, 0.2f, 0.1f, 1);
    object->AddComponent<TextAlpha>();
    // With the time scale at 0 scaled time stands still, so any pulsing has to come from real
    // time.
    Time::timeScale = 0;  // it keeps pulsing in the pause
    const float dt = 0.05f;
    struct Sample {
        float at;
        float alpha;
    };
    float elapsed = 0;
    // Alpha rises from 0 to 1 in half a second and falls back in the next, so 0.25 s and 0.75 s
    // both give 0.5 and the cycle repeats every second.
    for (Sample s : {Sample{0.25f, 0.5f}, Sample{0.5f, 1}, Sample{0.75f, 0.5f}, Sample{1.0f, 0}, Sample{1.25f, 0.5f}}) {
        // Sums of 0.05 can end a hair below the sample time; the small margin prevents an extra
        // step.
        while (elapsed < s.at - 1e-4f) {
            Step(1, dt);
            elapsed += dt;
        }
        // One step changes alpha by 0.1, so the tolerance allows the reading to be a single frame
        // off.
        EXPECT_NEAR(text->color.a, s.alpha, 0.11f) << "at " << s.at;
        EXPECT_FLOAT_EQ(text->color.r, 0.9f);
        EXPECT_FLOAT_EQ(text->color.g, 0.2f);
    }
    float kept = text->color.a;
    text->text.clear();
    Step(4, dt);
    EXPECT_FLOAT_EQ(text->color.a, kept) << "an empty text keeps its last alpha";
    // The time scale is global; left at 0 it would carry over beyond this test.
    Time::timeScale = 1;
}

TEST_F(EngineTest, AShippedRaceTagsEveryOpponentAndPointsAtEveryRacer) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RaceManager* race = nullptr;
    // Waits at most 1200 frames for the race to reach Racing. The instance is read again on each
    // pass because it may not exist on the first ones.
    for (int frame = 0; frame < 60 * 20; ++frame) {
        Step(1);
        race = RaceManager::instance;
        if (race && race->_raceState == RaceState::Racing) break;
    }
    ASSERT_TRUE(race && race->_raceState == RaceState::Racing);
    std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
    ASSERT_GE(racers.size(), 2u);
    auto pointers = Object::FindObjectsOfType<RacerPointer>();
    // Equal counts, together with a pointer found for each racer below, mean one pointer per
    // racer.
    EXPECT_EQ(pointers.size(), racers.size());
    for (Statistics* racer : racers) {
        SCOPED_TRACE(racer->gameObject()->name);
        bool pointed = false;
        for (RacerPointer* pointer : pointers) pointed |= pointer->target.get() == racer->transform();
        EXPECT_TRUE(pointed);
        auto* tag = racer->GetComponentInChildren<RacerName>(true);
        // Comparing the two conditions checks both directions at once: a missing tag on an
        // opponent fails, and so does a tag on the player.
        EXPECT_EQ(tag != nullptr, !racer->IsPlayer()) << "a tag on each opponent, none on the player";
        if (tag) {
            EXPECT_EQ(tag->displayMode, DisplayMode::OnlyRankAhead);
        }
    }
    ASSERT_TRUE(CameraManager::instance && CameraManager::instance->minimapCamera);
    EXPECT_TRUE(CameraManager::instance->minimapCamera->enabled()) << "the minimap runs while racing";
}

}  // namespace
