#pragma once
// The fields of an 80-bit extended value as the format stores them: sign, 15-bit exponent with
// bias 16383, 64-bit significand with an explicit integer bit.

#include <cstdint>

struct ExtendedBits {
    bool negative = false;
    uint16_t exponent = 0;     // biased; 0 for zeros and subnormals
    uint64_t significand = 0;  // bit 63 is the integer bit
};

// The extended value nearest to pi.
inline constexpr ExtendedBits kExtendedPiBits{false, 0x4000, 0xC90FDAA22168C235ull};
