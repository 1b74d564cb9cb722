#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/FieldCodec.h"

// A sound held in memory: 32-bit float samples, mono or interleaved stereo.
// Clips are shared by every source that plays them and never change after
// they are made. Scene files name clips; the library below finds them.
class AudioClip {
public:
    // Channels must be 1 or 2 and the frequency positive; otherwise an error
    // is logged and nothing is made. A trailing partial frame is dropped.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels, int frequency);

    // Samples made by code, which may take a while (the music's do): they are
    // only made when something first asks for them. With a window open they
    // are made ahead on a worker thread, so the sound is ready before the game
    // plays it; a headless run makes only the sounds it plays, and a race that
    // plays none makes none. `make` must give the same samples on any thread
    // and touch nothing shared. `frames`, when known ahead, lets the clip tell
    // its length without making anything; what `make` gives is cut or padded
    // with silence to that many frames.
    using Synthesis = std::function<std::vector<float>()>;
    static std::shared_ptr<AudioClip> CreateDeferred(std::string name, int channels, int frequency, Synthesis make,
                                                     int frames = -1);
    // Starts making a deferred clip's samples on the worker thread; nothing
    // for a clip whose samples are made or being made.
    static void MakeAhead(const std::shared_ptr<const AudioClip>& clip);
    // Whether the samples exist yet (a deferred clip's may not).
    bool made() const;

    const std::string& name() const { return name_; }
    // Interleaved when stereo. Makes a deferred clip's samples, or waits for
    // the worker thread that is making them.
    const std::vector<float>& data() const;
    // Sample frames per channel.
    int samples() const { return frames_ >= 0 ? frames_ : static_cast<int>(data().size()) / channels_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // In seconds.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }

    // The clips that scene files can name. A registered clip replaces any
    // earlier one of the same name; providers are asked, in the order they
    // were added, for names nobody registered, and what they return is kept.
    using Provider = std::function<std::shared_ptr<AudioClip>(std::string_view name)>;
    static void Register(std::shared_ptr<AudioClip> clip);
    static void AddProvider(Provider provider);
    // Nothing when no clip has that name.
    static std::shared_ptr<AudioClip> Find(std::string_view name);
    // Forgets registered and cached clips (providers stay).
    static void ClearLibrary();

    // The sound device's copy of the samples, kept by the audio engine: the
    // buffer name and the device generation it belongs to.
    struct DeviceBuffer {
        unsigned buffer = 0;
        uint64_t generation = 0;
    };
    DeviceBuffer& deviceBuffer() const { return deviceBuffer_; }

    AudioClip(std::string name, std::vector<float> data, int channels, int frequency);
    AudioClip(std::string name, Synthesis make, int channels, int frequency, int frames = -1);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

private:
    // The samples, or what makes them until they are made; shared with the worker thread.
    struct Samples;

    std::string name_;
    std::shared_ptr<Samples> samples_;
    int frames_ = -1;  // known ahead, or -1
    int channels_;
    int frequency_;
    mutable DeviceBuffer deviceBuffer_;
};

// A clip field in a scene file is the clip's name, or null.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static bool Read(std::shared_ptr<AudioClip>& out, const JsonValue& in, ReadContext& context);
    static JsonValue Write(const std::shared_ptr<AudioClip>& value);
    static void Copy(const std::shared_ptr<AudioClip>& from, std::shared_ptr<AudioClip>& to, CloneContext&) {
        to = from;
    }
};
