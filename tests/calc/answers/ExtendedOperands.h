#pragma once
// Operands for comparing extended types bit for bit: drawn over the whole format with a seed, and
// weighted towards the places where rounding goes wrong. The differential test against the x87
// unit and the x87 answers file draw from these same sources.

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "calc/extended/ExtendedBits.h"
#include "calc/extended/Int128.h"

namespace extended_operands {

inline constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
inline constexpr uint16_t kDoubleTopExponent = 16383 + 1023;  // of the largest doubles
// The seed every set of operands starts from.
inline constexpr uint64_t kSeed = 20261222;

class OperandSource {
public:
    explicit OperandSource(uint64_t seed = kSeed) : random_(seed) {}

    uint64_t Bits64() { return random_(); }
    uint64_t Below(uint64_t n) { return random_() % n; }

    // A significand whose low bits are cut off, so that sums and products come out exact or
    // exactly halfway more often than random bits would.
    uint64_t Significand()
    {
        uint64_t sig = random_() | kIntegerBit;
        switch (Below(6)) {
        case 0: return sig & ~((uint64_t{1} << Below(64)) - 1);  // few significant bits
        case 1: return ~uint64_t{0} << Below(12);                // runs of ones: carries
        case 2: return kIntegerBit | (uint64_t{1} << Below(63)); // a power of two and a bit
        default: return sig;
        }
    }

    ExtendedBits Normal(uint16_t low, uint16_t high)
    {
        return {Below(2) == 0, static_cast<uint16_t>(low + Below(uint64_t{high} - low + 1)), Significand()};
    }

    ExtendedBits Subnormal()
    {
        return {Below(2) == 0, 0, (Significand() >> 1) >> Below(64)};
    }

    // Not numbers, infinities, and the encodings the unit refuses or treats specially.
    ExtendedBits Special()
    {
        const bool negative = Below(2) == 0;
        switch (Below(7)) {
        case 0: return {negative, 0x7FFF, kIntegerBit};                                   // infinity
        case 1: return {negative, 0x7FFF, kIntegerBit | (uint64_t{1} << 62) | (Bits64() >> 2)};  // quiet NaN
        case 2: return {negative, 0x7FFF, kIntegerBit | ((Bits64() >> 2) | 1)};            // signalling NaN
        case 3: return {negative, 0, kIntegerBit | Bits64()};                              // pseudo-subnormal
        case 4: return {negative, static_cast<uint16_t>(1 + Below(0x7FFE)), Bits64() >> 1};  // unnormal
        case 5: return {negative, 0x7FFF, Bits64() >> 1};                                  // pseudo-NaN/infinity
        default: return {negative, 0, 0};                                                  // zero
        }
    }

    // Any operand: mostly normal numbers anywhere, many near the double range, some subnormal,
    // a few special.
    ExtendedBits Any()
    {
        const uint64_t pick = Below(100);
        if (pick < 40) return Normal(1, 0x7FFE);
        if (pick < 70) return Normal(16383 - 1100, kDoubleTopExponent + 1);
        if (pick < 80) return Normal(1, 80);  // results fall into the subnormals
        if (pick < 90) return Subnormal();
        if (pick < 96) return Normal(0x7FFE - 70, 0x7FFE);  // results overflow
        return Special();
    }

    // A second operand near the first in size, so that sums cancel, round at every distance and
    // carry; or anything at all.
    ExtendedBits Partner(const ExtendedBits& a)
    {
        switch (Below(6)) {
        case 0: return Any();
        case 4:
        case 5: {
            // A product at the bottom of the subnormals, at the top of the format or anywhere;
            // half the time with a significand that puts the product next to a power of two,
            // where rounding carries or hangs on the sticky bits alone.
            const uint64_t where = Below(3);
            const int64_t target = where == 0   ? static_cast<int64_t>(Below(70)) - 67
                                   : where == 1 ? 0x7FFE + static_cast<int64_t>(Below(3)) - 1
                                                : static_cast<int64_t>(Below(0x7FFE)) + 1;
            const int64_t exp = target + 16383 - int64_t{a.exponent};
            if (exp < 1 || exp > 0x7FFE || (a.significand & kIntegerBit) == 0) return Any();
            uint64_t sig = Significand();
            if (Below(2) == 0) {
                const UInt128 q = (static_cast<UInt128>(1) << 127) / a.significand;
                sig = (q >> 64) != 0 ? ~uint64_t{0} : static_cast<uint64_t>(q);
                sig = sig + Below(3) - 1;
                if ((sig & kIntegerBit) == 0) sig = kIntegerBit;
            }
            return {Below(2) == 0, static_cast<uint16_t>(exp), sig};
        }
        case 1: {
            ExtendedBits b = a;
            b.negative = Below(2) == 0;
            b.significand ^= Bits64() >> Below(64);
            b.significand |= a.exponent != 0 ? kIntegerBit : 0;
            return b;
        }
        default: {
            const int64_t exp = int64_t{a.exponent} + static_cast<int64_t>(Below(141)) - 70;
            if (exp < 1 || exp > 0x7FFE) return Any();
            return {Below(2) == 0, static_cast<uint16_t>(exp), Significand()};
        }
        }
    }

    // For comparisons: equal values in other encodings and of the other sign of zero must compare
    // alike, so sometimes the same operand.
    ExtendedBits ComparisonPartner(const ExtendedBits& a) { return Below(8) == 0 ? a : Partner(a); }

    // For the rounding to double: halfway and next to halfway between two doubles, normal or
    // subnormal, the edge of overflow, or anything.
    ExtendedBits ToDoubleOperand()
    {
        ExtendedBits a = Any();
        switch (Below(4)) {
        case 0:
            a = Normal(16383 - 1077, kDoubleTopExponent);
            a.significand = (a.significand & ~((uint64_t{1} << 11) - 1)) | (uint64_t{1} << 10);
            if (Below(2) == 0) a.significand += Below(3) - 1;
            if (a.exponent < 16383 - 1022) {
                const unsigned drop = 11 + (16383 - 1022 - a.exponent);
                if (drop < 64) a.significand = (a.significand & ~((uint64_t{1} << drop) - 1)) | (uint64_t{1} << (drop - 1));
                else if (drop == 64) a.significand = kIntegerBit;  // half the smallest subnormal
            }
            break;
        case 1:
            // 2^1024 - 2^970 and its neighbours.
            a = {Below(2) == 0, kDoubleTopExponent, 0xFFFFFFFFFFFFFC00ull + Below(5) - 2};
            if (Below(2) == 0) a.significand = ~uint64_t{0} << Below(12);
            break;
        default:
            break;
        }
        return a;
    }

    // The bits of a double: any, subnormal, infinity or NaN, zero.
    uint64_t DoubleBits()
    {
        uint64_t bits = Bits64();
        if (Below(4) == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormal
        if (Below(8) == 0) bits |= 0x7FF0000000000000ull;  // infinity or NaN
        if (Below(16) == 0) bits &= 0xFFF0000000000000ull; // zero or infinity
        return bits;
    }

    // The n-th integer of a set: the extremes first, then any size of either sign.
    int64_t Integer(int n)
    {
        int64_t v = static_cast<int64_t>(Bits64() >> Below(64));
        if (Below(2) == 0) v = -v;
        if (n < 3) v = n == 0 ? INT64_MIN : n == 1 ? INT64_MAX : 0;
        return v;
    }

    // For the square root over the format: mostly positive, and squares of 32-bit numbers and their
    // neighbours, whose roots lie just off a representable value.
    ExtendedBits SqrtOperand()
    {
        ExtendedBits a = Any();
        if (Below(4) != 0) a.negative = false;
        if (Below(4) == 0) {
            const uint64_t root = (Bits64() >> 32) | (uint64_t{1} << 31);
            a.significand = root * root + Below(3) - 1;
            a.significand <<= std::countl_zero(a.significand);
        }
        return a;
    }

    // For the integer store at rounding to nearest: values around every integer size up to the edge
    // of the 64-bit range and past it, exact halves (ties to even), and the special values.
    ExtendedBits RoundToIntegerOperand()
    {
        ExtendedBits a;
        switch (Below(4)) {
        case 0: {
            // An exact half or a neighbour of one, below 2^63.
            a = Normal(16383 - 1, 16383 + 62);
            const unsigned fraction = 62 - (a.exponent - 16383);  // bits below the half's place
            a.significand = (a.significand & ~((uint64_t{2} << fraction) - 1)) | (uint64_t{1} << fraction);
            a.significand += Below(3) - 1;
            a.significand |= kIntegerBit;
            break;
        }
        case 1:
            // Next to 2^63 on either side, and to -2^63.
            a = {Below(2) == 0, static_cast<uint16_t>(16383 + 62 + Below(2)),
                 Below(2) == 0 ? ~uint64_t{0} - Below(4) : kIntegerBit + Below(4)};
            break;
        case 2:
            a = Normal(16383 - 70, 16383 + 70);
            break;
        default:
            a = Any();
            break;
        }
        return a;
    }

    // Significands at both ends of the range, with odd and even exponents: the estimate of the root
    // runs over the top or under the bottom there. For k = 0 .. count - 1, eight operands each; the
    // first half of the k step one unit at a time, the second half spread over 2^20 units and more.
    std::vector<ExtendedBits> SqrtEndOperands(uint64_t count)
    {
        std::vector<ExtendedBits> operands;
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t half = count / 2;
            const uint64_t spread = k < half ? k : (k - half) << 20 | Below(uint64_t{1} << 20);
            for (const uint64_t sig : {~uint64_t{0} - spread, kIntegerBit + spread}) {
                for (const uint16_t exponent : {uint16_t{16383}, uint16_t{16384}, uint16_t{1}, uint16_t{0x7FFE}}) {
                    operands.push_back({false, exponent, sig});
                }
            }
        }
        return operands;
    }

private:
    std::mt19937_64 random_;
};

}  // namespace extended_operands
