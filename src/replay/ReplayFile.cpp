/*
 * Turns a race's recorded frames into one compact byte string and back. Encode lays the racers out
 * in a payload through Writer and PackColumns, compresses it and puts a header with sizes and
 * checksum in front. Decode walks the same path backwards through Reader and UnpackColumns, and
 * gives up at the first thing that does not fit. Write and Read add the disk around those two.
 * FromRecording copies frames out of a ReplayManager; CheckTrack and then ApplyTo put a loaded
 * file's frames into one, ready for ViewReplay.
 */
#include "replay/ReplayFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/core/Compression.h"
#include "platform/core/Log.h"
#include "replay/ReplayManager.h"
#include "vehicles/Motorbike_Controller.h"

namespace {

// Written without a terminator or length: Encode appends exactly these four bytes and Decode
// compares four.
constexpr char kMagic[4] = {'P', 'L', 'R', 'P'};
// Far beyond any race (20 racers for hours), small enough that a damaged count cannot ask for gigabytes.
constexpr uint64_t kMaxPayload = 1ull << 30;

// Appends numbers lowest byte first by shifting, so the result does not depend on the machine's
// byte order. Reader must take the values back in the same order and widths, since nothing in the
// bytes marks their type.
class Writer {
public:
    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        for (int k = 0; k < 2; ++k) U8(static_cast<uint8_t>(v >> (8 * k)));
    }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(v >> (8 * k)));
    }
    // Copies the bit pattern instead of converting the value, so a float comes back exactly as it
    // was.
    void F32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // The length field has 16 bits, so the text is clipped to what it can count: a name of 70000
    // bytes is written as length 65535 and its first 65535 bytes. Clipping both by the same rule
    // keeps the following fields in place.
    void Text(const std::string& s) {
        U16(static_cast<uint16_t>(std::min<size_t>(s.size(), 0xffff)));
        bytes.append(s, 0, std::min<size_t>(s.size(), 0xffff));
    }
    std::string bytes;
};

// Reads from a view without copying it, so the underlying string must outlive the reader and the
// views that Bytes and Rest hand out. A read that would pass the end returns false. U16 and U32
// may have consumed some bytes by then, so a caller should stop at the first failure instead of
// retrying.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool U8(uint8_t& v) {
        if (at_ + 1 > bytes_.size()) return false;
        v = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool U16(uint16_t& v) {
        uint8_t b[2];
        if (!U8(b[0]) || !U8(b[1])) return false;
        // Bytes 0x34 0x12 give 0x1234.
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            uint8_t b = 0;
            if (!U8(b)) return false;
            v |= static_cast<uint32_t>(b) << (8 * k);
        }
        return true;
    }
    bool F32(float& f) {
        uint32_t v = 0;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    // If the length is readable but the text is not all there, the position stays behind the
    // length and `s` is untouched.
    bool Text(std::string& s) {
        uint16_t size = 0;
        if (!U16(size) || at_ + size > bytes_.size()) return false;
        s.assign(bytes_.substr(at_, size));
        at_ += size;
        return true;
    }
    bool Bytes(size_t size, std::string_view& out) {
        if (at_ + size > bytes_.size()) return false;
        out = bytes_.substr(at_, size);
        at_ += size;
        return true;
    }
    std::string_view Rest() const { return bytes_.substr(at_); }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// The order here is the column order in the file, used by both Encode and Decode, so moving,
// adding or dropping an entry changes the format and the 17 that both count with. The pointers
// lead into `f` and hold only as long as it stays where it is.
std::vector<float*> Fields(VehicleState& f) {
    return {&f.Position.x,
            &f.Position.y,
            &f.Position.z,
            &f.Rotation.x,
            &f.Rotation.y,
            &f.Rotation.z,
            &f.Rotation.w,
            &f.Velocity.x,
            &f.Velocity.y,
            &f.Velocity.z,
            &f.AngularVelocity.x,
            &f.AngularVelocity.y,
            &f.AngularVelocity.z,
            &f.Throttle,
            &f.Brake,
            &f.Handbrake,
            &f.Steer};
}

// A racer's values, `columns` per step, column by column, each XORed with the same value a step before
// and split into byte planes: neighbouring steps differ little, so the planes are long runs that zlib
// packs far better than the floats as they lie. `rows` x `columns` x 4 bytes either way.
std::string PackColumns(const std::vector<uint32_t>& values, size_t columns) {
    const size_t rows = columns ? values.size() / columns : 0;
    std::string out(values.size() * 4, '\0');
    size_t at = 0;
    for (int plane = 0; plane < 4; ++plane)
        for (size_t c = 0; c < columns; ++c)
            for (size_t r = 0; r < rows; ++r) {
                // The first row has nothing before it and is XORed with 0, so it is stored
                // unchanged. A value that then stays the same gives four zero bytes per step.
                const uint32_t before = r ? values[(r - 1) * columns + c] : 0;
                // With 2 rows and 2 columns the 16 bytes start with the lowest byte of column 0
                // row 0, column 0 row 1, column 1 row 0, column 1 row 1; then the next plane
                // follows.
                out[at++] = static_cast<char>(((values[r * columns + c] ^ before) >> (8 * plane)) & 0xff);
            }
    return out;
}

// Inverse of PackColumns, and its three loops must nest in the same order. The row count comes
// from the length: 136 bytes at 17 columns are 2 rows.
std::vector<uint32_t> UnpackColumns(std::string_view bytes, size_t columns) {
    const size_t rows = columns ? bytes.size() / 4 / columns : 0;
    std::vector<uint32_t> values(rows * columns, 0);
    size_t at = 0;
    for (int plane = 0; plane < 4; ++plane)
        for (size_t c = 0; c < columns; ++c)
            for (size_t r = 0; r < rows; ++r)
                values[r * columns + c] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at++])) << (8 * plane);
    // Runs from the top down, because each row needs the one before it already restored: stored 5,
    // 2 becomes 5, then 2 ^ 5 = 7.
    for (size_t r = 1; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) values[r * columns + c] ^= values[(r - 1) * columns + c];
    return values;
}

uint32_t Bits(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    return v;
}

float FromBits(uint32_t v) {
    float f = 0;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// The first racer sets the frame count for the whole file. A racer with fewer frames is filled up
// with default states and one with more is cut, which keeps the blocks equally long, as Decode
// expects.
std::string ReplayFile::Encode() const {
    const uint32_t frames = racers.empty() ? 0 : static_cast<uint32_t>(racers.front().frames.size());
    Writer payload;
    for (const Racer& racer : racers) {
        const bool chassis = !racer.chassis.empty();
        payload.U8(racer.motorbike ? 1 : 0);
        payload.U8(chassis ? 1 : 0);
        payload.Text(racer.name);
        std::vector<uint32_t> values;
        values.reserve(static_cast<size_t>(frames) * 17);
        for (uint32_t k = 0; k < frames; ++k) {
            // A copy, because Fields hands out writable pointers and the racers are const here.
            VehicleState frame = k < racer.frames.size() ? racer.frames[k] : VehicleState{};
            for (float* field : Fields(frame)) values.push_back(Bits(*field));
        }
        payload.bytes += PackColumns(values, 17);
        if (chassis) {
            values.clear();
            for (uint32_t k = 0; k < frames; ++k) {
                // Missing chassis frames are filled with no rotation, so this block has as many
                // rows as the one before it.
                const Quaternion q = k < racer.chassis.size() ? racer.chassis[k].chassisRot : Quaternion::identity;
                for (float v : {q.x, q.y, q.z, q.w}) values.push_back(Bits(v));
            }
            payload.bytes += PackColumns(values, 4);
        }
    }
    const std::string packed = Compression::Deflate(payload.bytes);

    Writer out;
    out.bytes.append(kMagic, 4);
    out.U32(kVersion);
    out.U32(static_cast<uint32_t>(trackIndex));
    out.Text(track);
    out.U32(static_cast<uint32_t>(racers.size()));
    out.U32(frames);
    out.U32(static_cast<uint32_t>(payload.bytes.size()));
    // Size and checksum describe the payload before compression, so Decode can check what it
    // unpacked and not merely what it read.
    out.U32(Compression::Crc32(payload.bytes));
    out.U32(static_cast<uint32_t>(packed.size()));
    out.bytes += packed;
    return out.bytes;
}

// On failure `error` gets the end of a sentence without its subject or full stop; Read puts "The
// replay" and the path in front. The racers are built in a local file, so a failure halfway
// returns none of them.
std::optional<ReplayFile> ReplayFile::Decode(const std::string& bytes, std::string& error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "is not a Pitlane replay";
        return std::nullopt;
    }
    Reader header(std::string_view(bytes).substr(4));
    uint32_t version = 0, track = 0, racerCount = 0, frames = 0, rawSize = 0, crc = 0, packedSize = 0;
    ReplayFile file;
    if (!header.U32(version)) {
        error = "is cut short";
        return std::nullopt;
    }
    // Checked before the other fields are read, since their layout is only known for this version.
    if (version != kVersion) {
        error = "is a replay of format version " + std::to_string(version) + "; this game reads version " +
                std::to_string(kVersion);
        return std::nullopt;
    }
    if (!header.U32(track) || !header.Text(file.track) || !header.U32(racerCount) || !header.U32(frames) ||
        !header.U32(rawSize) || !header.U32(crc) || !header.U32(packedSize)) {
        error = "is cut short";
        return std::nullopt;
    }
    // Encode stored the index as unsigned; casting back makes 0xFFFFFFFF -1 again.
    file.trackIndex = static_cast<int>(track);
    if (header.Rest().size() != packedSize) {
        error = header.Rest().size() < packedSize ? "is cut short" : "has bytes after its end";
        return std::nullopt;
    }
    // Must come before Inflate, which is given this size from the file.
    if (rawSize > kMaxPayload) {
        error = "is damaged (its sizes do not add up)";
        return std::nullopt;
    }
    std::optional<std::string> raw = Compression::Inflate(header.Rest(), rawSize);
    if (!raw || Compression::Crc32(*raw) != crc) {
        error = "is damaged (its frames do not unpack)";
        return std::nullopt;
    }
    Reader payload(*raw);
    for (uint32_t r = 0; r < racerCount; ++r) {
        Racer racer;
        uint8_t kind = 0, chassis = 0;
        if (!payload.U8(kind) || !payload.U8(chassis) || !payload.Text(racer.name) || kind > 1 || chassis > 1) {
            error = "is damaged (racer " + std::to_string(r + 1) + ")";
            return std::nullopt;
        }
        racer.motorbike = kind == 1;
        // Checked before reserving, so a damaged count cannot ask for more than the file holds.
        const uint64_t needed = static_cast<uint64_t>(frames) * FrameBytes(chassis == 1);
        // A step takes 68 bytes, or 84 with a chassis, so 3000 frames of a leaning bike need
        // 252000. Once this holds, the two Bytes calls below cannot run out, which is why their
        // results are not looked at.
        if (payload.Rest().size() < needed) {
            error = "is damaged (racer " + std::to_string(r + 1) + " has too few frames)";
            return std::nullopt;
        }
        std::string_view block;
        payload.Bytes(static_cast<size_t>(frames) * 17 * 4, block);
        std::vector<uint32_t> values = UnpackColumns(block, 17);
        racer.frames.resize(frames);
        for (size_t k = 0; k < racer.frames.size(); ++k) {
            std::vector<float*> fields = Fields(racer.frames[k]);
            for (size_t c = 0; c < fields.size(); ++c) *fields[c] = FromBits(values[k * 17 + c]);
        }
        if (chassis) {
            payload.Bytes(static_cast<size_t>(frames) * 4 * 4, block);
            values = UnpackColumns(block, 4);
            racer.chassis.resize(frames);
            for (size_t k = 0; k < racer.chassis.size(); ++k) {
                Quaternion& q = racer.chassis[k].chassisRot;
                q = Quaternion(FromBits(values[k * 4]), FromBits(values[k * 4 + 1]), FromBits(values[k * 4 + 2]),
                               FromBits(values[k * 4 + 3]));
            }
        }
        file.racers.push_back(std::move(racer));
    }
    // Bytes left over mean that the counts and the payload disagree, even though the checksum
    // matched.
    if (!payload.AtEnd()) {
        error = "is damaged (its frames do not add up)";
        return std::nullopt;
    }
    return file;
}

std::string ReplayFile::Write(const std::string& path) const {
    // Written beside the target and moved over it, so a crash never leaves half a replay under its name.
    const std::string temporary = path + ".part";
    {
        // The stream lives in its own block so that it is closed before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write " + path;
        const std::string bytes = Encode();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes the buffered bytes out now, so that a full disk shows in the stream's state
        // before the rename.
        out.flush();
        if (!out) return "cannot write " + path;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + path;
    }
    return "";
}

std::optional<ReplayFile> ReplayFile::Read(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The replay " + path + " cannot be opened.";
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string why;
    std::optional<ReplayFile> file = Decode(bytes.str(), why);
    if (!file) error = "The replay " + path + " " + why + ".";
    return file;
}

ReplayFile ReplayFile::FromRecording(const ReplayManager& replay, int trackIndex, const std::string& track) {
    ReplayFile file;
    file.trackIndex = trackIndex;
    file.track = track;
    for (const ReplayManager::Racer& record : replay.racers) {
        Racer racer;
        // A racer whose transform is gone still gets an entry, with an empty name, because ApplyTo
        // matches racers by position.
        if (record.racer) racer.name = record.racer->gameObject()->name;
        racer.motorbike = static_cast<bool>(record.motorbikeController);
        racer.frames = record.vehicleState;
        racer.chassis = record.motorbikeChassisState;
        file.racers.push_back(std::move(racer));
    }
    return file;
}

// The text continues "The replay", as ReplayViewer logs it.
std::string ReplayFile::CheckTrack(const std::string& expected) const {
    if (track == expected) return "";
    return "was recorded on " + (track.empty() ? std::string("an unnamed track") : track) + ", not on " + expected;
}

// The count is compared before anything is changed, so a false return leaves the recorder as it
// was. Names play no part in the matching.
bool ReplayFile::ApplyTo(ReplayManager& replay, std::string& error) const {
    if (replay.racers.size() != racers.size()) {
        error = "it holds " + std::to_string(racers.size()) + " racers, the race has " +
                std::to_string(replay.racers.size());
        return false;
    }
    for (size_t k = 0; k < racers.size(); ++k) {
        ReplayManager::Racer& record = replay.racers[k];
        // Another vehicle on that grid slot still follows the recorded line: the frames place its body.
        if (static_cast<bool>(record.motorbikeController) != racers[k].motorbike)
            Log::Warning("Replay: racer " + std::to_string(k + 1) + " was a " +
                         (racers[k].motorbike ? "motorbike" : "car") + " in the recorded race.");
        record.vehicleState = racers[k].frames;
        // A racer without a chassis transform gets an empty list, which also drops chassis frames
        // from the recording being replaced.
        record.motorbikeChassisState =
            record.motorbikeChassis ? racers[k].chassis : std::vector<MotorbikeChassisState>{};
    }
    // Comes after the loop because it counts TotalFrames from the new frames, and ViewReplay does
    // nothing while that is 0.
    replay.StopRecording();
    return true;
}
