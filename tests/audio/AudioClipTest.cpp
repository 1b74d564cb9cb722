#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "support/LogCapture.h"

namespace {

TEST(AudioClipTest, CreateKeepsWholeFramesAndKnowsItsLength) {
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
    EXPECT_EQ(AudioClip::Create("test/still", std::vector<float>(6, 0), 1, 0), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'test/surround': 6 channels"));
}

TEST(AudioClipTest, TheLibraryFindsRegisteredClipsThenAsksProvidersOnce) {
    // Providers stay for the whole run, so the count must too.
    static int asked = 0;
    AudioClip::AddProvider([](std::string_view name) -> std::shared_ptr<AudioClip> {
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

    AudioClip::ClearLibrary();
    EXPECT_EQ(AudioClip::Find("test/kept"), nullptr);
    EXPECT_NE(AudioClip::Find("test/made"), nullptr) << "providers outlive a cleared library";
    EXPECT_EQ(asked, 2);
}

}  // namespace
