/*
 * Opens the loopback device, passes it one bad source id on purpose, and checks that the error
 * comes back by name from the first TakeError and as an empty string afterwards, even once the
 * device is closed.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.h"

namespace {

TEST(AudioDeviceTest, AnOpenALErrorIsReportedOnceByName) {
    AudioDevice device;
    ASSERT_TRUE(device.Open(false)) << device.error();
    ASSERT_EQ(device.kind(), AudioDevice::Kind::Loopback);
    EXPECT_EQ(device.TakeError(), "") << "a fresh device has nothing to report";

    const unsigned source = device.CreateSource();
    ASSERT_NE(source, 0u);
    device.SetGain(source, 0.5f);
    EXPECT_EQ(device.TakeError(), "") << "good calls raise nothing";

    // The test has created a single source, so 1000 past its id names nothing.
    device.SetGain(source + 1000, 0.5f);  // no such source
    EXPECT_EQ(device.TakeError(), "AL_INVALID_NAME");
    EXPECT_EQ(device.TakeError(), "") << "taking the error clears it";
    device.DeleteSource(source);
    device.Close();
    EXPECT_EQ(device.TakeError(), "") << "a closed device has no context to ask";
}

}  // namespace
