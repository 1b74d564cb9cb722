#include "platform/audio/AudioClip.h"

#include <map>

#include "platform/audio/AudioEngine.h"
#include "platform/core/Log.h"

namespace {

struct Library {
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    std::vector<AudioClip::Provider> providers;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> data, int channels, int frequency)
    : name_(std::move(name)), data_(std::move(data)), channels_(channels), frequency_(frequency) {}

AudioClip::~AudioClip() { AudioEngine::ReleaseBuffer(deviceBuffer_); }

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    if (channels != 1 && channels != 2) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(channels) + " channels (1 or 2 are supported)");
        return nullptr;
    }
    if (frequency <= 0) {
        Log::Error("AudioClip '" + name + "': the frequency must be above 0, not " + std::to_string(frequency));
        return nullptr;
    }
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

void AudioClip::Register(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::string name = clip->name();
    TheLibrary().clips[name] = std::move(clip);
}

void AudioClip::AddProvider(Provider provider) { TheLibrary().providers.push_back(std::move(provider)); }

std::shared_ptr<AudioClip> AudioClip::Find(std::string_view name) {
    Library& library = TheLibrary();
    if (auto it = library.clips.find(name); it != library.clips.end()) return it->second;
    for (const Provider& provider : library.providers) {
        if (std::shared_ptr<AudioClip> made = provider(name)) {
            library.clips[std::string(name)] = made;
            return made;
        }
    }
    return nullptr;
}

void AudioClip::ClearLibrary() { TheLibrary().clips.clear(); }

bool FieldCodec<std::shared_ptr<AudioClip>>::Read(std::shared_ptr<AudioClip>& out, const JsonValue& in,
                                                  ReadContext& context) {
    out.reset();
    if (in.isNull()) return true;
    if (!codec::Expect(in, in.isString(), "a clip name or null", context)) return false;
    out = AudioClip::Find(in.asString());
    if (!out) return context.Fail("no audio clip named '" + in.asString() + "'");
    return true;
}

JsonValue FieldCodec<std::shared_ptr<AudioClip>>::Write(const std::shared_ptr<AudioClip>& value) {
    return value ? JsonValue(value->name()) : JsonValue(nullptr);
}
