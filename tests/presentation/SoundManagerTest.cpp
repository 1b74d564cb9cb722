/*
 * Exercises music choice, volume and one-shot sounds, partly by reading the sources' state and
 * partly by measuring samples rendered by the loopback backend. The fixture supplies a listener,
 * and its helper builds each manager inactive, fills in its fields and steps a frame so that music
 * can start. Music plays from a separate game object reached through bgmAudio, so tests that build
 * several managers in turn destroy that object first and the manager after it. Test tracks last
 * 0.2 seconds, which lets a second of game time cover several track changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/Signal.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "presentation/audio/SoundManager.h"
#include "race/RaceManager.h"
#include "support/EngineTest.h"
#include "support/RaceFixture.h"

namespace {

// Sound managers as a scene file gives them: fields set before they wake, heard through the loopback mix.
class SoundManagerTest : public EngineTest {
protected:
    // A failed ASSERT in SetUp keeps gtest from running the test body, so no level is measured on
    // a backend other than loopback.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(AudioEngine::backend(), AudioEngine::Backend::Loopback);
        // Left at the origin and unrotated, so +x is its right-hand side in the placed-sound test.
        GameObject::Create("Ears")->AddComponent<AudioListener>();
    }

    // Returns a manager that has had one frame to start. With no tracks its bgmAudio is still
    // null, so callers check that before using it.
    SoundManager* Make(std::vector<std::shared_ptr<AudioClip>> tracks, PlayMode mode = PlayMode::Order) {
        GameObject* object = GameObject::Create("SoundManager");
        object->SetActive(false);
        auto* manager = object->AddComponent<SoundManager>();
        manager->backgroundMusic = std::move(tracks);
        manager->playMode = mode;
        object->SetActive(true);
        Step(1);  // it starts the music when it starts
        return manager;
    }

    // Short tracks, so a test hears many of them end.
    static std::vector<std::shared_ptr<AudioClip>> Tracks(int count) {
        // Each track has its own name and pitch: Tracks(3) gives sines of 300, 400 and 500 Hz.
        std::vector<std::shared_ptr<AudioClip>> tracks;
        for (int k = 0; k < count; ++k)
            tracks.push_back(measure::Sine("test/track" + std::to_string(k), 300.0f + 100 * k, 0.2f));
        return tracks;
    }

    // The tracks started, in order, over `seconds`.
    std::vector<int> Played(SoundManager* manager, float seconds) {
        // Samples once per frame and records lastIndex whenever the clip differs from the one seen
        // before. A 0.2 second track spans about 12 frames at 60 per second, so none slips by
        // between samples. The empty check makes sure the first track is recorded too.
        std::vector<int> order;
        std::shared_ptr<AudioClip> last;
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            Step(1);
            if (!manager->bgmAudio) continue;
            if (manager->bgmAudio->clip != last || order.empty()) {
                last = manager->bgmAudio->clip;
                order.push_back(manager->lastIndex);
            }
        }
        return order;
    }
};

TEST_F(SoundManagerTest, MasterVolumeComesFromTheStoredSettingAndScalesEverything) {
    struct Case {
        bool stored;
        float value;
        float expected;
    };
    // The case with nothing stored comes first because its level becomes the reference for the
    // others. A stored 0 has to give silence and not fall back to the default of 1.
    const Case cases[] = {{false, 0, 1}, {true, 0.4f, 0.4f}, {true, 0, 0}};
    float loudest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The preference must be in place before Make, since the manager takes the master volume
        // from it as it starts.
        PlayerPrefs::DeleteAll();
        if (c.stored) PlayerPrefs::SetFloat("MasterVolume", c.value);
        SoundManager* manager = Make({measure::Sine("test/loop", 441, 1.0f)});
        EXPECT_FLOAT_EQ(AudioListener::volume, c.expected);
        // Raises the music above its default of 0.25, so the measured signal is strong.
        manager->musicVolume = 1;
        Step(2);
        // This block is thrown away, so that the level is measured on audio rendered well after
        // the volume change.
        AudioEngine::RenderForTest(4800);
        float level = measure::Rms(AudioEngine::RenderForTest(4800));
        if (!c.stored) loudest = level;
        // Guards the division below: with a silent reference the ratio would mean nothing.
        ASSERT_GT(loudest, 0.05f);
        EXPECT_NEAR(level / loudest, c.expected, 0.03f) << "the whole mix follows the listener's volume";
        // The music object is reached through the manager, so it has to be destroyed before it.
        Object::DestroyImmediate(manager->bgmAudio->gameObject());
        Object::DestroyImmediate(manager->gameObject());
    }
}

TEST_F(SoundManagerTest, MusicPlaysInOrderOrShuffledAndASingleTrackLoops) {
    SoundManager* order = Make(Tracks(3));
    ASSERT_TRUE(order->bgmAudio);
    EXPECT_EQ(order->bgmAudio->gameObject()->name, "Background Music");
    EXPECT_EQ(order->bgmAudio->spatialBlend, 0) << "flat";
    EXPECT_FALSE(order->bgmAudio->loop) << "several tracks follow each other";
    // At 0.2 seconds a track, 1.5 seconds has room for seven full tracks and part of another.
    // Cutting the list to seven makes a possible eighth start irrelevant, and seven entries still
    // cover two wraps from the last track to the first.
    std::vector<int> inOrder = Played(order, 1.5f);
    ASSERT_GE(inOrder.size(), 7u);
    inOrder.resize(7);
    EXPECT_EQ(inOrder, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
    Object::DestroyImmediate(order->bgmAudio->gameObject());
    Object::DestroyImmediate(order->gameObject());

    // Taken before the manager exists, so the comparison covers its first pick as well as the
    // later ones.
    const RandomState before = Random::GetState();
    SoundManager* shuffled = Make(Tracks(2), PlayMode::Random);
    std::vector<int> played = Played(shuffled, 1.5f);
    EXPECT_EQ(Random::GetState(), before) << "the race's own random sequence is left alone";
    ASSERT_GE(played.size(), 5u);
    for (size_t k = 1; k < played.size(); ++k) EXPECT_NE(played[k], played[k - 1]) << "never the track just heard";
    Object::DestroyImmediate(shuffled->bgmAudio->gameObject());
    Object::DestroyImmediate(shuffled->gameObject());

    // With one track there is nothing to shuffle, so the source loops even in random mode. The
    // second that follows is five times the track's length, yet the same clip must still be
    // playing.
    SoundManager* single = Make(Tracks(1), PlayMode::Random);
    EXPECT_TRUE(single->bgmAudio->loop);
    std::shared_ptr<AudioClip> only = single->bgmAudio->clip;
    RunSeconds(1);
    EXPECT_TRUE(single->bgmAudio->isPlaying());
    EXPECT_EQ(single->bgmAudio->clip, only);
    // No code here has set musicVolume, so this is its default value reaching the source.
    EXPECT_FLOAT_EQ(single->bgmAudio->volume, 0.25f);
    single->musicVolume = 0.6f;
    Step(1);
    EXPECT_FLOAT_EQ(single->bgmAudio->volume, 0.6f) << "a new music volume takes effect on the next frame";
}

TEST_F(SoundManagerTest, OtherStartModesAndAnEmptyListStartNoMusic) {
    SoundManager* empty = Make({});
    Step(2);
    EXPECT_FALSE(empty->bgmAudio);
    // Built by hand instead of through Make, because musicStart has to be set before the object is
    // activated.
    for (MusicStart start : {MusicStart::BeforeCountdown, MusicStart::AfterCountdown}) {
        GameObject* object = GameObject::Create("Later");
        object->SetActive(false);
        auto* manager = object->AddComponent<SoundManager>();
        manager->backgroundMusic = Tracks(2);
        manager->musicStart = start;
        object->SetActive(true);
        Step(2);
        EXPECT_FALSE(manager->bgmAudio);
        manager->StartMusic();
        EXPECT_TRUE(manager->bgmAudio && manager->bgmAudio->isPlaying()) << "until asked";
    }
}

TEST_F(SoundManagerTest, TheMusicStopsWhenThePlayersRaceIsOver) {
    RaceManager* race = MakeDormantRace();
    // The manager is given no reference to the race, so it has to notice raceCompleted by itself.
    SoundManager* manager = Make(Tracks(3));
    RunSeconds(0.5f);
    EXPECT_TRUE(manager->bgmAudio->isPlaying());
    race->raceCompleted = true;
    // Five track lengths: long enough for a next track to have started if the end of the race did
    // not hold it back.
    RunSeconds(1);
    EXPECT_FALSE(manager->bgmAudio->isPlaying()) << "and no next track starts";
}

TEST_F(SoundManagerTest, OneShotsPlayByExactNameFlatOrPlacedAndClipsCleanUpAfterThemselves) {
    SoundManager* manager = Make({});
    auto click = measure::Sine("test/click", 600, 0.3f);
    manager->additionalGameSounds = {{"Click", click}, {"Horn", measure::Sine("test/horn", 400, 0.3f)}};
    struct Case {
        const char* name;
        bool heard;
    };
    // Only the exact name plays: a different case, a near miss and an empty name must all stay
    // silent.
    for (Case c : {Case{"Click", true}, Case{"click", false}, Case{"Clack", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        manager->PlaySound(c.name, true);
        float level = measure::Rms(AudioEngine::RenderForTest(2400));
        EXPECT_EQ(level > 0.02f, c.heard);
        AudioEngine::RenderForTest(48000);  // let it finish
    }
    // The second argument of PlaySound chooses the blend on the manager's own source: true gives
    // 0, false gives 1.
    EXPECT_EQ(manager->audioSource->spatialBlend, 0);
    manager->PlaySound("Horn", false);
    EXPECT_EQ(manager->audioSource->spatialBlend, 1) << "positional when not flat";

    // At a point to the listener's right: heard on the right.
    AudioEngine::RenderForTest(48000);
    manager->PlaySoundAtLocation("Click", Vector3(10, 0, 0));
    std::vector<float> mix = AudioEngine::RenderForTest(2400);
    // Rms takes the channel as its second argument, 1 being the right one, which must be more than
    // twice as loud as the left.
    EXPECT_GT(measure::Rms(mix, 1), 2 * measure::Rms(mix, 0));

    // Longer than the 0.3 second clip, so the object from the previous call is gone. If it
    // lingered, the search by name below could find it instead of the new one.
    RunSeconds(0.5f);
    ASSERT_EQ(GameObject::Find("One shot audio"), nullptr) << "the play-at-point object has gone";
    manager->PlayClip(click, Vector3(-3, 0, 0), 0.7f, 1);
    GameObject* shot = GameObject::Find("One shot audio");
    ASSERT_NE(shot, nullptr);
    auto* source = shot->GetComponent<AudioSource>();
    EXPECT_EQ(source->spatialBlend, 1);
    EXPECT_FLOAT_EQ(source->volume, 0.7f);
    EXPECT_TRUE(source->isPlaying());
    RunSeconds(0.5f);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr) << "gone once the clip has played";
}

TEST_F(EngineTest, TheRaceSceneShufflesTheThreeSynthesisedTracks) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(3.5f);  // past the opening cut-scene, when the race cameras and the music take over
    SoundManager* sound = SoundManager::instance;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->playMode, PlayMode::Random);
    ASSERT_EQ(sound->backgroundMusic.size(), 3u);
    // Track names count from 1 while the list counts from 0, so entry 0 is "synth/Music1".
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sound->backgroundMusic[k]->name(), "synth/Music" + std::to_string(k + 1));
    ASSERT_TRUE(sound->bgmAudio);
    EXPECT_TRUE(sound->bgmAudio->isPlaying());
    EXPECT_TRUE(sound->defaultSounds.startRaceSound && sound->defaultSounds.countdownSound);
}

}  // namespace
