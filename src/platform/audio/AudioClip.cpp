/*
 * Keeps a clip's samples in a shared block that is filled at construction or made later by a
 * function. A deferred clip's samples are made by whichever thread first calls Get, the worker or
 * a reader, and a second caller waits for the same result. The library finds clips by name and
 * falls back to the providers, keeping what they return. It takes no lock, unlike the worker's
 * queue, so library calls belong on one thread.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/audio/AudioEngine.h"
#include "platform/core/Log.h"
#include "platform/system/Application.h"

namespace {

struct Library {
    // The transparent comparison lets Find look up a string_view without building a string.
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    std::vector<AudioClip::Provider> providers;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// Runs before a clip is built because both numbers are divisors later: channels when cutting
// partial frames and counting samples, frequency in length().
bool Playable(const std::string& name, int channels, int frequency) {
    if (channels != 1 && channels != 2) {
        Log::Error("AudioClip '" + name + "': " + std::to_string(channels) + " channels (1 or 2 are supported)");
        return false;
    }
    if (frequency <= 0) {
        Log::Error("AudioClip '" + name + "': the frequency must be above 0, not " + std::to_string(frequency));
        return false;
    }
    return true;
}

}  // namespace

struct AudioClip::Samples {
    Synthesis make;  // empty once the samples are made
    int channels = 1;
    int frames = -1;  // what `make` must come to, when known ahead
    std::vector<float> data;
    std::once_flag once;
    // A once_flag cannot be asked whether it has run, so made() reads this instead and never
    // blocks.
    std::atomic<bool> ready{false};

    const std::vector<float>& Get() {
        // Callers that arrive while the samples are being made block here until they are finished.
        // If `make` throws, the flag stays unset and the next call tries again.
        std::call_once(once, [this] {
            if (make) {
                data = make();
                // Frees whatever the function captured, as it is not called again.
                make = nullptr;
                // With 3 stereo frames promised the data becomes 6 floats, whatever was made. With
                // no promise, 7 stereo floats are cut to 6.
                if (frames >= 0)
                    data.resize(static_cast<size_t>(frames) * channels, 0.0f);
                else
                    data.resize(data.size() - data.size() % static_cast<size_t>(channels));
            }
            // Set last, so a thread that sees true also sees the finished data.
            ready = true;
        });
        return data;
    }
};

namespace {

// One thread that makes deferred clips' samples ahead of their first use, in the order they were asked for.
class AheadWorker {
public:
    void Add(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            // The thread starts with the first job, so a run that defers nothing has no worker.
            // The new thread waits for the lock held here before it looks at the queue.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }

    // At exit: what has not started is dropped; the clip being made is finished first.
    ~AheadWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The condition covers false wake-ups and jobs queued before the wait began.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            // The lock is open while the job runs, so Add does not stall the game during a long
            // synthesis.
            lock.unlock();
            job();
            // Lets go of the job's samples before locking again; if the clip is gone, freeing them
            // happens outside the lock.
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

AheadWorker& TheWorker() {
    static AheadWorker worker;
    return worker;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> data, int channels, int frequency)
    : name_(std::move(name)), samples_(std::make_shared<Samples>()), channels_(channels), frequency_(frequency) {
    samples_->data = std::move(data);
    // There is nothing to make here, so this only marks the samples ready.
    samples_->Get();
}

AudioClip::AudioClip(std::string name, Synthesis make, int channels, int frequency, int frames)
    : name_(std::move(name)),
      samples_(std::make_shared<Samples>()),
      frames_(std::max(frames, -1)),
      channels_(channels),
      frequency_(frequency) {
    samples_->make = std::move(make);
    samples_->channels = channels;
    // Takes the member, not the parameter: any negative count has become -1 there, the one value
    // that stands for unknown.
    samples_->frames = frames_;
}

AudioClip::~AudioClip() { AudioEngine::ReleaseBuffer(deviceBuffer_); }

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    if (!Playable(name, channels, frequency)) return nullptr;
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::CreateDeferred(std::string name, int channels, int frequency, Synthesis make,
                                                     int frames) {
    if (!Playable(name, channels, frequency)) return nullptr;
    auto clip = std::make_shared<AudioClip>(std::move(name), std::move(make), channels, frequency, frames);
    if (!Application::isHeadless()) MakeAhead(clip);
    return clip;
}

void AudioClip::MakeAhead(const std::shared_ptr<const AudioClip>& clip) {
    // The job holds the samples, never the clip: a clip dropped while its samples are being made is still
    // let go (and its device buffer with it) on the game's thread.
    if (clip && !clip->made()) TheWorker().Add([samples = clip->samples_] { samples->Get(); });
}

bool AudioClip::made() const { return samples_->ready; }

const std::vector<float>& AudioClip::data() const { return samples_->Get(); }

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
        // A null answer is not kept, so a name nobody knows goes through every provider again on
        // the next Find.
        if (std::shared_ptr<AudioClip> made = provider(name)) {
            library.clips[std::string(name)] = made;
            return made;
        }
    }
    return nullptr;
}

// Clips that sources or voices still hold live on; only the library's share in them ends.
void AudioClip::ClearLibrary() { TheLibrary().clips.clear(); }

bool FieldCodec<std::shared_ptr<AudioClip>>::Read(std::shared_ptr<AudioClip>& out, const JsonValue& in,
                                                  ReadContext& context) {
    // Cleared first, so a failed read leaves null and not the previous clip.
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
