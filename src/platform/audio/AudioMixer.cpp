/*
 * Keeps a small tree of mixer groups and the named parameters that set their volume and pitch.
 * SetFloat and ClearFloat change only a group's target values; Advance moves the applied gain and
 * pitch towards them, and EffectiveGain and EffectivePitch read the applied ones. A new setting is
 * therefore not heard until Advance has run. The field codec stores a mixer by name and accepts
 * only the shared one from Main.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"

namespace {

// Long enough to hide the step of a volume change, short enough to feel instant.
constexpr float kGlideSeconds = 0.05f;

}  // namespace

// Master has to be group 0: the other groups name it as parent 0, and FindGroup returns 0 for an
// empty name. Parameters refer to groups by index, so the order must stay fixed once they are
// built.
AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
    groups_.push_back({"Master", -1});
    for (const char* child : {"Ui", "Sfx", "BG"}) groups_.push_back({child, 0});
    for (size_t i = 0; i < groups_.size(); ++i) {
        int group = static_cast<int>(i);
        parameters_.push_back({groups_[i].name, group, Kind::Volume});
        parameters_.push_back({groups_[i].name + "Volume", group, Kind::Volume});
        parameters_.push_back({groups_[i].name + "Pitch", group, Kind::Pitch});
    }
}

const std::shared_ptr<AudioMixer>& AudioMixer::Main() {
    static const std::shared_ptr<AudioMixer> main = std::make_shared<AudioMixer>("Main");
    return main;
}

float AudioMixer::DecibelsToGain(float decibels) {
    if (decibels <= kSilentDb) return 0;
    return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::GainToDecibels(float gain) {
    // The cut-off is taken just above kSilentDb because DecibelsToGain gives exactly 0 at
    // kSilentDb itself. Zero and negative gains end here too, which keeps them out of log10.
    if (gain <= DecibelsToGain(kSilentDb + 0.001f)) return kSilentDb;
    return 20.0f * std::log10(gain);
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const Parameter& parameter : parameters_)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    const Parameter* parameter = FindParameter(name);
    if (!parameter) {
        Log::Error("AudioMixer " + name_ + ": no exposed parameter '" + std::string(name) + "'");
        return false;
    }
    Group& group = groups_[static_cast<size_t>(parameter->group)];
    // A NaN would pass through the clamp and stay in the glide, so a volume that is not finite
    // becomes silence, even for plus infinity, and such a pitch becomes 1.
    if (!std::isfinite(value)) value = parameter->kind == Kind::Volume ? kSilentDb : 1.0f;
    if (parameter->kind == Kind::Volume)
        group.volumeDb = Mathf::Clamp(value, kSilentDb, kMaxDb);
    else
        group.pitch = Mathf::Clamp(value, 0.01f, 10.0f);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const Parameter* parameter = FindParameter(name);
    if (!parameter) return false;
    const Group& group = groups_[static_cast<size_t>(parameter->group)];
    value = parameter->kind == Kind::Volume ? group.volumeDb : group.pitch;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    const Parameter* parameter = FindParameter(name);
    if (!parameter) return false;
    return SetFloat(name, parameter->kind == Kind::Volume ? 0.0f : 1.0f);
}

std::vector<std::string> AudioMixer::exposedParameters() const {
    std::vector<std::string> names;
    for (const Parameter& parameter : parameters_) names.push_back(parameter.name);
    return names;
}

int AudioMixer::FindGroup(std::string_view group) const {
    if (group.empty()) return 0;
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == group) return static_cast<int>(i);
    return -1;
}

float AudioMixer::EffectiveGain(int group) const {
    float gain = 1;
    for (int at = group; at >= 0; at = groups_[static_cast<size_t>(at)].parent)
        gain *= groups_[static_cast<size_t>(at)].gain;
    return gain;
}

float AudioMixer::EffectivePitch(int group) const {
    float pitch = 1;
    for (int at = group; at >= 0; at = groups_[static_cast<size_t>(at)].parent)
        pitch *= groups_[static_cast<size_t>(at)].appliedPitch;
    return pitch;
}

void AudioMixer::Advance(float seconds) {
    // The step is linear in gain, not in decibels: a change of 1.0 takes 0.05 s. A frame of 0.01 s
    // moves by 0.2, so going from full volume to silence takes five frames. Negative time counts
    // as 0.
    float step = std::max(0.0f, seconds) / kGlideSeconds;
    for (Group& group : groups_) {
        group.gain = Mathf::MoveTowards(group.gain, DecibelsToGain(group.volumeDb), step);
        group.appliedPitch = Mathf::MoveTowards(group.appliedPitch, group.pitch, step);
    }
}

// Sets the applied values along with their targets, so nothing glides afterwards.
void AudioMixer::Reset() {
    for (Group& group : groups_) {
        group.volumeDb = 0;
        group.pitch = 1;
        group.gain = 1;
        group.appliedPitch = 1;
    }
}

bool FieldCodec<std::shared_ptr<AudioMixer>>::Read(std::shared_ptr<AudioMixer>& out, const JsonValue& in,
                                                   ReadContext& context) {
    // Cleared first, so a failed read leaves null and not the previous mixer.
    out.reset();
    if (in.isNull()) return true;
    if (!codec::Expect(in, in.isString(), "a mixer name or null", context)) return false;
    if (in.asString() != AudioMixer::Main()->name())
        return context.Fail("no audio mixer named '" + in.asString() + "' (the game's mixer is '" +
                            AudioMixer::Main()->name() + "')");
    out = AudioMixer::Main();
    return true;
}

JsonValue FieldCodec<std::shared_ptr<AudioMixer>>::Write(const std::shared_ptr<AudioMixer>& value) {
    return value ? JsonValue(value->name()) : JsonValue(nullptr);
}
