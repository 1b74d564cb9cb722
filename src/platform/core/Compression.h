#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// zlib streams for data files: bytes in, bytes out.
class Compression {
public:
    static std::string Deflate(std::string_view bytes);
    // None when the stream is damaged or does not inflate to exactly `expectedSize` bytes.
    static std::optional<std::string> Inflate(std::string_view stream, size_t expectedSize);
    static uint32_t Crc32(std::string_view bytes);
};
