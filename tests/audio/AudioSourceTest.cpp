/*
 * Follows playback as game code reads it, through isPlaying, time and the number of active voices,
 * rather than by listening to the mix. Most tests make a source on a half-second clip, step the
 * game in frames of a sixtieth of a second, and compare the time with the frames passed. Starting,
 * stopping and seeking show at once, while progress, fades and a changed clip need a Step. The
 * later tests repeat this with no device, where the engine must still keep the same times. The
 * choice of backend lasts until AudioEngine::Shutdown, so order matters between setting the
 * environment, starting the engine and shutting it down.
 */
#include <cstdlib>
#include <vector>

#include "audio/Signal.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneFile.h"
#include "support/EngineTest.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// What the game sees of playback: playing, time, pausing, one-shots. The
// engine keeps this itself, so it holds on every backend.
class AudioSourceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        halfSecond = measure::Sine("test/half", 441, 0.5f);
    }

    // The clip may be null, which suits a source that is used for one-shots alone.
    AudioSource* Source(const std::shared_ptr<AudioClip>& clip, bool loop = false) {
        auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = loop;
        return source;
    }

    std::shared_ptr<AudioClip> halfSecond;
};

TEST_F(AudioSourceTest, TimeRunsWithPitchAndAClipThatEndsStopsPlaying) {
    AudioSource* source = Source(halfSecond);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
    Step(15);
    // 15 frames of 1/60 s are 0.25 s. The tolerance is a tenth of a frame, so being one frame
    // early or late fails.
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10);
    source->pitch = 2;
    // At pitch 2 these 6 frames cover 0.2 s of the clip instead of 0.1, which takes 0.25 to 0.45.
    Step(6);
    EXPECT_NEAR(source->time(), 0.45f, kFrame / 10) << "pitch 2 plays twice as fast";
    // Three more frames would reach 0.55, past the clip's end at 0.5, so the source stops and its
    // time returns to 0.
    Step(3);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, LoopingWrapsAndSeekingMovesTheTime) {
    AudioSource* source = Source(halfSecond, true);
    source->Play();
    // 45 frames are 0.75 s: one whole pass of 0.5 and 0.25 into the next.
    Step(45);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10);
    source->SetTime(0.4f);
    EXPECT_FLOAT_EQ(source->time(), 0.4f);
    // 0.4 plus 0.2 is 0.6, which wraps to 0.1.
    Step(12);
    EXPECT_NEAR(source->time(), 0.1f, kFrame / 10);

    source->Stop();
    source->SetTime(0.3f);
    source->Play();
    EXPECT_FLOAT_EQ(source->time(), 0.3f) << "a position set while stopped is where Play starts";
}

TEST_F(AudioSourceTest, PauseHoldsThePositionUntilUnPause) {
    AudioSource* source = Source(halfSecond);
    source->Play();
    Step(6);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    float held = source->time();
    // Half a second passes here, as long as the whole clip, so a pause that leaked time would
    // show.
    Step(30);
    EXPECT_FLOAT_EQ(source->time(), held);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    Step(6);
    EXPECT_NEAR(source->time(), held + 0.1f, kFrame / 10);
}

TEST_F(AudioSourceTest, PlayOnAwakeFollowsTheSwitchAndOffStops) {
    GameObject* object = GameObject::Create("Radio");
    // The object is off before the source is added, so the clip and loop can be set before
    // playOnAwake acts.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = halfSecond;
    source->loop = true;
    EXPECT_FALSE(source->isPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake starts it when it comes on";
    // Moves the time away from 0, so that reading 0 after the restart proves something.
    Step(10);
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0) << "and from the start again";

    source->playOnAwake = false;
    // Here the whole object is switched rather than the component, and with playOnAwake off
    // neither step may start the clip.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, AnOffSourceWarnsInsteadOfPlaying) {
    AudioSource* source = Source(halfSecond);
    source->SetEnabled(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Can not play a disabled audio source"));
}

TEST_F(AudioSourceTest, AnotherClipStopsTheOneThatWasPlaying) {
    AudioSource* source = Source(halfSecond, true);
    source->Play();
    Step(2);
    // The clip is a plain field, so assigning it stops nothing by itself. The source is found
    // stopped after the next frame, and needs a new Play for the new clip.
    source->clip = measure::Sine("test/other", 300, 0.5f);
    Step(1);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapLeaveIsPlayingAloneAndStopWithTheSource) {
    // Without a main clip, isPlaying could only be true if it wrongly counted the one-shots.
    AudioSource* source = Source(nullptr);
    source->PlayOneShot(halfSecond);
    source->PlayOneShot(halfSecond, 0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 2);
    source->Stop();
    // Stopped voices stay active while they fade, so the count is read a few frames later.
    Step(5);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0);

    source->PlayOneShot(halfSecond);
    RunSeconds(0.6f);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0) << "a one-shot ends with its clip";
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "PlayOneShot was called with a null audio clip"));
}

TEST_F(AudioSourceTest, PlayClipAtPointMakesAPlacedObjectThatGoesWhenTheClipEnds) {
    AudioSource* shot = AudioSource::PlayClipAtPoint(halfSecond, {3, 0, 4}, 0.7f);
    ASSERT_NE(shot, nullptr);
    GameObject* object = GameObject::Find("One shot audio");
    ASSERT_EQ(object, shot->gameObject());
    EXPECT_EQ(object->transform()->position(), Vector3(3, 0, 4));
    EXPECT_FLOAT_EQ(shot->spatialBlend, 1);
    EXPECT_FLOAT_EQ(shot->volume, 0.7f);
    EXPECT_TRUE(shot->isPlaying());
    // 0.45 s is still inside the half-second clip, and the 0.1 s added below goes past its end, so
    // the two searches stand on either side of it.
    RunSeconds(0.45f);
    EXPECT_NE(GameObject::Find("One shot audio"), nullptr);
    RunSeconds(0.1f);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
}

TEST_F(AudioSourceTest, DestroyingTheObjectEndsItsSounds) {
    AudioSource* source = Source(halfSecond, true);
    source->Play();
    source->PlayOneShot(halfSecond);
    Object::Destroy(source->gameObject());
    // The frames leave time for the sounds of the destroyed object to fade and give back their
    // voices.
    Step(5);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0);
}

TEST_F(AudioSourceTest, SceneFilesNameClipsAndReportUnknownOnes) {
    // Scene files refer to a clip by name, so it has to be registered before the scene is built.
    AudioClip::Register(measure::Sine("test/engine", 100, 0.5f));
    std::vector<GameObject*> roots;
    std::string error;
    ASSERT_TRUE(SceneFile::BuildFromText("audio.scene.json", R"({"objects": [{"name": "Car", "components": [
        {"type": "AudioSource", "clip": "test/engine", "loop": true, "spatialBlend": 1, "minDistance": 3,
         "outputAudioMixerGroup": "Sfx", "playOnAwake": false}]}]})",
                                         roots, error))
        << error;
    ASSERT_EQ(roots.size(), 1u);
    auto* source = roots[0]->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name(), "test/engine");
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->minDistance, 3);
    EXPECT_EQ(source->outputAudioMixerGroup, "Sfx");
    for (GameObject* root : roots) Object::DestroyImmediate(root);

    roots.clear();
    EXPECT_FALSE(SceneFile::BuildFromText("audio.scene.json", R"({"objects": [{"name": "Car", "components": [
        {"type": "AudioSource", "clip": "test/missing"}]}]})",
                                          roots, error));
    // The error must lead an author to the spot: the file, the field inside it, and the name that
    // was not found.
    EXPECT_NE(error.find("audio.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/clip"), std::string::npos) << error;
    EXPECT_NE(error.find("no audio clip named 'test/missing'"), std::string::npos) << error;
}

// With no sound device at all the game's view of playback is the same.
class SilentAudioTest : public AudioSourceTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp so that it is in place before anything there can start the
        // engine.
        setenv("PITLANE_AUDIO", "none", 1);
        AudioSourceTest::SetUp();
    }
    void TearDown() override {
        AudioSourceTest::TearDown();
        // The environment belongs to the whole process, so it is cleared or later tests would run
        // without a device too.
        unsetenv("PITLANE_AUDIO");
    }
};

TEST_F(SilentAudioTest, PlaybackIsKeptWithoutADevice) {
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::None);
    AudioSource* source = Source(halfSecond);
    source->Play();
    Step(15);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10);
    // With the 15 frames before, this makes 31, or about 0.517 s, just past the end of the clip.
    Step(16);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(AudioEngine::RenderForTest(480).empty());
    source->Play();
    source->Stop();
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0) << "without a device nothing needs fading";
}

// Without a device the engine skips loudness and direction, which nobody hears; what the game reads must
// still be what it reads on a device, to the bit, frame by frame.
TEST_F(AudioSourceTest, WithoutADeviceTheGameReadsTheSamePlaybackAsOnADevice) {
    // What all six sources report after one step, in the order they were created.
    struct Frame {
        std::vector<bool> playing;
        std::vector<float> times;
        bool operator==(const Frame&) const = default;
    };
    // Both runs go through this same script. It builds its own sources, because the engine and
    // scene are torn down in between.
    auto play = [&]() {
        auto quarter = measure::Sine("test/quarter", 330, 0.25f);
        std::vector<AudioSource*> sources;
        // Only the second source loops; the others can reach their end within the 50 frames.
        for (int k = 0; k < 6; ++k) sources.push_back(Source(halfSecond, k == 1));
        AudioSource* const plain = sources[0];
        AudioSource* const looped = sources[1];
        AudioSource* const paused = sources[2];
        AudioSource* const unpausable = sources[3];
        AudioSource* const swapped = sources[4];
        AudioSource* const placed = sources[5];
        looped->outputAudioMixerGroup = "Sfx";
        unpausable->ignoreListenerPause = true;
        placed->spatialBlend = 1;
        placed->transform()->SetPosition({30, 0, 4});
        // That leaves 0.3 s. Six frames play before the listener's pause and twelve after it, so
        // the clip ends around frame 25.
        placed->SetTime(0.2f);  // starts inside the clip
        for (AudioSource* source : sources) source->Play();
        plain->PlayOneShot(quarter);

        std::vector<Frame> frames;
        for (int frame = 0; frame < 50; ++frame) {
            // Each change is made before the Step of its frame, so the reading taken right after
            // already reflects it.
            if (frame == 4) paused->Pause();
            if (frame == 6) AudioListener::pause = true;
            // This change and the next two fall inside the listener's pause, frames 6 to 13, so
            // they test that changes made while time is held come out the same on both sides.
            if (frame == 9) plain->pitch = 1.7f;
            if (frame == 11) AudioMixer::Main()->SetFloat("SfxPitch", 1.3f);
            if (frame == 12) swapped->clip = quarter;
            if (frame == 14) AudioListener::pause = false;
            if (frame == 16) swapped->Play();
            if (frame == 20) paused->UnPause();
            if (frame == 22) placed->transform()->SetPosition({-5, 2, 0});
            // Close to the end of the clip at 0.5, so the loop wraps within a few frames and the
            // wrapping is compared as well.
            if (frame == 25) looped->SetTime(0.45f);
            Step(1);
            Frame seen;
            for (AudioSource* source : sources) {
                seen.playing.push_back(source->isPlaying());
                seen.times.push_back(source->time());
            }
            frames.push_back(seen);
        }
        return frames;
    };

    // The first run is silenced by a call, since the fixture's own SetUp has already run.
    AudioEngine::UseNoDevice();
    const std::vector<Frame> silent = play();
    ASSERT_EQ(AudioEngine::backend(), AudioEngine::Backend::None);
    // The fixture is torn down and set up by hand to get a fresh engine for the second run. The
    // variable is set in between so that this run has the loopback device; the test framework's
    // own TearDown then closes it.
    TearDown();
    setenv("PITLANE_AUDIO", "loopback", 1);
    SetUp();
    const std::vector<Frame> heard = play();
    unsetenv("PITLANE_AUDIO");
    ASSERT_EQ(AudioEngine::backend(), AudioEngine::Backend::Loopback);

    ASSERT_EQ(silent.size(), heard.size());
    for (size_t frame = 0; frame < heard.size(); ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(silent[frame].playing, heard[frame].playing);
        // The times are compared exactly, so both backends must advance playback by the same
        // arithmetic. Even a rounding difference would fail.
        EXPECT_EQ(silent[frame].times, heard[frame].times);
    }
    // The script did reach the states it is meant to compare.
    EXPECT_EQ(heard[10].times[0], heard[8].times[0]) << "the listener's pause holds the time";
    EXPECT_GT(heard[10].times[3], heard[8].times[3]) << "but not of a source that ignores it";
    EXPECT_FALSE(heard[13].playing[4]) << "the swapped clip stopped";
    EXPECT_TRUE(heard[49].playing[1]) << "the loop goes on";
    EXPECT_FALSE(heard[49].playing[5]) << "the placed clip ended";
}

// A voice that ended hands its slot to the next sound while its source still holds the ended voice's
// id; that source must not read the newcomer's playback as its own.
TEST_F(SilentAudioTest, ASourceNeverReadsTheSoundThatTookOverItsVoice) {
    AudioSource* first = Source(measure::Sine("test/short", 440, 0.1f));
    AudioSource* second = Source(halfSecond);
    first->Play();
    const AudioEngine::VoiceId ended = first->mainVoice();
    // 9 frames are 0.15 s, longer than the 0.1 s clip, so the voice has ended and can be taken
    // over.
    Step(9);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0) << "the short clip is over";
    // The source does not forget the id by itself. Without this condition the checks below would
    // not test an outdated id.
    ASSERT_EQ(first->mainVoice(), ended);
    second->SetTime(0.3f);
    second->Play();
    // A voice used again must get a different id, because that is how an old holder can be told
    // from the new one.
    EXPECT_NE(second->mainVoice(), ended);
    Step(3);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FLOAT_EQ(first->time(), 0);
    EXPECT_TRUE(second->isPlaying());
    // Started at 0.3, plus 3 frames of 1/60 s, is 0.35.
    EXPECT_NEAR(second->time(), 0.35f, kFrame / 10);
    first->SetTime(0.05f);
    EXPECT_NEAR(second->time(), 0.35f, kFrame / 10) << "seeking the ended voice moves nothing else";
    first->Play();
    EXPECT_TRUE(first->isPlaying());
    second->Pause();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_TRUE(first->isPlaying()) << "pausing one leaves the other";
    // A paused voice still counts as active, so both are included although only one is playing.
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 2);
}

TEST_F(AudioSourceTest, TheProgramCanTurnTheDeviceOffWhateverTheEnvironmentSays) {
    setenv("PITLANE_AUDIO", "loopback", 1);
    // The call is made before anything plays, and it outranks the variable set above.
    AudioEngine::UseNoDevice();
    AudioSource* source = Source(halfSecond);
    source->Play();
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::None);
    Step(15);
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10) << "playback is still kept";
    // Shutdown drops the choice, so the next Play starts the engine again and now follows the
    // variable. The source itself outlives the restart.
    AudioEngine::Shutdown();
    source->Play();
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::Loopback) << "the choice lasts until shutdown";
    unsetenv("PITLANE_AUDIO");
}

// A run nobody listens to keeps no voices, however many sources play: nothing fills up, nothing warns.
TEST_F(AudioSourceTest, WithNoVoicesKeptAnyNumberOfSourcesCostsNothing) {
    AudioEngine::KeepNoVoices();
    std::vector<AudioSource*> sources;
    // The clips loop, so none of these could have ended by the time the voices are counted.
    for (int k = 0; k < 200; ++k) sources.push_back(Source(halfSecond, true));
    for (AudioSource* source : sources) source->Play();
    sources[0]->PlayOneShot(halfSecond);
    Step(3);
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::None);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0);
    // Unlike a run that merely lacks a device, this one keeps no playback state, so a source reads
    // as stopped even right after Play.
    EXPECT_FALSE(sources[0]->isPlaying());
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "voices are busy"));
    AudioEngine::Shutdown();
    sources[1]->Play();
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 1) << "until shutdown only";
}

}  // namespace
