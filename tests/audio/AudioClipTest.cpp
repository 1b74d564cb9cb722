/*
 * Checks AudioClip in three forms: built from ready samples, found by name in a static library,
 * and deferred, where a maker function supplies the samples later. A deferred clip runs its maker
 * when samples() or data() first needs it, or on a worker thread after MakeAhead, and keeps the
 * result. All forms hold whole frames only, and creation fails with a null pointer and a logged
 * error for an unusable format.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/system/Application.h"
#include "support/LogCapture.h"

namespace {

TEST(AudioClipTest, CreateKeepsWholeFramesAndKnowsItsLength) {
    // samples() counts frames and data() single values: 44101 values over 2 channels make 22050
    // frames, or 44100 values, and at 22050 frames a second that lasts 1 second.
    auto stereo = AudioClip::Create("test/stereo", std::vector<float>(44101, 0.1f), 2, 22050);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->channels(), 2);
    EXPECT_EQ(stereo->samples(), 22050) << "the odd sample left over is dropped";
    EXPECT_EQ(stereo->data().size(), 44100u);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
    EXPECT_EQ(stereo->frequency(), 22050);
    EXPECT_EQ(stereo->name(), "test/stereo");
}

TEST(AudioClipTest, CreateRefusesWhatCannotBePlayed) {
    LogCapture log;
    EXPECT_EQ(AudioClip::Create("test/surround", std::vector<float>(6, 0), 6, 44100), nullptr);
    // The length is frames divided by frequency, so a frequency of 0 could give none.
    EXPECT_EQ(AudioClip::Create("test/still", std::vector<float>(6, 0), 1, 0), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'test/surround': 6 channels"));
}

TEST(AudioClipTest, TheLibraryFindsRegisteredClipsThenAsksProvidersOnce) {
    // Providers stay for the whole run, so the count must too.
    static int asked = 0;
    AudioClip::AddProvider([](std::string_view name) -> std::shared_ptr<AudioClip> {
        // Null says that this provider does not have the clip. It stays installed and can be asked
        // for the names other tests look up, so it must answer to its own name only.
        if (name != "test/made") return nullptr;
        ++asked;
        return AudioClip::Create("test/made", {0.1f, 0.2f}, 1, 8000);
    });
    AudioClip::Register(AudioClip::Create("test/kept", {0.3f}, 1, 8000));
    ASSERT_NE(AudioClip::Find("test/kept"), nullptr);
    EXPECT_FLOAT_EQ(AudioClip::Find("test/kept")->data()[0], 0.3f);
    auto made = AudioClip::Find("test/made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AudioClip::Find("test/made"), made) << "kept after the first time";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(AudioClip::Find("test/nothing"), nullptr);

    // Clearing drops registered clips and those kept from providers. Nothing can make test/kept
    // again, while test/made is built anew, which raises the count to 2.
    AudioClip::ClearLibrary();
    EXPECT_EQ(AudioClip::Find("test/kept"), nullptr);
    EXPECT_NE(AudioClip::Find("test/made"), nullptr) << "providers outlive a cleared library";
    EXPECT_EQ(asked, 2);
}

TEST(AudioClipTest, ADeferredClipMakesItsSamplesOnceWhenFirstAskedAndKeepsWholeFrames) {
    // The later checks that nothing is made yet depend on this; samples made ahead could be there
    // before the first ask.
    ASSERT_TRUE(Application::isHeadless()) << "headless, nothing is made ahead";
    int made = 0;
    auto clip = AudioClip::CreateDeferred("test/later", 2, 8000, [&made] {
        ++made;
        return std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    });
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "test/later");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_FALSE(clip->made());
    EXPECT_EQ(made, 0);

    // No length was given, so samples() has to run the maker to count: 5 values over 2 channels
    // make 2 frames.
    EXPECT_EQ(clip->samples(), 2) << "the odd sample left over is dropped";
    EXPECT_TRUE(clip->made());
    EXPECT_EQ(clip->data(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FLOAT_EQ(clip->length(), 2.0f / 8000);
    EXPECT_EQ(made, 1) << "made once, then kept";

    // A length known ahead is told without making anything, and holds once made: cut or padded with silence.
    struct Case {
        int frames;
        std::vector<float> made;
        std::vector<float> kept;
    };
    // Told 2 frames, a maker giving 3 values is cut to 2; told 4, a single value is followed by
    // three zeros; told 1 and given 1, nothing changes.
    const Case cases[] = {{2, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f}}, {4, {0.5f}, {0.5f, 0, 0, 0}}, {1, {0.5f}, {0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        auto told = AudioClip::CreateDeferred(
            "test/told", 1, 10, [&c] { return c.made; }, c.frames);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->samples(), c.frames);
        EXPECT_FLOAT_EQ(told->length(), c.frames / 10.0f);
        EXPECT_FALSE(told->made());
        // data() is what runs the maker here, so the checks on made() and the told length have to
        // come before it.
        EXPECT_EQ(told->data(), c.kept);
        EXPECT_EQ(told->samples(), c.frames);
    }

    LogCapture log;
    // Channels and frequency are checked at creation, not when the samples are made.
    EXPECT_EQ(AudioClip::CreateDeferred("test/surround", 6, 44100, [] { return std::vector<float>(6); }), nullptr);
    EXPECT_EQ(AudioClip::CreateDeferred("test/still", 1, 0, [] { return std::vector<float>(6); }), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'test/surround': 6 channels"));
}

// Two promises hold the worker in a known state: started reports that the maker is running and on
// which thread, and release keeps it there until the test has looked at the unfinished clip.
TEST(AudioClipTest, MadeAheadTheSamplesComeFromTheWorkerThreadAndAnEarlyAskWaitsForThem) {
    // Shared with the maker, which may outlive a failed test on the worker thread.
    auto started = std::make_shared<std::promise<std::thread::id>>();
    std::promise<void> release;
    // A shared future can be copied into the maker. If the test ends early, destroying the promise
    // also makes it ready, so the worker does not wait forever.
    std::shared_future<void> released = release.get_future().share();
    auto clip = AudioClip::CreateDeferred("test/ahead", 1, 8000, [started, released] {
        // A promise takes a value only once, so a second run of the maker would throw here.
        started->set_value(std::this_thread::get_id());
        released.wait();
        return std::vector<float>{0.25f, -0.25f};
    });
    ASSERT_NE(clip, nullptr);
    std::future<std::thread::id> worker = started->get_future();
    AudioClip::MakeAhead(clip);
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(worker.get(), std::this_thread::get_id());
    EXPECT_FALSE(clip->made()) << "still being made";

    // Asked for while the worker is still at it: the ask waits, and the samples are made only once.
    std::future<std::vector<float>> asked = std::async(std::launch::async, [clip] { return clip->data(); });
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Released only after the timeout above has shown the ask to be blocked; any earlier and the
    // samples might already be there.
    release.set_value();
    EXPECT_EQ(asked.get(), (std::vector<float>{0.25f, -0.25f}));
    EXPECT_TRUE(clip->made());
    AudioClip::MakeAhead(clip);  // already made: nothing to do
    EXPECT_EQ(clip->samples(), 2);

    // A clip given up on while the worker makes it goes away with its last owner.
    std::weak_ptr<AudioClip> dropped;
    {
        auto slow = AudioClip::CreateDeferred("test/dropped", 1, 8000, [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return std::vector<float>(100, 0.1f);
        });
        AudioClip::MakeAhead(slow);
        dropped = slow;
    }
    // Checked with no wait after the block, so the work started by MakeAhead must not still own
    // the clip once slow is gone.
    EXPECT_TRUE(dropped.expired());
}

}  // namespace
