/*
 * Wraps zlib's one-shot calls, which work on a whole buffer in memory. The caller must keep the
 * original size beside the stream, since Inflate needs it both to size its buffer and to check the
 * result.
 */
#include "platform/core/Compression.h"

#include <zlib.h>

std::string Compression::Deflate(std::string_view bytes) {
    // The worst-case size, so the output cannot run out of room; compress2 then overwrites it with
    // the real length.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    // An empty result means failure, as even empty input deflates to a few bytes of header and
    // checksum.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::string> Compression::Inflate(std::string_view stream, size_t expectedSize) {
    std::string out(expectedSize, '\0');
    uLongf size = static_cast<uLongf>(expectedSize);
    // One spare byte tells a stream that inflates to more than expected from one that fits exactly.
    out.push_back('\0');
    size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return std::nullopt;
    // For 10 expected bytes the buffer holds 11, so streams of 9 or 11 bytes inflate without error
    // and are turned away here.
    if (size != expectedSize) return std::nullopt;
    out.resize(size);
    return out;
}

uint32_t Compression::Crc32(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}
