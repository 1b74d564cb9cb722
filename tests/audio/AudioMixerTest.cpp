/*
 * Checks the mixer by its numbers alone, without playing a sound. Volumes go in as decibels under
 * a parameter name, are clamped to a range, and come out through GetFloat or as the linear gain of
 * a group. SetFloat changes the stored value at once, but the effective gain follows only as
 * Advance passes time, so a test must advance before it reads the new level. Reset runs before
 * each test and brings the gain straight back to 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "support/LogCapture.h"

namespace {

class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override { mixer.Reset(); }
    AudioMixer mixer{"Test"};
};

TEST_F(AudioMixerTest, DecibelsConvertToAmplitude) {
    struct Case {
        float db, gain;
    };
    // The rule is gain = 10^(dB / 20): -6.0206 / 20 is -0.30103, and ten to that power is 0.5.
    for (Case c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-20, 0.1f}, Case{6.0206f, 2}, Case{-80, 0}, Case{-200, 0}}) {
        EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-4f) << c.db << " dB";
        // Zero gain has no finite decibel value, so it skips the way back and is checked against
        // the floor below.
        if (c.gain > 0) {
            EXPECT_NEAR(AudioMixer::GainToDecibels(c.gain), c.db, 1e-3f);
        }
    }
    EXPECT_EQ(AudioMixer::GainToDecibels(0), AudioMixer::kSilentDb);
}

TEST_F(AudioMixerTest, ExposedParametersRoundTripAndClamp) {
    for (const char* name : {"Master", "Ui", "Sfx", "BG", "SfxVolume", "BGVolume", "UiVolume", "MasterVolume"}) {
        ASSERT_TRUE(mixer.SetFloat(name, -3)) << name;
        float value = 0;
        ASSERT_TRUE(mixer.GetFloat(name, value)) << name;
        EXPECT_FLOAT_EQ(value, -3) << name;
    }
    // The short and long names are one parameter.
    mixer.SetFloat("Sfx", -12);
    float value = 0;
    mixer.GetFloat("SfxVolume", value);
    EXPECT_FLOAT_EQ(value, -12);

    mixer.SetFloat("BG", -500);
    mixer.GetFloat("BG", value);
    EXPECT_FLOAT_EQ(value, AudioMixer::kSilentDb);
    mixer.SetFloat("Ui", 99);
    mixer.GetFloat("Ui", value);
    EXPECT_FLOAT_EQ(value, AudioMixer::kMaxDb);
    // Pitch is a plain factor with a lower limit of its own, so asking for 0 gives 0.01.
    mixer.SetFloat("SfxPitch", 0);
    mixer.GetFloat("SfxPitch", value);
    EXPECT_FLOAT_EQ(value, 0.01f);

    ASSERT_TRUE(mixer.ClearFloat("Ui"));
    mixer.GetFloat("Ui", value);
    EXPECT_FLOAT_EQ(value, 0);
}

TEST_F(AudioMixerTest, UnknownParameterIsAnErrorAndChangesNothing) {
    LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("Music", -10));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no exposed parameter 'Music'"));
    // 123 is a marker: a failed GetFloat must leave the caller's variable alone.
    float value = 123;
    EXPECT_FALSE(mixer.GetFloat("Music", value));
    EXPECT_EQ(value, 123);
    EXPECT_FALSE(mixer.ClearFloat("sfx")) << "names are case-sensitive";
}

TEST_F(AudioMixerTest, GroupsMultiplyWithMasterAndGlideInsteadOfJumping) {
    EXPECT_EQ(mixer.FindGroup(""), 0);
    EXPECT_EQ(mixer.groupName(mixer.FindGroup("Sfx")), "Sfx");
    EXPECT_EQ(mixer.FindGroup("Voice"), -1);
    int sfx = mixer.FindGroup("Sfx");
    int bg = mixer.FindGroup("BG");

    mixer.SetFloat("Master", -6.0206f);
    mixer.SetFloat("Sfx", -6.0206f);
    EXPECT_FLOAT_EQ(mixer.EffectiveGain(sfx), 1) << "nothing changes until time passes";
    mixer.Advance(0.01f);
    float partway = mixer.EffectiveGain(sfx);
    EXPECT_LT(partway, 1);
    EXPECT_GT(partway, 0.25f);
    // A full second lets the glide finish: 0.5 for Sfx times 0.5 for Master is 0.25.
    mixer.Advance(1);
    EXPECT_NEAR(mixer.EffectiveGain(sfx), 0.25f, 1e-5f);
    EXPECT_NEAR(mixer.EffectiveGain(bg), 0.5f, 1e-5f) << "BG hears only the master";

    mixer.SetFloat("BGPitch", 2);
    mixer.Advance(1);
    EXPECT_FLOAT_EQ(mixer.EffectivePitch(bg), 2);
    EXPECT_FLOAT_EQ(mixer.EffectivePitch(sfx), 1);

    mixer.Reset();
    EXPECT_FLOAT_EQ(mixer.EffectiveGain(sfx), 1);
}

}  // namespace
