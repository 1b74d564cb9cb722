/*
 * Plays clips through a fixed pool of voices that is updated once a frame. StartVoice claims a
 * free voice; each Step then reads the owner's fields, glides the gain, passes the result to the
 * device and moves the voice's own clock on, so sounds begin and end on time even without a
 * device. Callers hold voice ids, not pointers. Everything lives in one State without locks, so
 * calls belong on the game's thread, and sources and listeners must be removed before they are
 * destroyed.
 */
#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/scene/Transform.h"
#include "platform/system/Application.h"
#include "platform/system/SubsystemRegistry.h"

namespace {

// The pool is never resized, so the indices in `slots` and pointers from FindVoice stay valid.
constexpr int kMaxVoices = 128;
// Every gain change glides at most full scale in this time: shorter than a
// syllable, long enough that a stop or a mute never clicks.
constexpr float kFadeSeconds = 0.03f;
// How long a finished voice may still sound on the device before it is reclaimed anyway.
constexpr float kDrainSeconds = 0.25f;

// A Playing voice becomes Fading when it is stopped and Draining when its clock reaches the clip's
// end; both finish as Free. Outside queries about playing count only Playing, so a source may
// start anew while its old sound dies away.
enum class VoiceState { Free, Playing, Fading, Draining };

struct Voice {
    AudioEngine::VoiceId id = 0;
    VoiceState state = VoiceState::Free;
    // Null once the source is gone; the voice then finishes with the values it last read.
    AudioSource* owner = nullptr;
    // Holds the clip while it sounds. The clip's destructor deletes the device buffer, which must
    // not happen under a playing source.
    std::shared_ptr<const AudioClip> clip;
    bool oneShot = false;
    bool userPaused = false;
    bool devicePaused = false;
    bool fresh = true;  // the first update sets the gain outright
    bool loop = false;
    bool ignoreListenerPause = false;
    int group = 0;
    float volumeScale = 1;
    float sourceGain = 0;  // volume × distance, before the mixer
    float pitch = 1;
    // Seconds into the clip by the engine's clock; it is not read back from the device.
    float time = 0;
    float gain = 0;  // what the device plays at now
    float drainLeft = 0;
    Vector3 direction{0, 0, 1};
    // Belongs to the slot, not to the sound: it survives FreeVoice and serves the slot's next
    // voice.
    unsigned deviceSource = 0;
};

// The inverse rotation turns a world offset into the listener's frame. The defaults put the
// listener at the origin, unrotated.
struct ListenerPose {
    Vector3 position;
    Quaternion inverseRotation = Quaternion::identity;
};

// Kept outside State and trivially destroyed, so clips and sources that die after State at exit
// can still read it and leave State alone.
bool stateDestroyed = false;

struct State {
    AudioDevice device;
    bool deviceTried = false;
    // Starts at 1 because a clip's untouched DeviceBuffer carries 0 and must not match.
    uint64_t generation = 1;
    std::vector<Voice> voices = std::vector<Voice>(kMaxVoices);
    // Where each live voice sits in `voices`: sources ask after their voice every frame.
    std::unordered_map<AudioEngine::VoiceId, size_t> slots;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    AudioEngine::VoiceId nextVoice = 1;
    // The fraction of a sample frame left over from the last Advance.
    double frameRemainder = 0;
    std::vector<float> mix;
    float listenerGain = 1;
    bool warnedBusy = false;
    int errorsLogged = 0;
    bool noDevice = false;
    bool noVoices = false;
    // Group names already warned about, so that a missing group is logged once and not every
    // frame.
    std::set<std::string, std::less<>> warnedGroups;

    ~State() { stateDestroyed = true; }
};

State& S() {
    static State state;
    return state;
}

bool FileSaysNoCards(const char* path) {
    std::ifstream file(path);
    // A missing or empty list counts as no cards, the same as ALSA's own "no soundcards" line.
    if (!file) return true;
    std::stringstream text;
    text << file.rdbuf();
    return text.str().find("no soundcards") != std::string::npos || text.str().empty();
}

// Asking ALSA for a device on a machine without one fills stderr with its
// complaints, so the speakers are only tried where a sound server or a card exists.
bool MachineHasSound() {
    if (std::getenv("PULSE_SERVER") || std::getenv("ALSOFT_DRIVERS")) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // With an error_code, exists() returns false for a path it cannot examine, where the plain
        // form would throw.
        std::error_code error;
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (std::filesystem::exists(std::string(runtime) + socket, error)) return true;
    }
    return !FileSaysNoCards("/proc/asound/cards");
}

void EnsureDevice() {
    State& s = S();
    if (s.deviceTried) return;
    // Set before trying, so a failed open is not repeated for every sound. Shutdown clears it.
    s.deviceTried = true;
    const char* forced = std::getenv("PITLANE_AUDIO");
    // UseNoDevice outranks the environment variable. An empty choice leaves the decision to the
    // machine check below.
    std::string choice = s.noDevice ? "none" : forced ? forced : "";
    if (choice == "none") return;
    if (!choice.empty() && choice != "device" && choice != "loopback")
        Log::Warning("PITLANE_AUDIO=" + choice + " is not one of device, loopback, none; choosing by itself");
    bool headless = Application::isHeadless();
    // "device" tries speakers even in a headless run. With no choice made, a headless run goes to
    // loopback without checking the machine.
    bool speakers = choice == "device" || (choice != "loopback" && !headless && MachineHasSound());
    if (!s.device.Open(speakers)) {
        if (!headless) Log::Warning("Audio: " + s.device.error() + "; the game runs without sound");
        return;
    }
    // If speakers were tried but the kind is Loopback, Open fell back, and its error text still
    // says why.
    if (s.device.kind() == AudioDevice::Kind::Speakers)
        Log::Info("Audio: playing on " + s.device.name());
    else if (speakers)
        Log::Info("Audio: no sound device opened (" + s.device.error() + "); the game runs silently");
    else if (!headless && choice.empty())
        Log::Info("Audio: this machine has no sound card or sound server; the game runs silently");
}

bool HasDevice() { return S().device.kind() != AudioDevice::Kind::None; }

// Uploads a clip on its first use and again after the device was reopened, since buffer names die
// with their device. This may make a deferred clip's samples or wait for them. A failed upload
// leaves 0, which is tried again on the next call.
unsigned BufferFor(const AudioClip& clip) {
    State& s = S();
    AudioClip::DeviceBuffer& buffer = clip.deviceBuffer();
    if (buffer.buffer && buffer.generation == s.generation) return buffer.buffer;
    buffer.buffer = s.device.CreateBuffer(clip.data(), clip.channels(), clip.frequency());
    buffer.generation = s.generation;
    return buffer.buffer;
}

Voice* FindVoice(AudioEngine::VoiceId id) {
    if (!id) return nullptr;
    State& s = S();
    auto it = s.slots.find(id);
    if (it == s.slots.end()) return nullptr;
    Voice& voice = s.voices[it->second];
    // The stored id is compared as well, so a slot that was freed or reused is not taken for the
    // old voice.
    return voice.id == id && voice.state != VoiceState::Free ? &voice : nullptr;
}

// The first active listener in the order of registration counts. With none, sounds are heard from
// the origin.
ListenerPose CurrentListener() {
    ListenerPose pose;
    for (AudioListener* listener : S().listeners) {
        if (!listener->isActiveAndEnabled()) continue;
        Transform* transform = listener->transform();
        pose.position = transform->position();
        pose.inverseRotation = Quaternion::Inverse(transform->rotation());
        break;
    }
    return pose;
}

int GroupOf(const AudioSource& source, const AudioMixer& mixer) {
    int group = mixer.FindGroup(source.outputAudioMixerGroup);
    if (group >= 0) return group;
    State& s = S();
    // insert() reports true only for a name not seen before.
    if (s.warnedGroups.insert(source.outputAudioMixerGroup).second)
        Log::Warning("AudioSource on '" + source.gameObject()->name + "': no mixer group '" +
                     source.outputAudioMixerGroup + "'; it plays through Master");
    return 0;
}

// Reads the source's fields into the voice: its volume after distance, its
// direction from the listener blended between flat and placed. Without a
// device only what moves the playing time on is read: loudness and direction
// would reach no one.
void ReadOwner(Voice& voice, const ListenerPose& listener, const AudioMixer& mixer, bool sounding) {
    const AudioSource& source = *voice.owner;
    // One-shots end by themselves even when their source is set to loop.
    voice.loop = !voice.oneShot && source.loop;
    voice.ignoreListenerPause = source.ignoreListenerPause;
    voice.group = GroupOf(source, mixer);
    voice.pitch = source.pitch;
    if (!sounding) return;

    float blend = Mathf::Clamp01(source.spatialBlend);
    Vector3 local = listener.inverseRotation * (source.transform()->position() - listener.position);
    float distance = local.magnitude();
    // The floors keep the division below above zero and the range in order, whatever the fields
    // hold.
    float nearest = std::max(source.minDistance, 0.01f);
    float farthest = std::max(source.maxDistance, nearest);
    // With minDistance 1 and maxDistance 50, a source at distance 4 gets 1/4 = 0.25, and from 50
    // outward it stays at 0.02 and does not fall to silence. A spatialBlend of 0.5 then gives
    // halfway between 1 and 0.25, which is 0.625.
    float attenuation = nearest / Mathf::Clamp(distance, nearest, farthest);
    float gain = Mathf::Clamp01(source.volume) * voice.volumeScale * (source.mute ? 0.0f : 1.0f);
    voice.sourceGain = gain * Mathf::Lerp(1.0f, attenuation, blend);

    const Vector3 ahead{0, 0, 1};
    // A source on top of the listener has no direction, so it plays from the middle.
    Vector3 toward = distance > 1e-4f ? local / distance : ahead;
    Vector3 blended = Vector3::LerpUnclamped(ahead, toward, blend);
    // At a blend of 0.5 a sound straight behind cancels against `ahead` to zero; it then plays
    // from the front and is not normalised from nothing.
    voice.direction = blended.magnitude() > 1e-4f ? blended.normalized() : ahead;
}

void FreeVoice(Voice& voice) {
    State& s = S();
    // The buffer is detached before the voice lets go of its clip. If that was the last reference,
    // the clip deletes its buffer, and OpenAL refuses to delete one still attached.
    if (voice.deviceSource) {
        s.device.Stop(voice.deviceSource);
        s.device.SetBuffer(voice.deviceSource, 0);
    }
    unsigned keep = voice.deviceSource;
    // Done while the voice still has its id, which the reset below wipes.
    s.slots.erase(voice.id);
    voice = Voice{};
    voice.deviceSource = keep;
}

// Stops a voice without a click. One that nobody can hear is freed at once, so callers must expect
// the voice to be Free on return; an audible one glides down over the next steps.
void BeginFade(Voice& voice) {
    if (voice.state == VoiceState::Free) return;
    bool silent = voice.gain <= 0 || voice.devicePaused || !HasDevice();
    if (silent) {
        FreeVoice(voice);
        return;
    }
    voice.state = VoiceState::Fading;
}

void PushToDevice(Voice& voice, float pitch) {
    if (!voice.deviceSource) return;
    AudioDevice& device = S().device;
    device.SetGain(voice.deviceSource, voice.gain);
    device.SetPitch(voice.deviceSource, pitch);
    device.SetLooping(voice.deviceSource, voice.loop);
    device.SetDirection(voice.deviceSource, voice.direction.x, voice.direction.y, voice.direction.z);
}

// One voice's share of a step, in this order: end finished fades, read the owner, pause or resume,
// glide the gain, push to the device, move the clock. Seconds may be 0, which sets everything up
// without moving time.
void UpdateVoice(Voice& voice, const ListenerPose& listener, float seconds) {
    State& s = S();
    const AudioMixer& mixer = *AudioMixer::Main();
    AudioDevice& device = s.device;
    const bool sounding = device.kind() != AudioDevice::Kind::None;

    // The source was given another clip, so the sound of the old one fades out. One-shots play a
    // clip of their own and are left alone.
    if (voice.owner && voice.state == VoiceState::Playing && !voice.oneShot &&
        voice.owner->clip.get() != voice.clip.get())
        BeginFade(voice);
    if (voice.state == VoiceState::Free) return;
    // A fade that reached silence in the last mix ends now, before the next one.
    if (voice.state == VoiceState::Fading && voice.gain <= 0) {
        FreeVoice(voice);
        return;
    }
    if (voice.owner) ReadOwner(voice, listener, mixer, sounding);

    bool held = voice.userPaused || (AudioListener::pause && !voice.ignoreListenerPause);
    // The device is paused only once the gain has reached 0 in an earlier step, so a pause fades
    // out like a stop.
    if (held && voice.gain <= 0 && !voice.devicePaused && voice.deviceSource) {
        device.Pause(voice.deviceSource);
        voice.devicePaused = true;
    } else if (!held && voice.devicePaused) {
        // The device ran on while fading out; pick up where the game thinks the sound is.
        device.SetOffset(voice.deviceSource, voice.time);
        device.Play(voice.deviceSource);
        voice.devicePaused = false;
    }

    // The gain only matters to a device: without one a stopped voice is freed at once (BeginFade).
    if (sounding) {
        float target = voice.sourceGain * mixer.EffectiveGain(voice.group);
        if (held || voice.state != VoiceState::Playing) target = 0;
        // A draining voice keeps its gain, so the last samples are heard at full strength.
        if (voice.state == VoiceState::Draining) target = voice.gain;
        // A frame of 1/60 s moves the gain by at most 0.0167 / 0.03 = 0.56, so a voice at 1 goes
        // to 0.44 and then 0, and is freed in the step after that.
        voice.gain = voice.fresh ? target : Mathf::MoveTowards(voice.gain, target, seconds / kFadeSeconds);
        voice.fresh = false;
    }
    // One value goes to both the device and the clock below, which keeps them together.
    float pitch = Mathf::Clamp(voice.pitch * mixer.EffectivePitch(voice.group), 0.01f, 10.0f);
    PushToDevice(voice, pitch);

    // A held voice's clock stands still at once, even while its sound is still fading out.
    if (voice.state == VoiceState::Playing && !held) {
        float length = voice.clip->length();
        voice.time += seconds * pitch;
        if (voice.time >= length) {
            if (voice.loop) {
                // Keeps the overshoot: a 2 s clip at 2.3 s goes on from 0.3 s. The length is above
                // 0 because StartVoice refuses empty clips.
                voice.time = std::fmod(voice.time, length);
            } else {
                voice.time = length;
                // The clock can reach the end before the device has played its last samples, so
                // the voice waits a little and is not cut off.
                voice.state = VoiceState::Draining;
                voice.drainLeft = kDrainSeconds;
            }
        }
    } else if (voice.state == VoiceState::Draining) {
        voice.drainLeft -= seconds;
        if (!voice.deviceSource || device.HasStopped(voice.deviceSource) || voice.drainLeft <= 0) FreeVoice(voice);
    }
}

// The order matters: the mixer moves first so that voices read this step's group gains, and
// rendering comes after all voices so that the mix holds this step's values.
void Step(float seconds, int frames) {
    State& s = S();
    AudioMixer& mixer = *AudioMixer::Main();
    mixer.Advance(seconds);
    s.listenerGain = Mathf::MoveTowards(s.listenerGain, Mathf::Clamp01(AudioListener::volume), seconds / kFadeSeconds);
    s.device.SetListenerGain(s.listenerGain);

    // Without a device ReadOwner returns before it looks at the pose, so the search for a listener
    // is skipped.
    ListenerPose listener = HasDevice() ? CurrentListener() : ListenerPose{};
    for (Voice& voice : s.voices)
        if (voice.state != VoiceState::Free) UpdateVoice(voice, listener, seconds);

    // One check a frame catches whatever this frame's calls got wrong; a fault that repeats every frame is
    // reported a few times, not forever.
    if (std::string error = s.device.TakeError(); !error.empty() && s.errorsLogged < 5) {
        ++s.errorsLogged;
        Log::Error("Audio: OpenAL reported " + error + (s.errorsLogged == 5 ? " (further errors are not logged)" : ""));
    }

    if (s.device.kind() == AudioDevice::Kind::Loopback && frames > 0) {
        s.mix.resize(static_cast<size_t>(frames) * 2);
        s.device.Render(s.mix.data(), frames);
    } else {
        // Otherwise lastMix would hand out the samples of an earlier step.
        s.mix.clear();
    }

    // Collected first and destroyed afterwards, because a source that is removed leaves s.sources
    // and would upset the walk. A tail that is still draining does not delay this; it plays on
    // without its owner.
    std::vector<AudioSource*> done;
    for (AudioSource* source : s.sources)
        if (source->destroysWhenDone() && !AudioEngine::HasVoices(source) && !source->gameObject()->isDestroying())
            done.push_back(source);
    for (AudioSource* source : done) Object::Destroy(source->gameObject());
}

}  // namespace

void AudioEngine::Register() {
    // Takes unscaled time, so the voice clocks follow real time when game time is slowed or
    // stopped.
    SubsystemRegistry::Add({"audio", Boot, {}, {}, [] { Advance(Time::unscaledDeltaTime); }, Shutdown});
}

// Must come before anything opens the device, since EnsureDevice decides once. Shutdown clears it
// again.
void AudioEngine::UseNoDevice() { S().noDevice = true; }

void AudioEngine::KeepNoVoices() {
    State& s = S();
    s.noDevice = true;
    s.noVoices = true;
}

AudioEngine::Backend AudioEngine::backend() {
    EnsureDevice();
    switch (S().device.kind()) {
        case AudioDevice::Kind::Speakers:
            return Backend::Speakers;
        case AudioDevice::Kind::Loopback:
            return Backend::Loopback;
        default:
            return Backend::None;
    }
}

std::string AudioEngine::deviceName() {
    EnsureDevice();
    return HasDevice() ? S().device.name() : "none";
}

int AudioEngine::sampleRate() {
    EnsureDevice();
    return S().device.sampleRate();
}

void AudioEngine::Advance(float seconds) {
    State& s = S();
    seconds = std::max(0.0f, seconds);
    int frames = 0;
    if (s.device.kind() == AudioDevice::Kind::Loopback) {
        double exact = s.frameRemainder + static_cast<double>(seconds) * s.device.sampleRate();
        frames = static_cast<int>(std::floor(exact));
        s.frameRemainder = exact - frames;
    }
    Step(seconds, frames);
}

std::vector<float> AudioEngine::RenderForTest(int frames) {
    EnsureDevice();
    State& s = S();
    if (s.device.kind() != AudioDevice::Kind::Loopback || frames <= 0) return {};
    // The time is worked out from the frame count, so the voice clocks move by exactly what is
    // rendered. The remainder kept by Advance is left as it was.
    Step(static_cast<float>(frames) / static_cast<float>(s.device.sampleRate()), frames);
    return s.mix;
}

const std::vector<float>& AudioEngine::lastMix() { return S().mix; }

int AudioEngine::activeVoiceCount() {
    int count = 0;
    for (const Voice& voice : S().voices)
        if (voice.state != VoiceState::Free) ++count;
    return count;
}

void AudioEngine::AddSource(AudioSource* source) {
    std::vector<AudioSource*>& sources = S().sources;
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void AudioEngine::RemoveSource(AudioSource* source) {
    // Nothing is left to detach from once State is gone at exit.
    if (stateDestroyed) return;
    State& s = S();
    std::erase(s.sources, source);
    for (Voice& voice : s.voices) {
        if (voice.owner != source) continue;
        if (voice.state == VoiceState::Playing) BeginFade(voice);
        // Cleared in every state, since fading and draining voices outlive the source and would
        // otherwise read a dead pointer.
        voice.owner = nullptr;
    }
}

void AudioEngine::AddListener(AudioListener* listener) {
    std::vector<AudioListener*>& listeners = S().listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void AudioEngine::RemoveListener(AudioListener* listener) {
    if (!stateDestroyed) std::erase(S().listeners, listener);
}

// Returns 0 when nothing was started. An owner's looping or plain voice must be started with the
// clip the owner already holds, or the first update takes it for a replaced clip and ends it.
AudioEngine::VoiceId AudioEngine::StartVoice(AudioSource* owner, std::shared_ptr<const AudioClip> clip, bool oneShot,
                                             float volumeScale, float startTime) {
    State& s = S();
    // Before the clip's length is asked for: that would make a deferred clip's samples for nothing.
    if (s.noVoices) return 0;
    // Asking for the sample count makes a deferred clip's samples here, unless its frame count was
    // given ahead.
    if (!owner || !clip || clip->samples() == 0) return 0;
    EnsureDevice();
    // Fading and draining voices still occupy their slots, so a burst of stopped sounds can fill
    // the pool for a moment.
    auto slot = std::find_if(s.voices.begin(), s.voices.end(),
                             [](const Voice& voice) { return voice.state == VoiceState::Free; });
    if (slot == s.voices.end()) {
        if (!s.warnedBusy)
            Log::Warning("Audio: all " + std::to_string(kMaxVoices) + " voices are busy; sounds are dropped");
        s.warnedBusy = true;
        return 0;
    }
    Voice& voice = *slot;
    // Ids only count up, through Boot and Shutdown too, so an id kept after its voice ended finds
    // nothing and not the slot's next sound.
    voice.id = s.nextVoice++;
    s.slots[voice.id] = static_cast<size_t>(slot - s.voices.begin());
    voice.state = VoiceState::Playing;
    voice.owner = owner;
    voice.clip = std::move(clip);
    voice.oneShot = oneShot;
    voice.volumeScale = std::max(0.0f, volumeScale);
    voice.time = Mathf::Clamp(startTime, 0.0f, voice.clip->length());
    // Starting inside the clip rises from silence; a clip's own start needs no help.
    voice.fresh = voice.time <= 0;
    voice.gain = 0;

    // Needed without a device as well: the clock runs on the pitch and loop read here.
    ReadOwner(voice, HasDevice() ? CurrentListener() : ListenerPose{}, *AudioMixer::Main(), HasDevice());
    if (HasDevice()) {
        if (!voice.deviceSource) voice.deviceSource = s.device.CreateSource();
        // If the device has no voice to spare, the sound still runs on the engine's clock,
        // unheard.
        if (voice.deviceSource) {
            s.device.SetBuffer(voice.deviceSource, BufferFor(*voice.clip));
            if (voice.time > 0) s.device.SetOffset(voice.deviceSource, voice.time);
            // Sets gain, pitch and direction before the first sample sounds; played first, it
            // would start with the values of the slot's previous voice.
            UpdateVoice(voice, CurrentListener(), 0);
            s.device.Play(voice.deviceSource);
        }
    }
    return voice.id;
}

void AudioEngine::StopVoice(VoiceId id) {
    if (Voice* voice = FindVoice(id)) BeginFade(*voice);
}

void AudioEngine::StopVoicesOf(const AudioSource* owner) {
    for (Voice& voice : S().voices)
        if (voice.owner == owner && voice.state == VoiceState::Playing) BeginFade(voice);
}

void AudioEngine::PauseVoicesOf(const AudioSource* owner, bool paused) {
    // Marks the voices only; the next update fades them and then pauses the device.
    for (Voice& voice : S().voices)
        if (voice.owner == owner && voice.state == VoiceState::Playing) voice.userPaused = paused;
}

bool AudioEngine::IsVoicePlaying(VoiceId id) {
    Voice* voice = FindVoice(id);
    // A voice paused through its source is alive but not playing. The listener-wide pause does not
    // change either answer.
    return voice && voice->state == VoiceState::Playing && !voice->userPaused;
}

bool AudioEngine::IsVoiceAlive(VoiceId id) {
    Voice* voice = FindVoice(id);
    return voice && voice->state == VoiceState::Playing;
}

bool AudioEngine::HasVoices(const AudioSource* owner) {
    for (const Voice& voice : S().voices)
        if (voice.owner == owner && voice.state == VoiceState::Playing) return true;
    return false;
}

float AudioEngine::VoiceTime(VoiceId id) {
    Voice* voice = FindVoice(id);
    return voice ? voice->time : 0;
}

void AudioEngine::SeekVoice(VoiceId id, float seconds) {
    Voice* voice = FindVoice(id);
    if (!voice || voice->state != VoiceState::Playing) return;
    voice->time = Mathf::Clamp(seconds, 0.0f, voice->clip->length());
    // A paused device source needs no seek now, since resuming sets the offset from the voice's
    // time.
    if (voice->deviceSource && !voice->devicePaused) S().device.SetOffset(voice->deviceSource, voice->time);
}

void AudioEngine::ReleaseBuffer(AudioClip::DeviceBuffer& buffer) {
    // A buffer of an earlier generation went with its device, and its number may by now belong to
    // another clip, so it must not be deleted.
    if (!stateDestroyed && buffer.buffer && buffer.generation == S().generation) S().device.DeleteBuffer(buffer.buffer);
    buffer = {};
}

// Puts back what a game may have changed: volume, pause, mixer and warnings. The listener gain is
// set outright, with no glide from the last run. Voices and the device are left alone.
void AudioEngine::Boot() {
    State& s = S();
    AudioListener::volume = 1;
    AudioListener::pause = false;
    AudioMixer::Main()->Reset();
    s.listenerGain = 1;
    s.frameRemainder = 0;
    s.warnedBusy = false;
    s.warnedGroups.clear();
    s.mix.clear();
}

void AudioEngine::Shutdown() {
    State& s = S();
    for (Voice& voice : s.voices) {
        // Sources are deleted while the context is still open, and before the voice drops its
        // clip, whose buffer may be deleted with it.
        if (voice.deviceSource) s.device.DeleteSource(voice.deviceSource);
        voice = Voice{};
    }
    s.slots.clear();
    s.sources.clear();
    s.listeners.clear();
    s.device.Close();
    s.deviceTried = false;
    s.noDevice = false;
    s.noVoices = false;
    // Raised after the voices let go of their clips, so those could still delete their buffers.
    // Clips that live on now hold an outdated generation and upload again on their next use.
    ++s.generation;
    s.mix.clear();
}
