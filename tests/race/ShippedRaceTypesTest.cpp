/*
 * Drives whole races on the shipped tracks and checks what each race type brings with it: the
 * untimed run-up of a time trial, the speeds added up at traps, the points for drifting. A test
 * starts a race with StartRace, fetches the player's Statistics and then steps frames with
 * RunUntil until a condition holds or the time allowed runs out. Camera and sound managers are
 * reached through static instances, so they are read only once the scene is starting. HeardSounds
 * takes over as the sound manager where a test must know which clip was asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Random.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "race/DriftPointController.h"
#include "race/RankManager.h"
#include "race/TimeTrialConfig.h"
#include "replay/ShippedReplay.h"
#include "vehicles/Car_Controller.h"

// Hears the clips the race plays flat, by name, and plays them as the scene's sound manager would.
class HeardSounds : public SoundManager {
    PITLANE_OBJECT(HeardSounds, SoundManager)
public:
    std::vector<std::string> played;
    // A null clip is noted as "(none)" rather than skipped, so a request without a sound still
    // counts in the size of played.
    void PlayDefaultSound(std::shared_ptr<AudioClip> clip) override {
        played.push_back(clip ? clip->name() : "(none)");
        SoundManager::PlayDefaultSound(clip);
    }
};

PITLANE_DEFINE_TYPE(HeardSounds)
void HeardSounds::Reflect(TypeBuilder<HeardSounds>&) {}

// The time-trial, speed-trap and drift races on the shipped tracks, as `pitlane race --type` plays them.
namespace {

class ShippedRaceTypesTest : public ShippedReplayTest {
protected:
    void SetUp() override {
        ShippedReplayTest::SetUp();
        RegisterType<HeardSounds>();
    }
};

TEST_F(ShippedRaceTypesTest, ATimeTrialRunsUpUntimedAndTimesFromTheLine) {
    RaceManager* race = StartRace(0, 3, 1, "TimeTrial");
    ASSERT_NE(race, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
    ASSERT_NE(race->timeTrialStartPoint, nullptr) << "the track builder places the run-up's start";
    EXPECT_LT((player->transform()->position() - race->timeTrialStartPoint->position()).magnitude(), 1.0f);

    // One frame is enough to reach Racing with a controllable car, yet raceStarted comes only at
    // the line. The run-up is the stretch between the two.
    Step(1, kFrame);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_TRUE(player->GetComponent<Car_Controller>()->controllable);
    float runUp = 0;
    // The condition doubles as the clock: each time it is polled it adds one frame to runUp, so it
    // must be polled once per step.
    ASSERT_TRUE(RunUntil(60, [&] {
        runUp += kFrame;
        return race->raceStarted;
    }));
    EXPECT_GT(runUp, 1.0f) << "a run-up, not a standing start";
    EXPECT_LT(player->lapTimeCounter, 0.1f) << "the run-up is untimed";
    EXPECT_TRUE(RunUntil(2, [&] { return !player->GetComponent<TimeTrialConfig>(); }))
        << "gone a second after the line";
}

TEST_F(ShippedRaceTypesTest, TheRunUpIsWatchedFromThePlayerCameraAndTheLineSoundsTheStartBeep) {
    // A trackside camera on as the scene starts: the run-up must leave it for the player camera.
    RaceManager* race = StartRace(2, 3, 1, "TimeTrial", [] {
        ASSERT_TRUE(CameraManager::instance);
        CameraManager::instance->ActivateCinematicCamera();
    });
    ASSERT_NE(race, nullptr);
    Statistics* player = PlayerStats(race);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
    CameraManager* cameras = CameraManager::instance;
    ASSERT_TRUE(cameras && cameras->playerCamera && cameras->cinematicCamera);
    EXPECT_TRUE(cameras->playerCamera->enabled());
    EXPECT_FALSE(cameras->cinematicCamera->enabled());
    EXPECT_EQ(cameras->audioListener->transform()->parent(), cameras->playerCamera->transform());

    SoundManager* shipped = SoundManager::instance;
    ASSERT_NE(shipped, nullptr);
    ASSERT_TRUE(shipped->defaultSounds.startRaceSound && shipped->defaultSounds.checkpointSound);
    const std::string beep = shipped->defaultSounds.startRaceSound->name();
    // Were both clips to share a name, the check at the line could not tell the start beep from a
    // checkpoint sound.
    ASSERT_NE(beep, shipped->defaultSounds.checkpointSound->name());
    auto* heard = shipped->gameObject()->AddComponent<HeardSounds>();
    heard->defaultSounds = shipped->defaultSounds;
    SoundManager::instance = heard;
    ASSERT_TRUE(RunUntil(60, [&] { return race->raceStarted; }));
    ASSERT_EQ(heard->played.size(), 1u) << "one sound at the line";
    EXPECT_EQ(heard->played.front(), beep);
    EXPECT_TRUE(cameras->playerCamera->enabled()) << "the timed lap is driven from the player camera";
}

TEST_F(ShippedRaceTypesTest, SpeedTrapsAndDriftsScoreOnTheShippedTracks) {
    struct Case {
        int track;
        const char* type;
        int laps;
    };
    for (const Case& c : {Case{0, "SpeedTrap", 1}, Case{3, "SpeedTrap", 1}, Case{3, "Drift", 2}, Case{4, "Drift", 2}}) {
        SCOPED_TRACE(std::string(c.type) + " on track " + std::to_string(c.track));
        // Each race from the same seed, as `pitlane race --seed 1` runs it, so one case's draws do not decide the
        // next one's. The AI's drift on track 3 scores for some seeds only (1 and 3 of 1 to 6).
        Random::InitState(1);
        RaceManager* race = StartRace(c.track, c.laps, 1, c.type);
        ASSERT_NE(race, nullptr);
        Statistics* player = PlayerStats(race);
        ASSERT_NE(player, nullptr);
        // Nobody steers in a test: without the AI at the wheel the player would not finish and the
        // wait below would time out.
        player->AIMode();
        // Null in a speed trap race. The pointer later also picks which score is checked once the
        // race is over.
        auto* drift = player->GetComponent<DriftPointController>();
        if (std::string(c.type) == "Drift") {
            ASSERT_NE(drift, nullptr) << "the drift race gives the car its scorer";
            EXPECT_TRUE(drift->enabled());
            EXPECT_LT(race->bronzeDriftPoints, race->silverDriftPoints);
            EXPECT_LT(race->silverDriftPoints, race->goldDriftPoints);
        } else {
            EXPECT_EQ(drift, nullptr);
        }
        ASSERT_TRUE(RunUntil(400, [&] { return player->finishedRace; }));
        if (drift) {
            EXPECT_GT(drift->totalDriftPoints, 0) << "the AI line slides enough to score";
        } else {
            EXPECT_GT(player->speedRecord, 50) << "every trap passed adds the speed there";
        }
        // Stored results outlive a race, so they are wiped before the next case starts. The seed
        // alone would not make the cases independent.
        PlayerPrefs::DeleteAll();
    }
}

}  // namespace
