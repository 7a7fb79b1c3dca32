#pragma once
// The extended type in integer arithmetic, for targets whose long double is not the 80-bit format:
// the same fields and the same results as the x87 unit at 64-bit precision, rounding to nearest,
// bit for bit, subnormals, infinities and not-a-numbers included. Operations on normal numbers run
// inline here; any other operand goes through SoftExtended.cpp.

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "calc/ExtendedBits.h"

namespace soft_extended {

// A binary format that results are rounded into.
struct Format {
    int precision;        // significand bits, the integer bit included
    int32_t minExponent;  // unbiased exponent of the smallest normal value
    int32_t maxExponent;  // unbiased exponent of the largest finite value
    int32_t bias;
};
inline constexpr Format kExtendedFormat{64, -16382, 16383, 16383};
inline constexpr Format kDoubleFormat{53, -1022, 1023, 1023};

struct Packed {
    uint64_t significand;  // with the integer bit at bit precision-1, clear for subnormals and zero
    uint32_t exponent;     // biased; 0 for subnormals and zero
    bool overflow;         // too large for the format; what that becomes is the caller's business
};

// The rounding of every operation. The exact value is (sig + extra / 2^64) * 2^(exp - 63) with bit
// 63 of sig set: bit 63 of extra weighs half a unit in sig's last place, any lower bit only says
// "a little more" (a sticky bit). Rounds to the nearest value of `f`, ties to even, subnormal
// below the normal range.
inline Packed RoundAndPack(int32_t exp, uint64_t sig, uint64_t extra, const Format& f)
{
    constexpr uint64_t kHalf = uint64_t{1} << 63;
    const unsigned precision = static_cast<unsigned>(f.precision);
    unsigned drop = 64 - precision;  // low bits of sig below the format's last place
    if (exp < f.minExponent) {
        // Below the normal range the last place stays that of the smallest normal value.
        const int64_t below = int64_t{f.minExponent} - exp;
        drop += below > 65 ? 65u : static_cast<unsigned>(below);
        exp = f.minExponent;
    }

    uint64_t kept;
    bool up;
    if (drop == 0) {
        kept = sig;
        up = extra > kHalf || (extra == kHalf && (kept & 1) != 0);
    } else if (drop < 64) {
        const uint64_t rest = sig & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        kept = sig >> drop;
        up = rest > half || (rest == half && (extra != 0 || (kept & 1) != 0));
    } else if (drop == 64) {
        kept = 0;
        up = sig > kHalf || (sig == kHalf && extra != 0);
    } else {
        kept = 0;  // less than half the smallest subnormal
        up = false;
    }

    if (up) {
        ++kept;
        // A carry out of the top makes the next power of two.
        const uint64_t carried = precision == 64 ? 0 : uint64_t{1} << precision;
        if (kept == carried) {
            kept = uint64_t{1} << (precision - 1);
            ++exp;
        }
    }
    const bool normal = (kept >> (precision - 1)) != 0;
    return {kept, normal ? static_cast<uint32_t>(exp + f.bias) : 0u, exp > f.maxExponent};
}

}  // namespace soft_extended

class SoftExtended {
public:
    SoftExtended() = default;

    // Exact: every integer of magnitude up to 2^64 is an extended value.
    static SoftExtended FromInt(int64_t v)
    {
        if (v == 0) return SoftExtended(0, 0);
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        const int shift = std::countl_zero(magnitude);
        return SoftExtended(static_cast<uint16_t>((v < 0 ? kSign : 0) | (kBias + 63 - shift)), magnitude << shift);
    }

    // Exact: every double is an extended value.
    static SoftExtended FromDouble(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const uint32_t e = static_cast<uint32_t>(bits >> 52) & 0x7FFu;
        if (e - 1 >= 0x7FEu) return FromUnusualDouble(bits);
        const uint16_t sign = (bits >> 63) != 0 ? kSign : 0;
        return SoftExtended(static_cast<uint16_t>(sign | (e - 1023 + kBias)), kIntegerBit | (bits << 11));
    }

    // The value whose fields these are, stored as they are.
    static SoftExtended FromBits(const ExtendedBits& bits)
    {
        return SoftExtended(static_cast<uint16_t>((bits.negative ? kSign : 0) | (bits.exponent & kExponentMask)),
                            bits.significand);
    }

    ExtendedBits Bits() const
    {
        return {(top_ & kSign) != 0, static_cast<uint16_t>(top_ & kExponentMask), sig_};
    }

    // Rounds to the nearest double, ties to even. Returns false, leaving `out` alone, when the
    // magnitude is too large for a double (at least 2^1024 - 2^970); a value too small becomes a
    // subnormal or a zero of the same sign.
    bool ToDouble(double& out) const
    {
        if (!IsNormal()) return UnusualToDouble(out);
        const soft_extended::Packed p =
            soft_extended::RoundAndPack(Exponent(), sig_, 0, soft_extended::kDoubleFormat);
        if (p.overflow) return false;
        const uint64_t bits = (static_cast<uint64_t>(top_ & kSign) << 48) | (uint64_t{p.exponent} << 52) |
                              (p.significand & ((uint64_t{1} << 52) - 1));
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    bool IsZero() const { return (top_ & kExponentMask) == 0 && sig_ == 0; }
    bool IsNegative() const { return (top_ & kSign) != 0; }

    friend SoftExtended operator+(SoftExtended a, SoftExtended b)
    {
        if (!a.IsNormal() || !b.IsNormal()) return UnusualAdd(a, b, false);
        return Add(a.IsNegative(), a.Exponent(), a.sig_, b.IsNegative(), b.Exponent(), b.sig_);
    }
    friend SoftExtended operator-(SoftExtended a, SoftExtended b)
    {
        if (!a.IsNormal() || !b.IsNormal()) return UnusualAdd(a, b, true);
        return Add(a.IsNegative(), a.Exponent(), a.sig_, !b.IsNegative(), b.Exponent(), b.sig_);
    }
    friend SoftExtended operator*(SoftExtended a, SoftExtended b)
    {
        if (!a.IsNormal() || !b.IsNormal()) return UnusualMultiply(a, b);
        return Multiply(a.IsNegative() != b.IsNegative(), a.Exponent(), a.sig_, b.Exponent(), b.sig_);
    }
    // Changes the sign only, of every value (as the unit's sign change does).
    friend SoftExtended operator-(SoftExtended a) { return SoftExtended(a.top_ ^ kSign, a.sig_); }
    friend SoftExtended Sqrt(SoftExtended a)
    {
        if (!a.IsNormal() || a.IsNegative()) return UnusualSqrt(a);
        return SquareRoot(a.Exponent(), a.sig_);
    }
    // Ordered comparisons: false when either side is not a number; +0 equals -0.
    friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Equal; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Less; }

private:
    static constexpr uint16_t kSign = 0x8000;
    static constexpr uint16_t kExponentMask = 0x7FFF;
    static constexpr int32_t kBias = 16383;
    static constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

    SoftExtended(uint16_t top, uint64_t sig) : sig_(sig), top_(top) {}

    // A normal number: exponent neither 0 nor all ones, integer bit set.
    bool IsNormal() const
    {
        return static_cast<uint32_t>(top_ & kExponentMask) - 1 < 0x7FFEu && (sig_ & kIntegerBit) != 0;
    }
    int32_t Exponent() const { return static_cast<int32_t>(top_ & kExponentMask) - kBias; }

    // The value (sig + extra / 2^64) * 2^(exp - 63), bit 63 of sig set, rounded to extended.
    static SoftExtended RoundToExtended(bool negative, int32_t exp, uint64_t sig, uint64_t extra)
    {
        const soft_extended::Packed p = soft_extended::RoundAndPack(exp, sig, extra, soft_extended::kExtendedFormat);
        const uint16_t sign = negative ? kSign : 0;
        if (p.overflow) return SoftExtended(sign | kExponentMask, kIntegerBit);  // infinity
        return SoftExtended(static_cast<uint16_t>(sign | p.exponent), p.significand);
    }

    // The cores take finite nonzero operands as sign, unbiased exponent and a significand with
    // bit 63 set (subnormals normalised, their exponent below the normal range).
    static SoftExtended Add(bool negA, int32_t expA, uint64_t sigA, bool negB, int32_t expB, uint64_t sigB)
    {
        if (expA < expB || (expA == expB && sigA < sigB)) {
            std::swap(negA, negB);
            std::swap(expA, expB);
            std::swap(sigA, sigB);
        }
        // One bit of headroom above the larger operand for the carry of a sum.
        const unsigned __int128 big = static_cast<unsigned __int128>(sigA) << 63;
        unsigned __int128 small = static_cast<unsigned __int128>(sigB) << 63;
        const uint32_t distance = static_cast<uint32_t>(expA - expB);
        if (distance >= 128) {
            small = 1;  // only a sticky bit is left
        } else if (distance != 0) {
            const bool lost = (small & ((static_cast<unsigned __int128>(1) << distance) - 1)) != 0;
            small = (small >> distance) | static_cast<unsigned>(lost);
        }
        unsigned __int128 r = negA == negB ? big + small : big - small;
        if (r == 0) return SoftExtended(0, 0);  // exact cancellation gives +0
        const uint64_t hi = static_cast<uint64_t>(r >> 64);
        const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(r));
        r <<= shift;
        return RoundToExtended(negA, expA + 1 - shift, static_cast<uint64_t>(r >> 64), static_cast<uint64_t>(r));
    }

    static SoftExtended Multiply(bool negative, int32_t expA, uint64_t sigA, int32_t expB, uint64_t sigB)
    {
        unsigned __int128 p = static_cast<unsigned __int128>(sigA) * sigB;
        int32_t exp = expA + expB + 1;
        if ((p >> 127) == 0) {
            p <<= 1;
            --exp;
        }
        return RoundToExtended(negative, exp, static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p));
    }

    // The square root of a positive finite value.
    static SoftExtended SquareRoot(int32_t exp, uint64_t sig);

    static SoftExtended FromUnusualDouble(uint64_t bits);
    bool UnusualToDouble(double& out) const;
    static SoftExtended UnusualAdd(SoftExtended a, SoftExtended b, bool subtract);
    static SoftExtended UnusualMultiply(SoftExtended a, SoftExtended b);
    static SoftExtended UnusualSqrt(SoftExtended a);
    enum class Order { Less, Equal, Greater, Unordered };
    static Order Compare(SoftExtended a, SoftExtended b);

    uint64_t sig_ = 0;
    uint16_t top_ = 0;  // sign bit and biased exponent, as the format stores them
};
