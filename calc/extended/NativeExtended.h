#pragma once
// The extended type as the x87 `long double`. The unit must run at 64-bit precision, round to
// nearest (see NumericEnvironment.h). Only for targets whose long double is that format.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/extended/ExtendedBits.h"

static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");

class NativeExtended {
public:
    NativeExtended() = default;

    // Exact: every integer of magnitude up to 2^64 is an extended value.
    static NativeExtended FromInt(int64_t v) { return NativeExtended(static_cast<long double>(v)); }
    // Exact: every double is an extended value.
    static NativeExtended FromDouble(double v) { return NativeExtended(static_cast<long double>(v)); }
    // The x87 value itself, for the code that works on the unit directly.
    static NativeExtended FromValue(long double v) { return NativeExtended(v); }
    long double Value() const { return v_; }

    // The value whose fields these are.
    static NativeExtended FromBits(const ExtendedBits& bits)
    {
        unsigned char raw[sizeof(long double)] = {};
        const uint16_t top = static_cast<uint16_t>((bits.negative ? 0x8000u : 0u) | (bits.exponent & 0x7FFFu));
        std::memcpy(raw, &bits.significand, 8);
        std::memcpy(raw + 8, &top, 2);
        NativeExtended x;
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

    friend NativeExtended operator+(NativeExtended a, NativeExtended b) { return NativeExtended(a.v_ + b.v_); }
    friend NativeExtended operator-(NativeExtended a, NativeExtended b) { return NativeExtended(a.v_ - b.v_); }
    friend NativeExtended operator*(NativeExtended a, NativeExtended b) { return NativeExtended(a.v_ * b.v_); }
    friend NativeExtended operator-(NativeExtended a) { return NativeExtended(-a.v_); }
    friend NativeExtended Sqrt(NativeExtended a) { return NativeExtended(__builtin_sqrtl(a.v_)); }
    // To the nearest 64-bit integer, ties to even (the integer store at rounding to nearest);
    // -2^63, the integer indefinite, for a value outside the range or not a number. Needs the
    // invalid operation masked.
    friend int64_t RoundToInteger(NativeExtended a)
    {
        int64_t m;
        asm("fistpll %0" : "=m"(m) : "t"(a.v_) : "st");
        return m;
    }
    friend bool operator==(NativeExtended a, NativeExtended b) { return a.v_ == b.v_; }
    friend bool operator<(NativeExtended a, NativeExtended b) { return a.v_ < b.v_; }

private:
    explicit NativeExtended(long double v) : v_(v) {}
    long double v_ = 0.0L;
};
