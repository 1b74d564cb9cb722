#pragma once

#include <string>
#include <vector>

// The sound hardware behind the audio engine, as OpenAL sees it: speakers
// when a real device opens, or the loopback device that mixes only when
// asked (tests, headless runs, machines without sound). Sources and buffers
// are OpenAL names; the engine decides what they play.
class AudioDevice {
public:
    enum class Kind { None, Speakers, Loopback };

    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Speakers first when `trySpeakers`, then loopback. False when neither
    // opens; the reason is in `error`.
    bool Open(bool trySpeakers);
    void Close();

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }
    int sampleRate() const { return sampleRate_; }

    // 0 when the device has no more voices.
    unsigned CreateSource();
    void DeleteSource(unsigned source);
    unsigned CreateBuffer(const std::vector<float>& samples, int channels, int frequency);
    void DeleteBuffer(unsigned buffer);

    void SetBuffer(unsigned source, unsigned buffer);
    void Play(unsigned source);
    void Pause(unsigned source);
    void Stop(unsigned source);
    // True once the source has played to its end or was stopped.
    bool HasStopped(unsigned source) const;
    void SetOffset(unsigned source, float seconds);
    void SetLooping(unsigned source, bool loop);
    void SetGain(unsigned source, float gain);
    void SetPitch(unsigned source, float pitch);
    // In the listener's frame: x right, y up, z ahead. A unit vector pans;
    // the zero vector is straight through the middle.
    void SetDirection(unsigned source, float x, float y, float z);
    void SetListenerGain(float gain);
    // The OpenAL error raised since the last call ("AL_INVALID_VALUE", ...), or nothing.
    std::string TakeError();

    // Loopback only: mixes `frames` stereo frames, interleaved, into `out`.
    void Render(float* out, int frames);

private:
    bool OpenSpeakers();
    bool OpenLoopback();
    bool CreateContext(const int* attributes);

    Kind kind_ = Kind::None;
    std::string name_;
    std::string error_;
    int sampleRate_ = 0;
    bool floatBuffers_ = false;
    void* device_ = nullptr;
    void* context_ = nullptr;
    void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT
};
