/*
 * Checks synthesised sounds by measuring their samples. A table of makers with limits drives the
 * shared tests of level, length, loop seams and repeatability, while small helpers reduce a clip
 * to a few figures such as peak, loudness, largest step and zero crossings. Music has a test of
 * its own because it is stereo and longer. At the end a hash of the samples ties each named clip
 * to the bytes recorded here, so even a change that stays within the limits shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/SoundSynth.h"

namespace {

struct Level {
    float peak = 0;
    float rms = 0;
    bool finite = true;
};

// Goes over the samples of both channels alike and gathers peak and root mean square in one pass.
// The sum is a double because a long clip adds up a great many small squares, which a float would
// partly round away.
Level Measure(const AudioClip& clip) {
    Level level;
    double sum = 0;
    for (float value : clip.data()) {
        // Kept apart from the peak because std::max drops a NaN here: the comparison with it is
        // false, the old peak stays, and a broken clip could still pass the limit of 1.
        level.finite = level.finite && std::isfinite(value);
        level.peak = std::max(level.peak, std::fabs(value));
        sum += static_cast<double>(value) * value;
    }
    // The divisor is at least 1, so an empty clip gives a level of 0 instead of dividing zero by
    // zero.
    level.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<size_t>(1, clip.data().size()))));
    return level;
}

float Sample(const AudioClip& clip, int frame, int channel) {
    // Channels are interleaved: in a stereo clip, frame 3 of channel 1 is element 3 * 2 + 1 = 7.
    // Nothing is range checked, so callers keep the frame below samples().
    return clip.data()[static_cast<size_t>(frame * clip.channels() + channel)];
}

// The largest step between neighbouring samples inside the clip.
float LargestStep(const AudioClip& clip, int channel) {
    float largest = 0;
    for (int i = 1; i < clip.samples(); ++i)
        largest = std::max(largest, std::fabs(Sample(clip, i, channel) - Sample(clip, i - 1, channel)));
    return largest;
}

// Root mean square over `count` frames, with the channels pooled into one figure. The stretch must
// lie inside the clip, and count must be above zero because it is part of the divisor.
float RmsOf(const AudioClip& clip, int from, int count) {
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        for (int c = 0; c < clip.channels(); ++c) sum += static_cast<double>(Sample(clip, i, c)) * Sample(clip, i, c);
    return static_cast<float>(std::sqrt(sum / (count * clip.channels())));
}

// The louder divided by the quieter, whichever comes first: 0.1 and 0.2 give 2 in either order.
// The floor of 1e-6 keeps a silent moment from dividing by zero.
float LevelChange(float a, float b) { return std::max(a, b) / std::max(std::min(a, b), 1e-6f); }

// Played end to start, a seamless loop steps no further at the seam than it
// does anywhere inside, and its loudness changes there no more than it does
// between any two neighbouring moments inside.
void ExpectSeamless(const AudioClip& clip) {
    int last = clip.samples() - 1;
    for (int c = 0; c < clip.channels(); ++c) {
        float seam = std::fabs(Sample(clip, 0, c) - Sample(clip, last, c));
        EXPECT_LE(seam, LargestStep(clip, c)) << clip.name() << " channel " << c;
    }
    // A twentieth of a second, for example 2205 frames at 44100 Hz. The clip has to be at least
    // this long, or the window before the seam would begin at a negative frame.
    int window = clip.frequency() / 20;
    int windows = clip.samples() / window;
    // A ratio of 1 means no change. Frames left over after the last whole window are skipped in
    // this loop, but the window before the seam is counted back from the end and takes them in.
    float inside = 1;
    for (int w = 1; w < windows; ++w)
        inside = std::max(inside, LevelChange(RmsOf(clip, (w - 1) * window, window), RmsOf(clip, w * window, window)));
    float seam = LevelChange(RmsOf(clip, clip.samples() - window, window), RmsOf(clip, 0, window));
    EXPECT_LE(seam, inside * 1.05f) << clip.name() << ": the level must not dip or jump at the seam";
}

// One row of the table: the name the clip must carry, how to make it, whether it is judged as a
// loop or as a one-shot, and the shortest and longest length allowed.
struct Sound {
    const char* name;
    std::function<std::shared_ptr<AudioClip>()> make;
    bool loop;
    float minSeconds, maxSeconds;
};

const std::vector<Sound>& Sounds() {
    // Holds makers and not clips, so nothing is synthesised until a test calls make, and a test
    // can ask for the same sound twice.
    static const std::vector<Sound> sounds = {
        {"synth/EngineCar", [] { return SoundSynth::EngineLoop(VehicleSound::Car); }, true, 1, 4},
        {"synth/EngineSportsCar", [] { return SoundSynth::EngineLoop(VehicleSound::SportsCar); }, true, 1, 4},
        {"synth/EngineTruck", [] { return SoundSynth::EngineLoop(VehicleSound::Truck); }, true, 1, 4},
        {"synth/EngineMotorbike", [] { return SoundSynth::EngineLoop(VehicleSound::Motorbike); }, true, 1, 4},
        {"synth/NitroHiss", [] { return SoundSynth::NitroHiss(); }, true, 1, 4},
        {"synth/TyreSkid", [] { return SoundSynth::TyreSkid(); }, true, 1, 4},
        {"synth/GravelRumble", [] { return SoundSynth::GravelRumble(); }, true, 1, 4},
        {"synth/Crash1", [] { return SoundSynth::CrashThud(1); }, false, 0.3f, 2},
        {"synth/Horn", [] { return SoundSynth::Horn(); }, false, 0.3f, 2},
        {"synth/CheckpointChime", [] { return SoundSynth::CheckpointChime(); }, false, 0.2f, 2},
        {"synth/SpeedTrapBeep", [] { return SoundSynth::SpeedTrapBeep(); }, false, 0.1f, 1},
        {"synth/CountdownBeep", [] { return SoundSynth::CountdownBeep(); }, false, 0.1f, 1},
        {"synth/StartBeep", [] { return SoundSynth::StartBeep(); }, false, 0.2f, 2},
        {"synth/UiClick", [] { return SoundSynth::UiClick(); }, false, 0.005f, 0.2f},
    };
    return sounds;
}

TEST(SoundSynthTest, EverySoundIsAudibleUnclippedAndTheRightLength) {
    for (const Sound& sound : Sounds()) {
        std::shared_ptr<AudioClip> clip = sound.make();
        ASSERT_NE(clip, nullptr) << sound.name;
        EXPECT_EQ(clip->name(), sound.name);
        EXPECT_EQ(clip->channels(), 1) << sound.name << ": effects are mono so they can be placed";
        Level level = Measure(*clip);
        EXPECT_TRUE(level.finite) << sound.name;
        EXPECT_LE(level.peak, 1) << sound.name;
        // Loudness is judged by the root mean square, since a single click in a silent clip would
        // already give a high peak.
        EXPECT_GT(level.rms, 0.03f) << sound.name;
        EXPECT_GE(clip->length(), sound.minSeconds) << sound.name;
        EXPECT_LE(clip->length(), sound.maxSeconds) << sound.name;
    }
}

TEST(SoundSynthTest, LoopsJoinWithoutASeamAndOneShotsStartAndEndQuietly) {
    for (const Sound& sound : Sounds()) {
        std::shared_ptr<AudioClip> clip = sound.make();
        ASSERT_NE(clip, nullptr) << sound.name;
        if (sound.loop) {
            ExpectSeamless(*clip);
        } else {
            float peak = Measure(*clip).peak;
            // The ends are measured against the clip's own peak: with a peak of 0.8 the first
            // sample must stay under 0.016. A clip of zeros fails too, as 0 is not below 0.
            EXPECT_LT(std::fabs(clip->data().front()), 0.02f * peak) << sound.name << " starts with a click";
            EXPECT_LT(std::fabs(clip->data().back()), 0.02f * peak) << sound.name << " ends with a click";
        }
    }
}

TEST(SoundSynthTest, TheSameSeedMakesTheSameSamples) {
    for (const Sound& sound : Sounds()) EXPECT_EQ(sound.make()->data(), sound.make()->data()) << sound.name;
    // The seed has to matter as well: a generator that ignored it would still pass the comparison
    // above.
    EXPECT_NE(SoundSynth::CrashThud(1)->data(), SoundSynth::CrashThud(2)->data()) << "crashes vary by seed";
    EXPECT_NE(SoundSynth::TyreSkid(1)->data(), SoundSynth::TyreSkid(2)->data());
    EXPECT_NE(SoundSynth::EngineLoop(VehicleSound::Car, 1)->data(),
              SoundSynth::EngineLoop(VehicleSound::Car, 2)->data());
}

// Crossings per second: a rough brightness, enough to tell a diesel from a bike.
float CrossingRate(const AudioClip& clip) {
    // Zero counts as positive, so a wave passing exactly through 0 is counted once and not on the
    // way in and again on the way out. A plain 100 Hz tone crosses twice a cycle and gives about
    // 200.
    int crossings = 0;
    for (int i = 1; i < clip.samples(); ++i)
        if ((Sample(clip, i - 1, 0) < 0) != (Sample(clip, i, 0) < 0)) ++crossings;
    return static_cast<float>(crossings) / clip.length();
}

TEST(SoundSynthTest, EachVehicleHasItsOwnEngine) {
    float truck = CrossingRate(*SoundSynth::EngineLoop(VehicleSound::Truck));
    float car = CrossingRate(*SoundSynth::EngineLoop(VehicleSound::Car));
    float sports = CrossingRate(*SoundSynth::EngineLoop(VehicleSound::SportsCar));
    float bike = CrossingRate(*SoundSynth::EngineLoop(VehicleSound::Motorbike));
    // Only the order is checked, not the rates, and the sports car and the motorbike are not
    // compared with each other.
    EXPECT_LT(truck, car) << "the truck rumbles lowest";
    EXPECT_LT(car, sports);
    EXPECT_LT(car, bike);
}

TEST(SoundSynthTest, MusicLoopsAreLongSeamlessStereoAndDistinct) {
    std::vector<std::shared_ptr<AudioClip>> tracks;
    for (int track = 0; track < SoundSynth::kMusicTracks; ++track) {
        std::shared_ptr<AudioClip> music = SoundSynth::Music(track);
        ASSERT_NE(music, nullptr) << track;
        // Tracks are asked for from 0 but named from 1, so Music(0) is synth/Music1.
        EXPECT_EQ(music->name(), "synth/Music" + std::to_string(track + 1));
        EXPECT_EQ(music->channels(), 2);
        EXPECT_GE(music->length(), 20) << music->name();
        EXPECT_LE(music->length(), 40) << music->name();
        Level level = Measure(*music);
        EXPECT_TRUE(level.finite);
        EXPECT_LE(level.peak, 1);
        EXPECT_GT(level.rms, 0.05f) << music->name();
        ExpectSeamless(*music);
        // Adds up the difference between left and right, frame by frame; two equal channels would
        // sum to 0.
        float sides = 0;
        for (int i = 0; i < music->samples(); ++i) sides += std::fabs(Sample(*music, i, 0) - Sample(*music, i, 1));
        EXPECT_GT(sides / static_cast<float>(music->samples()), 0.005f) << music->name() << " is not just mono";
        tracks.push_back(music);
    }
    // The comparisons below use tracks 0, 1 and 2, so three is the least they can work with.
    EXPECT_GE(SoundSynth::kMusicTracks, 3);
    EXPECT_NE(tracks[0]->samples(), tracks[1]->samples());
    EXPECT_NE(tracks[0]->samples(), tracks[2]->samples());
    EXPECT_EQ(SoundSynth::Music(1, 7)->data(), SoundSynth::Music(1, 7)->data());
    EXPECT_NE(SoundSynth::Music(1, 7)->data(), SoundSynth::Music(1, 8)->data()) << "the seed writes the melody";
}

TEST(SoundSynthTest, SceneFilesFindTheSoundsByName) {
    // Registration comes before the lookups, which go through the clip library and not through
    // SoundSynth.
    SoundSynth::RegisterClips();
    for (const std::string& name : SoundSynth::clipNames()) {
        if (name.find("Music") != std::string::npos) continue;  // made and checked above; slow to make again
        std::shared_ptr<AudioClip> clip = AudioClip::Find(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name(), name);
        // Compares the pointers: both lookups must give the same clip object, not two with equal
        // samples.
        EXPECT_EQ(AudioClip::Find(name), clip) << "made once, then kept";
    }
    // An unknown name gives null, and the whole name has to match: Horn exists only with its
    // prefix.
    EXPECT_EQ(SoundSynth::Make("synth/Music4"), nullptr);
    EXPECT_EQ(SoundSynth::Make("synth/Hooter"), nullptr);
    EXPECT_EQ(SoundSynth::Make("Horn"), nullptr) << "only the synth/ names are ours";
}

}  // namespace

namespace {

// FNV-1a over the samples' bytes: any change to a single sample changes it.
uint64_t Fingerprint(const AudioClip& clip) {
    // Each byte is mixed in by exclusive-or and then by a multiplication that wraps at 64 bits, so
    // its position counts as well as its value. It works on bit patterns: 0.0 and -0.0 are equal
    // as floats but hash differently, and the same samples would hash differently on a machine
    // with another byte order.
    uint64_t hash = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(clip.data().data());
    for (size_t i = 0; i < clip.data().size() * sizeof(float); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Whatever makes these clips, and whenever it makes them, the game must keep sounding exactly as it did when
// they were recorded here; a deliberate change to a sound updates its line.
TEST(SoundSynthTest, EveryShippedSoundKeepsItsSamples) {
    const std::vector<std::pair<std::string, uint64_t>> expected = {
        {"synth/EngineCar", 1341654390643207573ull},      {"synth/EngineSportsCar", 6778224111835617826ull},
        {"synth/EngineTruck", 4118447400267082061ull},    {"synth/EngineMotorbike", 12174629506448687200ull},
        {"synth/NitroHiss", 9592927753233717268ull},      {"synth/TyreSkid", 2105943815652897644ull},
        {"synth/GravelRumble", 1385537777429511580ull},   {"synth/Crash1", 11971267340132119171ull},
        {"synth/Crash2", 13514335461807184660ull},        {"synth/Crash3", 17830370791771710491ull},
        {"synth/Horn", 7248302424349077476ull},           {"synth/CheckpointChime", 13687209756862850508ull},
        {"synth/SpeedTrapBeep", 17084783811473897329ull}, {"synth/CountdownBeep", 12634441231372023023ull},
        {"synth/StartBeep", 3774474168228331793ull},      {"synth/UiClick", 13485080228460644315ull},
        {"synth/Music1", 13917687646359152652ull},        {"synth/Music2", 4907359784203164145ull},
        {"synth/Music3", 1476816539136782389ull}};
    // With equal counts and a successful Make for each row below, the table covers the shipped
    // list. A new sound without a row stops here, before the slow synthesis starts.
    ASSERT_EQ(expected.size(), SoundSynth::clipNames().size()) << "a shipped sound without a fingerprint";
    for (const auto& [name, hash] : expected) {
        std::shared_ptr<AudioClip> clip = SoundSynth::Make(name);
        ASSERT_NE(clip, nullptr) << name;
        // The frame count in the message helps to tell a changed length from changed sample
        // values.
        EXPECT_EQ(Fingerprint(*clip), hash) << name << " (" << clip->samples() << " frames)";
    }
}

}  // namespace
