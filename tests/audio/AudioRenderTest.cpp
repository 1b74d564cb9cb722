/*
 * Plays a sine through the real engine and measures the stereo samples that the loopback device
 * mixes. Each test sets fields on a source, the listener or the main mixer, renders one or more
 * blocks, and compares loudness, left against right, or frequency with an earlier block or a known
 * figure. Changes glide in over time, so steady levels are read through Settled, while the tests
 * of fading look at the blocks straight after Stop. Sound is produced either by RenderForTest,
 * which asks for a number of sample frames, or by Step, which mixes as much as the game frame
 * lasted.
 */
#include <cmath>

#include "audio/Signal.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"

namespace {

constexpr int kBlock = 4800;  // 0.1 s of the 48 kHz mix

// What the loopback device mixes, heard by a listener at the origin looking along +z.
class AudioRenderTest : public EngineTest {
protected:
    // The backend is checked first because every measurement here needs mixed samples, which an
    // engine without a device does not return.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(AudioEngine::backend(), AudioEngine::Backend::Loopback);
        listener = GameObject::Create("Ears")->AddComponent<AudioListener>();
        tone = measure::Sine("test/tone", 441, 1.0f);
    }

    // The clip loops so that it cannot run out however many blocks a test renders. A spatialBlend
    // of 0 gives a flat sound that ignores position, and 1 a fully placed one.
    AudioSource* Speaker(Vector3 position, float spatialBlend, const std::string& group = "") {
        GameObject* object = GameObject::Create("Speaker");
        object->transform()->SetPosition(position);
        auto* source = object->AddComponent<AudioSource>();
        source->clip = tone;
        source->loop = true;
        source->spatialBlend = spatialBlend;
        source->outputAudioMixerGroup = group;
        return source;
    }

    // A block after the glides of any change have settled.
    std::vector<float> Settled() {
        // This block is thrown away: it holds the glide from the old values to the new ones, which
        // would blur a measurement.
        AudioEngine::RenderForTest(kBlock);
        return AudioEngine::RenderForTest(kBlock);
    }

    AudioListener* listener = nullptr;
    std::shared_ptr<AudioClip> tone;
};

TEST_F(AudioRenderTest, PlayingIsHeardAndStoppingFadesToSilenceWithoutAClick) {
    AudioSource* source = Speaker(Vector3::zero, 0);
    EXPECT_EQ(measure::Rms(AudioEngine::RenderForTest(kBlock)), 0) << "nothing plays before Play";
    source->Play();
    std::vector<float> playing = AudioEngine::RenderForTest(kBlock);
    EXPECT_GT(measure::Rms(playing, 0), 0.05f);
    EXPECT_GT(measure::Rms(playing, 1), 0.05f);

    source->Stop();
    // The last playing block goes in front, so that a jump exactly at the seam between the two
    // blocks is measured too.
    std::vector<float> joined = playing;
    std::vector<float> stopping = AudioEngine::RenderForTest(kBlock);
    joined.insert(joined.end(), stopping.begin(), stopping.end());
    // A cut mid-wave jumps by about the wave's height, here or where the blocks meet;
    // a fade never steps further than the wave itself does.
    EXPECT_LE(measure::MaxStep(joined, 0), measure::MaxStep(playing, 0) * 1.1f);
    // The fade fitted into the block before, so this one is exactly silent and the voice has been
    // given back.
    EXPECT_EQ(measure::Rms(AudioEngine::RenderForTest(kBlock)), 0);
    EXPECT_EQ(AudioEngine::activeVoiceCount(), 0);
}

TEST_F(AudioRenderTest, AtTheFrameRateAStopFadesOverAFewFrames) {
    AudioSource* source = Speaker(Vector3::zero, 0);
    source->Play();
    Step(5);
    std::vector<float> heard = AudioEngine::lastMix();
    float playing = measure::Rms(heard);
    // The steepest step of the steady tone is the yardstick for the fade: a cut would show as a
    // larger one.
    float playingStep = measure::MaxStep(heard, 0);
    source->Stop();
    std::vector<float> level;
    for (int frame = 0; frame < 3; ++frame) {
        Step(1);
        level.push_back(measure::Rms(AudioEngine::lastMix()));
        heard.insert(heard.end(), AudioEngine::lastMix().begin(), AudioEngine::lastMix().end());
    }
    EXPECT_GT(level[0], 0.3f * playing) << "still fading in the first frame after Stop";
    EXPECT_LT(level[1], level[0]);
    EXPECT_EQ(level[2], 0) << "gone by the third";
    EXPECT_LE(measure::MaxStep(heard, 0), playingStep * 1.1f) << "and smoothly across the frames";
}

TEST_F(AudioRenderTest, PanFollowsWhereTheSourceIsFromTheListener) {
    struct Case {
        const char* what;
        Vector3 source;
        float listenerYaw;
        float blend;
        float expectedRightOverLeft;  // >1 right, <1 left, 1 centred
    };
    const Case cases[] = {
        {"to the right", {5, 0, 0}, 0, 1, 10},
        {"to the left", {-5, 0, 0}, 0, 1, 0.1f},
        {"right of a listener turned round", {5, 0, 0}, 180, 1, 0.1f},
        {"right of a listener turned right: ahead", {5, 0, 0}, 90, 1, 1},
        {"flat sound on the right", {5, 0, 0}, 0, 0, 1},
    };
    AudioSource* source = Speaker(Vector3::zero, 1);
    // The source sits 5 away, inside this distance, so it stays at full volume and only the
    // panning differs between cases.
    source->minDistance = 10;
    source->Play();
    for (const Case& c : cases) {
        source->transform()->SetPosition(c.source);
        source->spatialBlend = c.blend;
        // Turning the listener moves the sound round its head: at yaw 180 it faces -z, so a source
        // at +x is on its left.
        listener->transform()->SetRotation(Quaternion::Euler(0, c.listenerYaw, 0));
        std::vector<float> mix = Settled();
        // A hard pan can leave the left channel silent, and the small floor keeps the division
        // finite.
        float ratio = measure::Rms(mix, 1) / std::max(measure::Rms(mix, 0), 1e-6f);
        // The expected ratio only picks the side. The limits are looser, 4 and 0.25, so the exact
        // pan curve may change without failing the test.
        if (c.expectedRightOverLeft > 1)
            EXPECT_GT(ratio, 4) << c.what;
        else if (c.expectedRightOverLeft < 1)
            EXPECT_LT(ratio, 0.25f) << c.what;
        else
            EXPECT_NEAR(ratio, 1, 0.1f) << c.what;
    }
}

TEST_F(AudioRenderTest, DistanceQuietensPlacedSoundsOnly) {
    AudioSource* placed = Speaker({0, 0, 1}, 1);
    placed->Play();
    float near = measure::Rms(Settled());
    // With minDistance at 1, moving from 1 to 10 away should give 1 / 10 of the level.
    placed->transform()->SetPosition({0, 0, 10});
    float far = measure::Rms(Settled());
    EXPECT_NEAR(far / near, 0.1f, 0.015f) << "full volume to minDistance 1, then minDistance / distance";

    // The source is still 10 away, but the distance counts as 5 at most, so the level is 1 / 5.
    placed->maxDistance = 5;
    EXPECT_NEAR(measure::Rms(Settled()) / near, 0.2f, 0.03f) << "no quieter beyond maxDistance";

    placed->spatialBlend = 0;
    EXPECT_NEAR(measure::Rms(Settled()) / near, 1, 0.05f) << "a flat sound ignores distance";
}

TEST_F(AudioRenderTest, MixerGroupsScaleAndSilenceTheSourcesRoutedThroughThem) {
    AudioSource* effect = Speaker(Vector3::zero, 0, "Sfx");
    effect->Play();
    float full = measure::Rms(Settled());
    ASSERT_GT(full, 0.05f);

    AudioMixer::Main()->SetFloat("Sfx", -6.0206f);
    EXPECT_NEAR(measure::Rms(Settled()) / full, 0.5f, 0.02f);

    AudioMixer::Main()->SetFloat("Sfx", -80);
    EXPECT_EQ(measure::Rms(Settled()), 0);
    EXPECT_TRUE(effect->isPlaying()) << "a silent group still plays";

    // This source has the same clip and settings as the first, so the first one's full level
    // serves as its reference. The Sfx group is still silent, so all that is heard is this one.
    AudioSource* music = Speaker(Vector3::zero, 0, "BG");
    music->Play();
    EXPECT_NEAR(measure::Rms(Settled()) / full, 1, 0.05f) << "other groups are untouched";

    AudioMixer::Main()->SetFloat("Master", -80);
    EXPECT_EQ(measure::Rms(Settled()), 0) << "Master silences everything";
}

TEST_F(AudioRenderTest, UnknownGroupWarnsOnceAndPlaysThroughMaster) {
    AudioSource* source = Speaker(Vector3::zero, 0, "Voices");
    source->Play();
    EXPECT_GT(measure::Rms(Settled()), 0.05f);
    // More frames give the warning a chance to repeat, and exactly one must be in the log.
    Step(5);
    std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no mixer group 'Voices'"), std::string::npos);
}

TEST_F(AudioRenderTest, PitchScalesTheFrequencyHeard) {
    struct Case {
        float sourcePitch;
        float groupPitch;
        float expectedHz;
    };
    AudioSource* source = Speaker(Vector3::zero, 0, "Sfx");
    source->Play();
    for (Case c : {Case{1, 1, 441}, Case{2, 1, 882}, Case{0.5f, 1, 220.5f}, Case{1, 2, 882}, Case{1.5f, 2, 1323}}) {
        source->pitch = c.sourcePitch;
        AudioMixer::Main()->SetFloat("SfxPitch", c.groupPitch);
        std::vector<float> mix = Settled();
        // A sine crosses zero twice a cycle, hence the half. In 0.1 s, 441 Hz makes about 88
        // crossings, and 88 / 2 / 0.1 is 440. One crossing more or less shifts the result by 5 Hz,
        // which even the 3% allowed at 220.5 Hz covers.
        float hz = static_cast<float>(measure::ZeroCrossings(mix, 0)) / 2 / (static_cast<float>(kBlock) / 48000);
        EXPECT_NEAR(hz, c.expectedHz, c.expectedHz * 0.03f) << c.sourcePitch << " x " << c.groupPitch;
    }
}

TEST_F(AudioRenderTest, ListenerVolumeScalesAndPauseHoldsAllButTheExempt) {
    AudioSource* music = Speaker(Vector3::zero, 0);
    music->Play();
    float full = measure::Rms(Settled());
    AudioListener::volume = 0.5f;
    EXPECT_NEAR(measure::Rms(Settled()) / full, 0.5f, 0.02f);
    // The volume belongs to the listener class, not to one source, so it is put back before the
    // levels below are measured.
    AudioListener::volume = 1;

    float before = music->time();
    AudioListener::pause = true;
    EXPECT_EQ(measure::Rms(Settled()), 0);
    EXPECT_FLOAT_EQ(music->time(), before) << "held where it was";
    EXPECT_TRUE(music->isPlaying());

    AudioSource* menuClick = Speaker(Vector3::zero, 0);
    menuClick->ignoreListenerPause = true;
    menuClick->Play();
    EXPECT_GT(measure::Rms(Settled()), 0.05f) << "menus keep their sounds during a pause";
    // The click must be gone before the pause ends, or it could pass for the music in the next
    // check.
    menuClick->Stop();

    AudioListener::pause = false;
    EXPECT_GT(measure::Rms(Settled()), 0.05f);
    EXPECT_GT(music->time(), before);
}

TEST_F(AudioRenderTest, EachFrameMixesExactlyItsOwnTime) {
    Speaker(Vector3::zero, 0)->Play();
    struct Case {
        float dt;
        size_t frames;
    };
    // At 48 kHz a sixtieth of a second is 800 sample frames, or 1600 values in stereo. The
    // tolerance of 2 values is one sample frame.
    for (Case c : {Case{1.0f / 60, 800}, Case{1.0f / 50, 960}, Case{0.1f, 4800}}) {
        Step(1, c.dt);
        EXPECT_NEAR(static_cast<double>(AudioEngine::lastMix().size()), static_cast<double>(c.frames * 2), 2) << c.dt;
    }
    // Fractions of a sample carry over, so long runs lose nothing.
    size_t total = 0;
    // One step is 333.33 sample frames. Dropping the third each time would lose 48 over the
    // second, far outside the tolerance.
    for (int i = 0; i < 144; ++i) {
        Step(1, 1.0f / 144);
        total += AudioEngine::lastMix().size() / 2;
    }
    EXPECT_NEAR(static_cast<double>(total), 48000.0, 2.0);
}

}  // namespace
