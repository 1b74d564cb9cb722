/*
 * Follows the opening of a race on three levels: the computed keys of the camera flight, the
 * choice of camera for each race state, and the whole sequence in the GamePlay2 scene. The key
 * test is pure geometry and needs no scene. The camera tests set race and UI flags by hand, step a
 * frame and see which camera is on and where the listener hangs. The scene tests only let time
 * pass or send input, so there the race and UI set those same flags themselves, and each check
 * depends on the seconds already run before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "HudFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Mathf.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/system/Settings.h"
#include "platform/timeline/PlayableDirector.h"
#include "presentation/audio/SoundManager.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/GridFlyover.h"
#include "presentation/hud/RaceUI.h"
#include "race/RaceManager.h"
#include "support/EngineTest.h"

namespace {

// --- the flight's keys --------------------------------------------------------------------

Vector3 ViewOf(const TransformKey& key) { return Quaternion::Euler(key.rotation) * Vector3::forward; }

TEST(GridFlyoverKeys, FlyInFromAheadOfThePoleAndLandOnTheChaseSpotWhicheverWayTheGridFaces) {
    struct Case {
        const char* name;
        Vector3 forward;
    };
    const Case cases[] = {{"north", {0, 0, 1}}, {"east", {1, 0, 0}}, {"south-west", {-0.7071f, 0, -0.7071f}}};
    const GridFlyover::Chase chase{6.5f, 2.6f, 1.4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 pole(10, 1, 20);
        // The player stands inside the grid, 16 units behind the pole in a field 24 units long.
        // Facing north, the pole is at z = 20, the player at z = 4 and the back at z = -4.
        const Vector3 back = pole - c.forward * 24;
        const Vector3 player = pole - c.forward * 16;
        const GridFlyover::Grid grid{pole, back, c.forward, player, Quaternion::LookRotation(c.forward)};
        std::vector<TransformKey> keys = GridFlyover::FlightKeys(grid, chase, 3);
        ASSERT_GE(keys.size(), 3u);
        EXPECT_FLOAT_EQ(keys.front().time, 0);
        EXPECT_FLOAT_EQ(keys.back().time, 3) << "the flight fills the whole cut-scene";
        // Times must rise strictly, as two keys at the same moment would make the camera jump.
        for (size_t k = 1; k < keys.size(); ++k) EXPECT_GT(keys[k].time, keys[k - 1].time);

        const Vector3 start = keys.front().position;
        // Projecting onto the grid's forward direction measures the distance ahead of the pole
        // whichever way the grid faces.
        EXPECT_GT(Vector3::Dot(start - pole, c.forward), 10) << "starts well ahead of the front row";
        EXPECT_GT(start.y, pole.y + 5) << "and high, with the field in view";
        // The dot product of two unit vectors is the cosine of the angle between them, so 0.99
        // allows about 8 degrees.
        EXPECT_GT(Vector3::Dot(ViewOf(keys.front()), ((pole + back) * 0.5f - start).normalized()), 0.99f)
            << "looking at the middle of the grid";
        // Only the inner keys have to be low: the first is the high opening view and the last is
        // the chase position, each checked separately.
        for (size_t k = 1; k + 1 < keys.size(); ++k)
            EXPECT_LT(keys[k].position.y, pole.y + 3) << "low along the field, key " << k;

        // Rebuilds the chase camera's place from the player's position, so that handing over from
        // flight to chase shows no jump.
        const Vector3 spot = player - c.forward * chase.distance + Vector3::up * chase.height;
        EXPECT_LT((keys.back().position - spot).magnitude(), 0.01f) << "ends where the chase camera sits";
        const Vector3 aim = (player + Vector3::up * chase.lookAtHeight - spot).normalized();
        // Tighter than at the start, about 2.6 degrees, because a difference in aim would show at
        // the handover.
        EXPECT_GT(Vector3::Dot(ViewOf(keys.back()), aim), 0.999f) << "and looks where it looks";
    }
}

// --- which camera the race shows ----------------------------------------------------------

class RaceShotsTest : public HudTest {
protected:
    // MakeHud runs first to provide the race and UI that the tests drive. The manager's object
    // stays inactive until its three cameras are assigned, so it wakes with all of them in place.
    void SetUp() override {
        HudTest::SetUp();
        MakeHud();
        grid = MakeCamera("Grid Camera");
        chase = MakeCamera("Player Camera");
        cinematic = MakeCamera("Cinematic Camera");
        GameObject* holder = GameObject::Create("Cameras");
        holder->SetActive(false);
        manager = holder->AddComponent<CameraManager>();
        manager->startingGridCamera = grid;
        manager->playerCamera = chase;
        manager->cinematicCamera = cinematic;
        holder->SetActive(true);
        Step(1);
    }

    Camera* MakeCamera(const std::string& name) { return GameObject::Create(name)->AddComponent<Camera>(); }

    // Names the one camera that is on. With none or several on it returns a phrase that matches no
    // expected name, so the comparison fails and prints the reason.
    const char* Enabled() const {
        int on = int(grid->enabled()) + int(chase->enabled()) + int(cinematic->enabled());
        if (on != 1) return "not exactly one";
        return grid->enabled() ? "grid" : chase->enabled() ? "player" : "cinematic";
    }

    Camera* grid = nullptr;
    Camera* chase = nullptr;
    Camera* cinematic = nullptr;
    CameraManager* manager = nullptr;
};

TEST_F(RaceShotsTest, TheGridCameraShowsWhileTheGridScreenIsUpAndTheCinematicOneOnceThePlayerFinishes) {
    // Steps of one race, in order; each row's camera is the one on after a frame.
    struct Step_ {
        const char* what;
        bool showGrid;
        RaceState state;
        bool cutScene;
        bool finished;
        const char* camera;
    };
    // The rows run as one race with no reset between them, so their order matters. The countdown
    // row, for instance, has to switch off the grid camera that the row before it switched on, and
    // the finish row is the first in which raceCompleted becomes true.
    const Step_ steps[] = {
        {"the opening cut-scene flies", true, RaceState::StartingGrid, true, false, "player"},
        {"the grid screen is up", true, RaceState::StartingGrid, false, false, "grid"},
        {"the countdown has begun", true, RaceState::Racing, false, false, "player"},
        {"paused", true, RaceState::Paused, false, false, "player"},
        {"the player finished", true, RaceState::Racing, false, true, "cinematic"},
        {"the results are up", true, RaceState::Complete, false, true, "cinematic"},
    };
    // A known starting point with exactly one camera on, which Enabled() requires from the first
    // row onwards.
    chase->SetEnabled(true);
    grid->SetEnabled(false);
    cinematic->SetEnabled(false);
    // Needed for the first row, where the listener has to hang from this object while the
    // cut-scene plays.
    ui->StartCutCam = GameObject::Create("Cut-scene Camera");
    for (const Step_& s : steps) {
        SCOPED_TRACE(s.what);
        // Flags are set before the step because the manager responds to them during the frame.
        race->showStartingGrid = s.showGrid;
        SetState(s.state);
        ui->cutScenePlaying = s.cutScene;
        race->raceCompleted = s.finished;
        Step(1);
        EXPECT_STREQ(Enabled(), s.camera);
        Transform* on = (grid->enabled() ? grid : chase->enabled() ? chase : cinematic)->transform();
        // In the cut-scene row the listener's parent differs from the enabled camera: the player
        // camera counts as on, but sound is heard from the cut-scene camera.
        EXPECT_EQ(manager->audioListener->transform()->parent(), s.cutScene ? ui->StartCutCam->transform() : on)
            << "heard from the camera the player looks through";
    }
}

TEST_F(RaceShotsTest, WithoutTheGridScreenTheRaceCamerasStayAsTheSceneHasThemUntilTheFinish) {
    chase->SetEnabled(true);
    grid->SetEnabled(false);
    cinematic->SetEnabled(false);
    // With this off, even the StartingGrid state must leave the player camera on, unlike in the
    // previous test.
    race->showStartingGrid = false;
    for (RaceState state : {RaceState::StartingGrid, RaceState::Racing, RaceState::Paused, RaceState::KnockedOut}) {
        SetState(state);
        Step(1);
        EXPECT_STREQ(Enabled(), "player") << static_cast<int>(state);
    }
    // A replay the player picks sets its own camera; the finish switch happens once, not every frame.
    race->raceCompleted = true;
    Step(1);
    EXPECT_STREQ(Enabled(), "cinematic");
    manager->ActivatePlayerCamera();
    // raceCompleted is still true during these frames, so a switch made on the flag's value
    // instead of its change would bring the cinematic camera back.
    Step(3);
    EXPECT_STREQ(Enabled(), "player");
}

// --- the shipped race ---------------------------------------------------------------------

class ShippedStart : public EngineTest {
protected:
    // Called by each test instead of from SetUp, so that a test can change settings before the
    // scene loads. The frame stepped here comes before the instances and the cut-scene camera are
    // looked up.
    void Load() {
        ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
        Step(1);
        race = RaceManager::instance;
        ui = RaceUI::instance;
        cameras = CameraManager::instance;
        shot = GameObject::Find("Cut-scene Camera");
        ASSERT_TRUE(race && ui && cameras && shot && cameras->playerCamera);
    }
    // The listener's parent tells which camera the player is hearing from.
    Transform* Ears() const { return cameras->audioListener->transform()->parent(); }

    RaceManager* race = nullptr;
    RaceUI* ui = nullptr;
    CameraManager* cameras = nullptr;
    GameObject* shot = nullptr;
};

TEST_F(ShippedStart, TheCutSceneFliesOverTheGridThenTheCountdownRunsThenTheRaceStarts) {
    Load();
    auto* director = shot->GetComponent<PlayableDirector>();
    ASSERT_NE(director, nullptr);
    // If the two differed, the countdown would start during the flight or leave a pause after it.
    EXPECT_FLOAT_EQ(director->duration, race->countdownDelay) << "as long as the race waits before counting";
    GameObject* raceCamera = cameras->playerCamera->gameObject();
    const Vector3 first = shot->transform()->position();

    RunSeconds(1.5f);
    EXPECT_TRUE(ui->cutScenePlaying);
    EXPECT_TRUE(shot->activeInHierarchy());
    EXPECT_EQ(director->state(), PlayState::Playing);
    // The race camera's whole object is inactive during the flight, so its activeSelf is checked
    // here and not just whether the camera is enabled.
    EXPECT_FALSE(raceCamera->activeSelf()) << "the race camera waits";
    EXPECT_GT((shot->transform()->position() - first).magnitude(), 5) << "the camera flies";
    EXPECT_EQ(Ears(), shot->transform());
    EXPECT_FALSE(race->startCountdown);
    EXPECT_FALSE(race->raceStarted);
    ASSERT_NE(SoundManager::instance.get(), nullptr);
    // The sound manager already exists at this point; only its music source has not been made yet.
    EXPECT_EQ(SoundManager::instance->bgmAudio.get(), nullptr) << "no music before the cut-scene ends";

    // Brings the total to 1.5 + 1.7 = 3.2 seconds.
    RunSeconds(1.7f);  // just past its end
    EXPECT_FALSE(ui->cutScenePlaying);
    EXPECT_FALSE(shot->activeInHierarchy());
    EXPECT_TRUE(raceCamera->activeSelf());
    EXPECT_TRUE(cameras->playerCamera->enabled());
    EXPECT_EQ(Ears(), cameras->playerCamera->transform());
    EXPECT_TRUE(race->startCountdown) << "the countdown follows the cut-scene";
    // The countdown and the race itself are separate flags, and between the cut-scene and the
    // start only the first is set.
    EXPECT_FALSE(race->raceStarted);
    EXPECT_NE(SoundManager::instance->bgmAudio.get(), nullptr) << "the music starts with the countdown";

    // About 7.7 seconds in total, enough for the countdown to run out.
    RunSeconds(4.5f);
    EXPECT_TRUE(race->raceStarted);
    EXPECT_EQ(race->_raceState, RaceState::Racing);
}

TEST_F(ShippedStart, WithTheGridScreenOnTheGridCameraShowsUntilThePlayerConfirms) {
    // Has to come before Load, since the race takes the setting from there when the scene is
    // loaded.
    Settings::Set("raceStartingGrid", JsonValue(true));
    Load();
    EXPECT_TRUE(race->showStartingGrid);
    RunSeconds(3.5f);
    EXPECT_FALSE(ui->cutScenePlaying);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    ASSERT_NE(ui->startingGridPanel.get(), nullptr);
    EXPECT_TRUE(ui->startingGridPanel->activeSelf());
    ASSERT_NE(cameras->startingGridCamera.get(), nullptr);
    EXPECT_TRUE(cameras->startingGridCamera->enabled());
    EXPECT_FALSE(cameras->playerCamera->enabled());
    EXPECT_EQ(Ears(), cameras->startingGridCamera->transform());
    // Stops the test before the first row is indexed if the list is empty.
    ASSERT_FALSE(ui->startingGrid.empty());
    EXPECT_FALSE(ui->startingGrid[0].name->text.empty()) << "the grid lists the racers";
    // No input is sent in this time, so a grid screen that closed by itself would show up here.
    RunSeconds(2);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid) << "the grid waits for the player";

    std::string error;
    // Presses both the Return key and the Submit button at time 0, so the confirmation arrives
    // whichever of the two the grid screen listens to. If parsing fails the result is empty and
    // `error` holds the reason.
    auto script = InputScript::Parse(
        "{\"events\": [{\"t\": 0, \"key\": \"Return\", \"down\": true}, {\"t\": 0, "
        "\"button\": \"Submit\", \"down\": true}]}",
        "confirm.json", error);
    ASSERT_TRUE(script) << error;
    Input::PlayScript(*script);
    RunSeconds(0.5f);
    // The Racing state covers the countdown as well, so it is reached soon after confirming, while
    // raceStarted turns true only once the countdown has run out.
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    EXPECT_TRUE(cameras->playerCamera->enabled());
    EXPECT_FALSE(cameras->startingGridCamera->enabled());
    RunSeconds(5.5f);
    EXPECT_TRUE(race->raceStarted);
}

}  // namespace
