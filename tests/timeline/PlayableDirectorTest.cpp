/*
 * Plays timelines by stepping game time and checks where the director, its tracks and its stopped
 * event end up. The fixture builds a director that stays stopped until Play is called and notes
 * the director's time at each stop. Later tests wire up transform and activation tracks, first in
 * code and then from scene text. The expected positions are worked out from the total time run
 * since playback began, so adding a RunSeconds call shifts the checks after it.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/timeline/PlayableDirector.h"
#include "support/EngineTest.h"

namespace {

// Frame times add up with float rounding; a millimetre is close enough.
void ExpectAt(const Transform* transform, const Vector3& expected) {
    // Local position is compared, so a child such as the Camera below is checked relative to its
    // parent.
    Vector3 at = transform->localPosition();
    EXPECT_NEAR(at.x, expected.x, 1e-3);
    EXPECT_NEAR(at.y, expected.y, 1e-3);
    EXPECT_NEAR(at.z, expected.z, 1e-3);
}

class PlayableDirectorTest : public EngineTest {
protected:
    // A director on its own object, stopped until asked.
    PlayableDirector* MakeDirector(float duration, DirectorWrapMode wrap = DirectorWrapMode::None) {
        // The object is switched off before the component is added, so the fields are set before
        // the director wakes. playOnAwake is on by default and would otherwise start playback as
        // soon as the component arrived.
        GameObject* object = GameObject::Create("StartCutCam");
        object->SetActive(false);
        auto* director = object->AddComponent<PlayableDirector>();
        director->duration = duration;
        director->wrapMode = wrap;
        director->playOnAwake = false;
        director->stopped.AddListener([this, director] { stops.push_back(director->time()); });
        object->SetActive(true);
        return director;
    }

    std::vector<float> stops;  // the time each stop left the director at
};

// The two runs add up to 2.1 s, just past the duration of 2. The recorded stop time is 0, not 2,
// because the director has already rewound when its listeners run. The last second shows that the
// event is raised once and not on every later frame.
TEST_F(PlayableDirectorTest, PlaysForItsDurationThenStopsAndSaysSo) {
    PlayableDirector* director = MakeDirector(2);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    director->Play();
    EXPECT_EQ(director->state(), PlayState::Playing);
    RunSeconds(1);
    EXPECT_NEAR(director->time(), 1, 1e-3);
    EXPECT_TRUE(stops.empty());
    RunSeconds(1.1f);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(stops, (std::vector<float>{0}));
    RunSeconds(1);
    EXPECT_EQ(stops.size(), 1u);
}

// After 1.5 s of a 1 s timeline, Hold is clamped at 1 while Loop has wrapped to 1.5 - 1 = 0.5.
// Both still count as playing, so neither raises the stopped event.
TEST_F(PlayableDirectorTest, HoldStaysOnTheLastMomentAndLoopStartsOver) {
    PlayableDirector* held = MakeDirector(1, DirectorWrapMode::Hold);
    PlayableDirector* looped = MakeDirector(1, DirectorWrapMode::Loop);
    held->Play();
    looped->Play();
    RunSeconds(1.5f);
    EXPECT_EQ(held->state(), PlayState::Playing);
    EXPECT_FLOAT_EQ(held->time(), 1);
    EXPECT_EQ(looped->state(), PlayState::Playing);
    EXPECT_NEAR(looped->time(), 0.5f, 1e-3);
    EXPECT_TRUE(stops.empty());
}

// RunSeconds goes by unscaled time here. At scale 0 one second moves only the unscaled director,
// and at scale 2 half a second moves the scaled one by 0.5 * 2 = 1.
TEST_F(PlayableDirectorTest, GameTimeStandsStillWhilePausedUnlessUnscaled) {
    PlayableDirector* scaled = MakeDirector(3);
    PlayableDirector* unscaled = MakeDirector(3);
    unscaled->timeUpdateMode = DirectorUpdateMode::UnscaledGameTime;
    scaled->Play();
    unscaled->Play();
    Time::timeScale = 0;
    RunSeconds(1);
    EXPECT_EQ(scaled->time(), 0);
    EXPECT_NEAR(unscaled->time(), 1, 1e-3);
    Time::timeScale = 2;
    RunSeconds(0.5f);
    EXPECT_NEAR(scaled->time(), 1, 1e-3);
}

// The second spent paused adds nothing, so the time goes from 1 to 2 across three seconds of
// running. Pausing raises no stopped event either: the count is 1 only after Stop.
TEST_F(PlayableDirectorTest, PauseResumeAndStop) {
    PlayableDirector* director = MakeDirector(5);
    director->Play();
    RunSeconds(1);
    director->Pause();
    EXPECT_EQ(director->state(), PlayState::Paused);
    RunSeconds(1);
    EXPECT_NEAR(director->time(), 1, 1e-3);
    director->Play();  // a paused director goes on
    RunSeconds(1);
    EXPECT_NEAR(director->time(), 2, 1e-3);

    director->Stop();
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(director->time(), 0);
    EXPECT_EQ(stops.size(), 1u);
    director->Stop();
    EXPECT_EQ(stops.size(), 1u) << "stopping a stopped director says nothing";

    // initialTime applies when playing starts from a stop, unlike the resume above, which kept its
    // time. No frame has run since Play, so the match is exact.
    director->initialTime = 4;
    director->Play();
    EXPECT_EQ(director->time(), 4);
}

// Builds its director by hand because MakeDirector turns playOnAwake off. The object stays
// inactive for the first half second to show that waiting alone starts nothing. Both SetActive
// calls take effect at once, so the state is checked without another frame.
TEST_F(PlayableDirectorTest, PlayOnAwakeStartsWhenTheObjectComesOnAndDisablingStops) {
    GameObject* camera = GameObject::Create("StartCutCam");
    camera->SetActive(false);
    auto* director = camera->AddComponent<PlayableDirector>();
    director->duration = 4;
    int stopCount = 0;
    director->stopped.AddListener([&] { ++stopCount; });
    RunSeconds(0.5f);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    camera->SetActive(true);
    EXPECT_EQ(director->state(), PlayState::Playing);
    RunSeconds(1);
    camera->SetActive(false);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_EQ(stopCount, 1);
}

TEST_F(PlayableDirectorTest, TracksMoveATransformAndShowAnObjectForAWhile) {
    GameObject* rig = GameObject::Create("CameraRig");
    GameObject* banner = GameObject::Create("Banner");
    banner->SetActive(false);
    GameObject* object = GameObject::Create("Director");
    object->SetActive(false);
    auto* director = object->AddComponent<PlayableDirector>();
    // Tracks are copied into the director's lists below, so they must be filled in first.
    TransformTrack fly;
    fly.target = rig->transform();
    // With smoothing off, values between two keys are plain linear blends, which the expected
    // positions below rely on.
    fly.smooth = false;
    fly.keys = {{0, {0, 10, -20}, {0, 0, 0}}, {2, {0, 10, 20}, {0, 90, 0}}, {3, {10, 10, 20}, {0, 90, 0}}};
    ActivationTrack show;
    show.target = banner;
    show.start = 1;
    show.end = 2;
    show.postPlayback = PostPlayback::Revert;
    director->transformTracks = {fly};
    director->activationTracks = {show};
    // Activation starts playback, and the first key's pose is already applied before a frame has
    // run.
    object->SetActive(true);

    EXPECT_FLOAT_EQ(director->duration, 3) << "without a duration, the last track's end";
    ExpectAt(rig->transform(), Vector3(0, 10, -20));
    // At 0.5 s the rig is a quarter of the way from the first key to the second: z = -20 + 40 *
    // 0.25 = -10. The banner's window opens only at 1.
    RunSeconds(0.5f);
    EXPECT_FALSE(banner->activeSelf());
    ExpectAt(rig->transform(), Vector3(0, 10, -10));
    // At 1.25 s the blend is 1.25 / 2 = 0.625, which gives z = -20 + 40 * 0.625 = 5 and a turn of
    // 90 * 0.625 = 56.25 degrees.
    RunSeconds(0.75f);
    EXPECT_TRUE(banner->activeSelf());
    ExpectAt(rig->transform(), Vector3(0, 10, 5));
    EXPECT_NEAR(rig->transform()->localEulerAngles().y, 56.25f, 1e-2);
    // At 2.5 s the banner's window from 1 to 2 has closed, and the rig is halfway between the last
    // two keys, so x = 5.
    RunSeconds(1.25f);
    EXPECT_FALSE(banner->activeSelf());
    ExpectAt(rig->transform(), Vector3(5, 10, 20));
    EXPECT_EQ(director->state(), PlayState::Playing);

    // Jumping back to 1.5 applies the tracks at once, which shows the banner again. That leaves
    // Stop something to revert.
    director->SetTime(1.5f);
    EXPECT_TRUE(banner->activeSelf());
    director->Stop();
    EXPECT_FALSE(banner->activeSelf()) << "reverted to how it was before playing";
}

TEST_F(PlayableDirectorTest, ACutSceneFromASceneFile) {
    // Targets are named by object path and resolved when the scene is built. Both tracks end at 1
    // s but the timeline lasts 1.5 s, which leaves a gap where the tracks are over and the
    // director still plays.
    constexpr const char* kCutScene = R"({ "objects": [
      { "name": "Controller" },
      { "name": "CameraTimeline", "children": [ { "name": "Camera" } ] },
      { "name": "StartCutCam", "components": [ { "type": "PlayableDirector", "duration": 1.5, "wrapMode": "None",
          "transformTracks": [ { "target": { "ref": "CameraTimeline/Camera" }, "smooth": false,
                                 "keys": [ { "time": 0, "position": [0, 0, 0] }, { "time": 1, "position": [0, 0, 10] } ] } ],
          "activationTracks": [ { "target": { "ref": "Controller" }, "start": 0, "end": 1, "postPlayback": "Active" } ],
          "stopped": [ { "target": { "ref": "CameraTimeline" }, "method": "GameObject.SetActive", "arg": false } ] } ] } ] })";
    std::vector<GameObject*> roots;
    std::string error;
    // A failed build has to end the test here, because the code below indexes into roots, which
    // follow the order of the objects in the text.
    ASSERT_TRUE(SceneFile::BuildFromText("cut.scene.json", kCutScene, roots, error)) << error;
    // Placing the objects in the scene wakes them, and that starts the director.
    World::Get().PlaceInScene(roots, World::Get().activeScene());
    auto* director = roots[2]->GetComponent<PlayableDirector>();
    EXPECT_EQ(director->state(), PlayState::Playing) << "plays on awake by default";
    EXPECT_EQ(director->wrapMode, DirectorWrapMode::None);

    // At 1.25 s the Controller is past its window and off, while the camera holds its last key.
    RunSeconds(1.25f);
    EXPECT_FALSE(roots[0]->activeSelf());
    ExpectAt(roots[1]->transform()->Find("Camera"), {0, 0, 10});
    EXPECT_TRUE(roots[1]->activeSelf());
    // At 1.75 s the timeline has ended. The stopped call switches CameraTimeline off, and the
    // Active setting turns the Controller back on.
    RunSeconds(0.5f);
    EXPECT_EQ(director->state(), PlayState::Stopped);
    EXPECT_FALSE(roots[1]->activeSelf()) << "the stopped call ran";
    EXPECT_TRUE(roots[0]->activeSelf()) << "the activation track's object is left on";
}

}  // namespace
