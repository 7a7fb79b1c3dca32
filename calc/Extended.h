#pragma once
// The 80-bit extended type: sign, 15-bit exponent with bias 16383, 64-bit significand with an
// explicit integer bit. Every operation rounds its exact result to the nearest value with a 64-bit
// significand, ties to even. The rest of the calculation uses only what this header declares.
//
// Here it is the x87 `long double`; the unit must run at 64-bit precision, round to nearest (see
// NumericEnvironment.h).

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");

// The x87-specific code (control word, hand-tuned kernels) builds only with the native type.
#define CYLMASS_EXTENDED_IS_X87 1

// The fields of an extended value, as the format stores them.
struct ExtendedBits {
    bool negative = false;
    uint16_t exponent = 0;     // biased; 0 for zeros and subnormals
    uint64_t significand = 0;  // bit 63 is the integer bit
};

class Extended {
public:
    Extended() = default;

    // Exact: every integer of magnitude up to 2^64 is an extended value.
    static Extended FromInt(int64_t v) { return Extended(static_cast<long double>(v)); }
    // Exact: every double is an extended value.
    static Extended FromDouble(double v) { return Extended(static_cast<long double>(v)); }
    // The value whose fields these are.
    static Extended FromBits(const ExtendedBits& bits)
    {
        unsigned char raw[sizeof(long double)] = {};
        const uint16_t top = static_cast<uint16_t>((bits.negative ? 0x8000u : 0u) | (bits.exponent & 0x7FFFu));
        std::memcpy(raw, &bits.significand, 8);
        std::memcpy(raw + 8, &top, 2);
        Extended x;
        std::memcpy(&x.v_, raw, sizeof x.v_);
        return x;
    }

    ExtendedBits Bits() const
    {
        unsigned char raw[sizeof(long double)];
        std::memcpy(raw, &v_, sizeof raw);
        ExtendedBits bits;
        uint16_t top;
        std::memcpy(&bits.significand, raw, 8);
        std::memcpy(&top, raw + 8, 2);
        bits.negative = (top & 0x8000u) != 0;
        bits.exponent = static_cast<uint16_t>(top & 0x7FFFu);
        return bits;
    }

    // Rounds to the nearest double, ties to even. Returns false, leaving `out` alone, when the
    // magnitude is too large for a double (at least 2^1024 - 2^970); a value too small becomes a
    // subnormal or a zero of the same sign.
    bool ToDouble(double& out) const
    {
        // Tested on the extended value, so that the running sum stays in the x87 unit: moving it
        // to SSE registers for the test lengthens the loop's critical path.
        constexpr long double kOverflow = 0x1.fffffffffffff8p1023L;  // 2^1024 - 2^970
        if (__builtin_fabsl(v_) >= kOverflow) return false;
        out = static_cast<double>(v_);
        return true;
    }

    bool IsZero() const { return v_ == 0.0L; }
    bool IsNegative() const { return std::signbit(v_); }

    friend Extended operator+(Extended a, Extended b) { return Extended(a.v_ + b.v_); }
    friend Extended operator-(Extended a, Extended b) { return Extended(a.v_ - b.v_); }
    friend Extended operator*(Extended a, Extended b) { return Extended(a.v_ * b.v_); }
    friend Extended operator-(Extended a) { return Extended(-a.v_); }
    friend Extended Sqrt(Extended a) { return Extended(__builtin_sqrtl(a.v_)); }
    friend bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }
    friend bool operator<(Extended a, Extended b) { return a.v_ < b.v_; }

private:
    explicit Extended(long double v) : v_(v) {}
    long double v_ = 0.0L;
};

// The extended value nearest to pi.
inline Extended ExtendedPi() { return Extended::FromBits({false, 0x4000, 0xC90FDAA22168C235ull}); }
