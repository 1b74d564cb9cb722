#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/FieldCodec.h"

// The game's one mixer: a "Master" group with "Ui", "Sfx" and "BG" under
// it. Sources name the group they play through. Each group's volume is an
// exposed parameter in decibels under the group's name and under
// "<group>Volume" ("Sfx", "SfxVolume"); "<group>Pitch" multiplies the
// pitch of everything in the group. -80 dB and below is silence. Changes
// glide over a few milliseconds so that switching sound off never clicks.
class AudioMixer {
public:
    static constexpr float kSilentDb = -80;
    static constexpr float kMaxDb = 20;

    static const std::shared_ptr<AudioMixer>& Main();

    const std::string& name() const { return name_; }

    // False, with an error logged, for a name the mixer does not expose.
    // Volumes are clamped to -80..20 dB, pitches to 0.01..10.
    bool SetFloat(std::string_view parameter, float value);
    bool GetFloat(std::string_view parameter, float& value) const;
    // Back to the default (0 dB, pitch 1).
    bool ClearFloat(std::string_view parameter);
    std::vector<std::string> exposedParameters() const;

    // -1 when there is no such group. The empty name is "Master".
    int FindGroup(std::string_view group) const;
    const std::string& groupName(int group) const { return groups_[static_cast<size_t>(group)].name; }
    size_t groupCount() const { return groups_.size(); }

    // What the audio engine applies: the group's gain and pitch times its
    // parents', as they glide towards their set values.
    float EffectiveGain(int group) const;
    float EffectivePitch(int group) const;
    void Advance(float seconds);
    // Every parameter to its default at once (a new run of the engine).
    void Reset();

    static float DecibelsToGain(float decibels);
    static float GainToDecibels(float gain);

    explicit AudioMixer(std::string name);

private:
    struct Group {
        std::string name;
        int parent = -1;
        float volumeDb = 0;
        float pitch = 1;
        float gain = 1;          // gliding towards DecibelsToGain(volumeDb)
        float appliedPitch = 1;  // gliding towards pitch
    };
    enum class Kind { Volume, Pitch };
    struct Parameter {
        std::string name;
        int group;
        Kind kind;
    };
    const Parameter* FindParameter(std::string_view name) const;

    std::string name_;
    std::vector<Group> groups_;
    std::vector<Parameter> parameters_;
};

// A mixer field in a scene file names the mixer ("Main"), or is null.
template <>
struct FieldCodec<std::shared_ptr<AudioMixer>> {
    static bool Read(std::shared_ptr<AudioMixer>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<AudioMixer>& value);
    static void Copy(const std::shared_ptr<AudioMixer>& from, std::shared_ptr<AudioMixer>& to, CloneContext&) {
        to = from;
    }
};
