/*
 * Checks that a replay file gives back exactly what was written and that bad input is refused with
 * a precise message. One generated race feeds the tests, either written to a temporary folder and
 * read again, or encoded in memory, altered and spilled to disk as a broken file. Success shows as
 * an empty string from writing and from the track check, while reading returns an empty optional
 * and fills in an error text on failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "replay/ReplayFile.h"
#include "support/EngineTest.h"

namespace {

// Two racers of 300 frames, a car and a bike with its chassis, with values that differ per field.
ReplayFile SmallRace() {
    ReplayFile file;
    file.trackIndex = 3;
    file.track = "GamePlay2_Track3";
    for (int r = 0; r < 2; ++r) {
        ReplayFile::Racer racer;
        racer.name = r == 0 ? "Car_Bolt" : "AI_Bike";
        racer.motorbike = r == 1;
        for (int k = 0; k < 300; ++k) {
            // Time in seconds at 0.02 per frame, shifted by one second for the second racer, so
            // the two never hold the same motion at the same index: frame 50 is t = 1 for the car
            // and t = 2 for the bike.
            const float t = static_cast<float>(k) * 0.02f + static_cast<float>(r);
            VehicleState f;
            f.Position = Vector3(t * 30, 0.5f, -t);
            f.Rotation = Quaternion::Euler(0, t * 10, 0);
            f.Velocity = Vector3(30, 0, -1);
            f.AngularVelocity = Vector3(0, 0.1f * t, 0);
            f.Throttle = 1;
            // Half braking on frames 0, 50, 100 and so on breaks up an otherwise constant channel,
            // so packing also has to keep isolated jumps.
            f.Brake = k % 50 == 0 ? 0.5f : 0;
            f.Handbrake = 0;
            f.Steer = -0.25f;
            racer.frames.push_back(f);
            // Chassis frames run in step with the vehicle frames for the bike and stay empty for
            // the car.
            if (racer.motorbike) racer.chassis.push_back({Quaternion::Euler(0, 0, t)});
        }
        file.racers.push_back(racer);
    }
    return file;
}

// Binary mode keeps line-ending translation from changing the bytes; a file that cannot be opened
// yields an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncation matters because the damaged cases reuse one path: a shorter case must not keep the
// tail of a longer one. The stream closes on return, so the bytes are on file before the next
// read.
void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReplayFileTest, ARaceSurvivesTheRoundTripBitForBit) {
    TempDir dir;
    const std::string path = dir.path() + "/race.plreplay";
    const ReplayFile race = SmallRace();
    ASSERT_EQ(race.Write(path), "");
    std::string error;
    std::optional<ReplayFile> back = ReplayFile::Read(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->trackIndex, 3);
    EXPECT_EQ(back->track, race.track);
    EXPECT_EQ(back->CheckTrack("GamePlay2_Track3"), "");
    ASSERT_EQ(back->racers.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        const ReplayFile::Racer& a = race.racers[r];
        const ReplayFile::Racer& b = back->racers[r];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.motorbike, a.motorbike);
        ASSERT_EQ(b.frames.size(), a.frames.size());
        ASSERT_EQ(b.chassis.size(), a.chassis.size());
        // Bytes are compared instead of float values because == treats 0 and -0 as equal. The
        // car's first frame has z = -t = -0, so a lost sign would show here.
        for (size_t k = 0; k < a.frames.size(); ++k)
            ASSERT_EQ(std::memcmp(&a.frames[k], &b.frames[k], sizeof(VehicleState)), 0)
                << "racer " << r << " frame " << k;
        for (size_t k = 0; k < a.chassis.size(); ++k)
            ASSERT_EQ(std::memcmp(&a.chassis[k], &b.chassis[k], sizeof(MotorbikeChassisState)), 0);
    }
    // Smooth motion packs well below the 68 (car) and 84 (bike) bytes a step takes unpacked.
    EXPECT_LT(Slurp(path).size(), 300u * (68 + 84) / 2);
}

TEST(ReplayFileTest, DamagedOrForeignFilesAreRefusedWithOneClearReason) {
    TempDir dir;
    const std::string good = SmallRace().Encode();
    std::string wrongVersion = good;
    // Byte 4 is the first after the four-byte mark and carries the format version.
    wrongVersion[4] = 9;
    std::string flipped = good;
    // XOR with a non-zero value is certain to change the byte, and the length stays the same, so
    // the file is not refused as cut short but fails when its frames are unpacked.
    flipped[flipped.size() - 20] ^= 0x5a;
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    // The expected reasons also fix the order of the checks: the mark is judged before the length,
    // so an empty file is "not a Pitlane replay", while the mark alone is "cut short".
    const Case cases[] = {
        {"empty", "", "is not a Pitlane replay"},
        {"a text file", "hello, this is not a race", "is not a Pitlane replay"},
        {"only the mark", good.substr(0, 4), "is cut short"},
        {"cut in the header", good.substr(0, 20), "is cut short"},
        {"cut in the frames", good.substr(0, good.size() / 2), "is cut short"},
        {"one byte short", good.substr(0, good.size() - 1), "is cut short"},
        {"bytes after its end", good + "x", "has bytes after its end"},
        {"a newer version", wrongVersion, "is a replay of format version 9; this game reads version 1"},
        {"a flipped byte in the frames", flipped, "is damaged (its frames do not unpack)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.path() + "/bad.plreplay";
        Spill(path, c.bytes);
        std::string error;
        EXPECT_FALSE(ReplayFile::Read(path, error));
        // The whole sentence is compared, so a second reason or a missing path would fail too.
        EXPECT_EQ(error, "The replay " + path + " " + c.reason + ".");
    }
    std::string error;
    EXPECT_FALSE(ReplayFile::Read(dir.path() + "/missing.plreplay", error));
    EXPECT_EQ(error, "The replay " + dir.path() + "/missing.plreplay cannot be opened.");
}

TEST(ReplayFileTest, AReplayOfAnotherTrackIsNoticed) {
    const ReplayFile race = SmallRace();
    // The result is a phrase without a subject, to be put after the replay's name, and names the
    // recorded track first.
    EXPECT_EQ(race.CheckTrack("GamePlay2_Track0"), "was recorded on GamePlay2_Track3, not on GamePlay2_Track0");
}

TEST(ReplayFileTest, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/race.plreplay";
    ASSERT_EQ(SmallRace().Write(path), "");
    const std::string before = Slurp(path);
    // These folders do not exist, so the write has to report a reason instead of the empty string
    // that means success.
    EXPECT_NE(SmallRace().Write(dir.path() + "/no/such/folder/race.plreplay"), "");
    EXPECT_EQ(Slurp(path), before);
}

}  // namespace
