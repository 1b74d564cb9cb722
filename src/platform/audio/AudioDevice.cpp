/*
 * Wraps one OpenAL device and its context, opened for speakers or as a loopback that mixes on
 * request. Open closes what was there, tries speakers if asked, then falls back to loopback,
 * gathering the reasons for failure in one text. The source and buffer calls then go to OpenAL,
 * and they do nothing while there is no context. Errors from the setters stay pending inside
 * OpenAL until TakeError collects them or a create call clears them to check its own result.
 */
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The rate the loopback context is asked for and the one reported to the engine, which turns time
// into frames with it: 1/60 s is 800 frames.
constexpr int kLoopbackRate = 48000;

ALCdevice* AsDevice(void* device) { return static_cast<ALCdevice*>(device); }
ALCcontext* AsContext(void* context) { return static_cast<ALCcontext*>(context); }

// Reading the code also clears it, so this gives the reason once for each failure.
std::string AlcErrorText(ALCdevice* device) {
    ALCenum code = alcGetError(device);
    const ALCchar* text = alcGetString(device, code);
    return text ? text : "unknown error";
}

}  // namespace

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(bool trySpeakers) {
    Close();
    // Cleared only here. When speakers fail and loopback opens, the speakers' reason stays
    // readable although Open returns true.
    error_.clear();
    if (trySpeakers && OpenSpeakers()) return true;
    return OpenLoopback();
}

bool AudioDevice::OpenSpeakers() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error_ = "no sound device opens";
        return false;
    }
    // Set early because CreateContext reads it. On failure it has to be nulled again, or Close
    // would close the same device twice.
    device_ = device;
    if (!CreateContext(nullptr)) {
        alcCloseDevice(device);
        device_ = nullptr;
        return false;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    name_ = name ? name : "sound device";
    // Stays 0 if the query gives nothing; 44100 then stands in, so an open device reports a
    // positive rate.
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    sampleRate_ = rate > 0 ? rate : 44100;
    kind_ = Kind::Speakers;
    return true;
}

bool AudioDevice::OpenLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        // Reasons are joined, as in "no sound device opens; OpenAL has no loopback device".
        error_ += (error_.empty() ? "" : "; ") + std::string("OpenAL has no loopback device");
        return false;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    // Kept in a member because Render calls it later; the other two functions are needed only
    // while opening.
    renderSamples_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    ALCdevice* device = open ? open(nullptr) : nullptr;
    if (!device || !supported || !renderSamples_) {
        error_ += (error_.empty() ? "" : "; ") + std::string("the OpenAL loopback device does not open");
        if (device) alcCloseDevice(device);
        return false;
    }
    // Render writes straight into the caller's float array, so the device has to support exactly
    // this format.
    if (!supported(device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        error_ += (error_.empty() ? "" : "; ") + std::string("the loopback device cannot mix 48 kHz float stereo");
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    // Plain stereo panning, never HRTF, so that every machine mixes the same samples.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 kLoopbackRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    if (!CreateContext(attributes)) {
        alcCloseDevice(device);
        device_ = nullptr;
        return false;
    }
    name_ = "loopback";
    sampleRate_ = kLoopbackRate;
    kind_ = Kind::Loopback;
    return true;
}

// Needs device_ to be set. On success the context is current, which the al calls everywhere else
// depend on; on failure the caller closes the device.
bool AudioDevice::CreateContext(const int* attributes) {
    ALCdevice* device = AsDevice(device_);
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        error_ += (error_.empty() ? "" : "; ") + std::string("no OpenAL context: ") + AlcErrorText(device);
        if (context) alcDestroyContext(context);
        return false;
    }
    context_ = context;
    // The engine works out distance and panning itself; OpenAL only places
    // each voice at unit distance in the listener's frame.
    alDistanceModel(AL_NONE);
    // Asked once the context is current, since AL extensions are looked up in the current context.
    floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32");
    return true;
}

// The context is released and destroyed before its device is closed, the order OpenAL expects.
// Calling this twice does no harm, and error_ is kept for the caller to read.
void AudioDevice::Close() {
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(AsContext(context_));
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(AsDevice(device_));
        device_ = nullptr;
    }
    kind_ = Kind::None;
    name_.clear();
    sampleRate_ = 0;
    renderSamples_ = nullptr;
}

unsigned AudioDevice::CreateSource() {
    if (!context_) return 0;
    // Drops any older error, so that the check below speaks for this call alone.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Positions are relative to the listener, so a source's position serves as a plain direction
    // and moving the listener needs no call here.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    return source;
}

void AudioDevice::DeleteSource(unsigned source) {
    if (!context_ || !source) return;
    ALuint name = source;
    // A buffer cannot be changed on a playing source, nor deleted while a source holds it, so the
    // source is stopped and emptied first.
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
}

unsigned AudioDevice::CreateBuffer(const std::vector<float>& samples, int channels, int frequency) {
    if (!context_ || samples.empty()) return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    if (floatBuffers_) {
        ALenum format = channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
        alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(float)), frequency);
    } else {
        // The 16-bit fallback. Clamping keeps loud samples from wrapping round: 1.5 becomes 32767,
        // 0.5 becomes 16384 and -1 becomes -32767.
        std::vector<int16_t> pcm(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(), [](float value) {
            return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        });
        ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), frequency);
    }
    // Covers both formats. The buffer name exists even though filling it failed, so it is given
    // back before returning 0.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void AudioDevice::DeleteBuffer(unsigned buffer) {
    if (!context_ || !buffer) return;
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
}

// Buffer 0 detaches whatever the source holds.
void AudioDevice::SetBuffer(unsigned source, unsigned buffer) {
    if (context_) alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
}

void AudioDevice::Play(unsigned source) {
    if (context_) alSourcePlay(source);
}

void AudioDevice::Pause(unsigned source) {
    if (context_) alSourcePause(source);
}

void AudioDevice::Stop(unsigned source) {
    if (context_) alSourceStop(source);
}

bool AudioDevice::HasStopped(unsigned source) const {
    // With no device nothing can still be sounding, so a caller waiting for the end is not kept
    // waiting.
    if (!context_) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED || state == AL_INITIAL;
}

void AudioDevice::SetOffset(unsigned source, float seconds) {
    if (context_) alSourcef(source, AL_SEC_OFFSET, std::max(0.0f, seconds));
}

void AudioDevice::SetLooping(unsigned source, bool loop) {
    if (context_) alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void AudioDevice::SetGain(unsigned source, float gain) {
    if (context_) alSourcef(source, AL_GAIN, std::max(0.0f, gain));
}

void AudioDevice::SetPitch(unsigned source, float pitch) {
    // The engine clamps to the same range before moving its own clock on. The two ranges must stay
    // equal, or the clock and the sound drift apart.
    if (context_) alSourcef(source, AL_PITCH, std::clamp(pitch, 0.01f, 10.0f));
}

void AudioDevice::SetDirection(unsigned source, float x, float y, float z) {
    // OpenAL's frame is right-handed: ahead is -z.
    if (context_) alSource3f(source, AL_POSITION, x, y, -z);
}

void AudioDevice::SetListenerGain(float gain) {
    if (context_) alListenerf(AL_GAIN, std::max(0.0f, gain));
}

std::string AudioDevice::TakeError() {
    // Without a current context alGetError has nothing meaningful to report.
    if (!context_) return {};
    switch (alGetError()) {
        case AL_NO_ERROR:
            return {};
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return "AL_OUT_OF_MEMORY";
        default:
            return "unknown OpenAL error";
    }
}

void AudioDevice::Render(float* out, int frames) {
    // The loopback kind is set only after renderSamples_ was found, so the pointer needs no check
    // of its own. `out` must have room for two floats per frame, 1600 for 800 frames.
    if (kind_ != Kind::Loopback || frames <= 0) return;
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_)(AsDevice(device_), out, frames);
}
