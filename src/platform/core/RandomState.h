#pragma once

#include <cstdint>

// Everything Random's generator remembers. Save it to replay a sequence exactly.
struct RandomState {
    uint32_t s0 = 0;
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    uint32_t s3 = 0;

    friend constexpr bool operator==(const RandomState&, const RandomState&) = default;
};
