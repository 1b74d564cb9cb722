#include <cstdlib>

#include "audio/Signal.h"
#include "platform/audio/AudioEngine.h"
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
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10);
    source->pitch = 2;
    Step(6);
    EXPECT_NEAR(source->time(), 0.45f, kFrame / 10) << "pitch 2 plays twice as fast";
    Step(3);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, LoopingWrapsAndSeekingMovesTheTime) {
    AudioSource* source = Source(halfSecond, true);
    source->Play();
    Step(45);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10);
    source->SetTime(0.4f);
    EXPECT_FLOAT_EQ(source->time(), 0.4f);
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
    Step(30);
    EXPECT_FLOAT_EQ(source->time(), held);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    Step(6);
    EXPECT_NEAR(source->time(), held + 0.1f, kFrame / 10);
}

TEST_F(AudioSourceTest, PlayOnAwakeFollowsTheSwitchAndOffStops) {
    GameObject* object = GameObject::Create("Radio");
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = halfSecond;
    source->loop = true;
    EXPECT_FALSE(source->isPlaying());
    object->SetActive(true);
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake starts it when it comes on";
    Step(10);
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0) << "and from the start again";

    source->playOnAwake = false;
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
    source->clip = measure::Sine("test/other", 300, 0.5f);
    Step(1);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapLeaveIsPlayingAloneAndStopWithTheSource) {
    AudioSource* source = Source(nullptr);
    source->PlayOneShot(halfSecond);
    source->PlayOneShot(halfSecond, 0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 2);
    source->Stop();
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
    Step(5);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0);
}

TEST_F(AudioSourceTest, SceneFilesNameClipsAndReportUnknownOnes) {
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
    EXPECT_NE(error.find("audio.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/clip"), std::string::npos) << error;
    EXPECT_NE(error.find("no audio clip named 'test/missing'"), std::string::npos) << error;
}

// With no sound device at all the game's view of playback is the same.
class SilentAudioTest : public AudioSourceTest {
protected:
    void SetUp() override {
        setenv("PITLANE_AUDIO", "none", 1);
        AudioSourceTest::SetUp();
    }
    void TearDown() override {
        AudioSourceTest::TearDown();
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
    Step(16);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(AudioEngine::RenderForTest(480).empty());
    source->Play();
    source->Stop();
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0) << "without a device nothing needs fading";
}

TEST_F(AudioSourceTest, TheProgramCanTurnTheDeviceOffWhateverTheEnvironmentSays) {
    setenv("PITLANE_AUDIO", "loopback", 1);
    AudioEngine::UseNoDevice();
    AudioSource* source = Source(halfSecond);
    source->Play();
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::None);
    Step(15);
    EXPECT_NEAR(source->time(), 0.25f, kFrame / 10) << "playback is still kept";
    AudioEngine::Shutdown();
    source->Play();
    EXPECT_EQ(AudioEngine::backend(), AudioEngine::Backend::Loopback) << "the choice lasts until shutdown";
    unsetenv("PITLANE_AUDIO");
}

}  // namespace
