#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/VehicleState.h"

class ReplayManager;

// A recorded race (or a ghost lap) on disk, so it can be kept, shared and watched again.
//
// Layout, all numbers little-endian:
//   header   "PLRP" | u32 version (1) | u32 track index | u16 length + bytes: track name
//            | u32 racers | u32 frames per racer | u32 payload bytes before compression
//            | u32 CRC-32 of those bytes | u32 compressed bytes
//   payload  zlib stream of, per racer: u8 kind (0 car, 1 motorbike) | u8 has chassis
//            | u16 length + bytes: racer name | frames x 17 f32 (position xyz, rotation xyzw,
//            velocity xyz, angular velocity xyz, throttle, brake, handbrake, steer)
//            | with a chassis: frames x 4 f32 (chassis local rotation xyzw)
//            Each block of f32 is stored column by column (all frames of one value, then the next),
//            each value's bits XORed with the frame before's, split into four byte planes (lowest
//            bytes first), which packs far better than the floats as they lie.
// Every racer holds the same number of frames, one per physics step. A file that is short, long,
// damaged, of another version or not a replay at all is refused as a whole.
struct ReplayFile {
    static constexpr uint32_t kVersion = 1;

    struct Racer {
        std::string name;
        bool motorbike = false;
        std::vector<VehicleState> frames;
        std::vector<MotorbikeChassisState> chassis;  // empty, or one per frame
    };

    int trackIndex = 0;
    std::string track;  // the race's track key (scene and track object), checked on loading
    std::vector<Racer> racers;

    // Empty on success, else why the file could not be written.
    std::string Write(const std::string& path) const;
    // The file, or none with `error` set to one clear sentence.
    static std::optional<ReplayFile> Read(const std::string& path, std::string& error);

    std::string Encode() const;
    static std::optional<ReplayFile> Decode(const std::string& bytes, std::string& error);

    // The recorder's frames, for the track of the running race.
    static ReplayFile FromRecording(const ReplayManager& replay, int trackIndex, const std::string& track);
    // Empty when the file belongs to the track `expected`, else why not.
    std::string CheckTrack(const std::string& expected) const;
    // Puts the file's frames on the recorder's racers, in order; false with `error` when they do not match.
    bool ApplyTo(ReplayManager& replay, std::string& error) const;

    // Bytes one racer-step takes in the payload before compression.
    static size_t FrameBytes(bool withChassis) { return 17 * 4 + (withChassis ? 16 : 0); }
};
