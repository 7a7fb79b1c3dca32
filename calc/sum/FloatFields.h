#pragma once
// The fields of the two formats the wall sum computes in, and the bounds on their roundings that
// the filter's error arguments (FILTER.md beside this file) are built from.
//
// Extended (ExtendedBits.h): sign, 15-bit exponent with bias 16383, 64-bit significand with an
// explicit integer bit. Double: sign, 11-bit exponent with bias 1023, 52-bit fraction below a
// hidden integer bit, which is absent where the exponent field is 0 (zeros and the subnormals, all
// on the grid of 2^-1074). Powers of two built from the fields are exact whatever the type's
// arithmetic and rounding.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "calc/extended/ExtendedBits.h"

// ---- The extended format

inline constexpr int kExtendedBias = 16383;
inline constexpr uint16_t kExtendedSpecialExponent = 0x7FFF;  // infinities and not-a-numbers
inline constexpr uint64_t kExtendedIntegerBit = uint64_t{1} << 63;
// The significand's bits below a double's 53: a double's significand, exactly, where they are clear.
inline constexpr int kExtendedBeyondDouble = 11;
inline constexpr uint64_t kExtendedBeyondDoubleBits = (uint64_t{1} << kExtendedBeyondDouble) - 1;

// The fields of ±2^e, e in the normal range -16382 .. 16383.
constexpr ExtendedBits ExtendedPowerOfTwoBits(int e, bool negative = false)
{
    return {negative, static_cast<uint16_t>(kExtendedBias + e), kExtendedIntegerBit};
}

// ±2^e as the extended type X (anything with FromBits: the software type, the native one, the
// x87 register).
template <class X>
X ExtendedPowerOfTwo(int e, bool negative = false)
{
    return X::FromBits(ExtendedPowerOfTwoBits(e, negative));
}

// ---- The double format

inline constexpr int kDoubleBias = 1023;
inline constexpr int kDoubleFractionWidth = 52;
inline constexpr uint64_t kDoubleHiddenBit = uint64_t{1} << kDoubleFractionWidth;
inline constexpr uint64_t kDoubleFraction = kDoubleHiddenBit - 1;
inline constexpr int kDoubleSpecialExponent = 0x7FF;  // infinities and not-a-numbers
// The exponent field in place: a normal double's bits and these are those of its binade's 2^E.
inline constexpr uint64_t kDoubleExponentBits = static_cast<uint64_t>(kDoubleSpecialExponent) << kDoubleFractionWidth;

struct DoubleFields {
    bool negative = false;
    int exponent = 0;       // biased: 1 .. 2046 normal, 0 zeros and subnormals, 2047 the rest
    uint64_t fraction = 0;  // the 52 bits below the hidden bit
};

constexpr DoubleFields FieldsOf(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    return {(bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7FF), bits & kDoubleFraction};
}

// The double with these fields. The fraction's bits from the hidden bit's up are dropped, so a
// significand with its hidden bit may be passed as it is.
constexpr double FromFields(const DoubleFields& f)
{
    return std::bit_cast<double>((uint64_t{f.negative} << 63) | (static_cast<uint64_t>(f.exponent) << 52) |
                                 (f.fraction & kDoubleFraction));
}

// The significand as an integer, the hidden bit included where there is one: a finite x is
// ±SignificandOf(x) * 2^(max(exponent, 1) - 1075).
constexpr uint64_t SignificandOf(double x)
{
    const DoubleFields f = FieldsOf(x);
    return f.exponent != 0 ? f.fraction | kDoubleHiddenBit : f.fraction;
}

// ±2^e as a double, e in -1074 .. 1023 (subnormal below -1022).
constexpr double DoublePowerOfTwo(int e, bool negative = false)
{
    return e >= -1022 ? FromFields({negative, e + kDoubleBias, 0})
                      : FromFields({negative, 0, uint64_t{1} << (e + 1074)});
}

// For a finite nonzero x, b with 2^(b - 1023) <= |x| < 2^(b - 1022): the exponent field of a
// normal value, continued below 1 for the subnormals (b = -51 .. 0), whose binades all lie on the
// grid of 2^-1074.
constexpr int BinadeExponentOf(double x)
{
    const DoubleFields f = FieldsOf(x);
    return f.exponent != 0 ? f.exponent : 12 - std::countl_zero(f.fraction);
}

// ---- Integers held in doubles

// Added to a value below 2^51 in magnitude, rounds it to an integer (nearest, ties to even, the
// double arithmetic rounding to nearest) and leaves that integer in the fraction's low bits:
// bits(y + kRoundingShift) = bits(kRoundingShift) + round(y).
inline constexpr double kRoundingShift = 0x1.8p52;
inline constexpr uint64_t kRoundingShiftBits = std::bit_cast<uint64_t>(kRoundingShift);

// The last integer below x (strictly), kept inside low .. high; |x| < 2^51 where it matters.
inline int64_t LastBelow(double x, int64_t low, int64_t high)
{
    if (!(x > static_cast<double>(low))) return low;
    if (!(x <= static_cast<double>(high))) return high;
    // Where doubles are evaluated wider (32-bit x86 without SSE math) the shift would keep
    // fraction bits: there the library rounds.
#if FLT_EVAL_METHOD == 0
    const double nearest = (x + kRoundingShift) - kRoundingShift;
#else
    const double nearest = std::nearbyint(x);
#endif
    return std::clamp<int64_t>(static_cast<int64_t>(nearest) - (nearest < x ? 0 : 1), low, high);
}

// ---- Bounds on roundings
//
// Both hold only where the arithmetic rounds to nearest (the x87 control word and the double
// rounding mode the callers check), and only for results in the format's normal range: at the
// bottom of the double range the unit stops shrinking (a subnormal result rounds by up to 2^-1075
// whatever its size), and overflow has no bound. The extended range holds every value the literal
// steps reach from double inputs; the bounds themselves are evaluated in doubles, scaled to
// magnitudes near 1 where a small input could underflow them, with an absolute floor added for
// what underflows anyway (TermBound's 2^-1000 units).

// Half a unit in the last place, h(x) = 2^(floor(log2 x) - 64) with the extended format's 64 bits
// and h53(x) = 2^(floor(log2 x) - 53) with the double's 53, for x > 0 (0 for x = 0).
//
// Why it bounds a rounding's error: a real v rounded to nearest with p bits moves by at most half
// the unit of its own binade, 2^(floor(log2 |v|) - p). For |v| <= x that binade is at most x's, so
// h_p(x) bounds the error of every value up to x in magnitude. The bound asks only for an upper
// bound x of |v|, which is why the callers round their magnitudes up (kUp) before taking it.
inline double HalfUlpExtended(double x) { return x > 0 ? std::ldexp(1.0, std::ilogb(x) - 64) : 0; }
inline double HalfUlpDouble(double x) { return x > 0 ? std::ldexp(1.0, std::ilogb(x) - 53) : 0; }

// Rounded up and down: a computed value times kUp is at least the exact value it stands for,
// times kDown at most, wherever the computation has moved it by at most 30·2^-53 relatively.
//
// Why: write u = 2^-53, the relative error of one rounding to nearest in double (an extended
// rounding, 2^-64, is smaller). Computed from nonnegative values by sums, products, quotients and
// square roots, each result is within a factor (1 ± u) of the operation on its rounded inputs, so
// n roundings on the way leave the value v' within (1 - u)^n >= 1 - n·u and (1 + u)^n of the exact
// v. kUp = 1 + 32u is a double, and the product with it rounds once more:
//   fl(v'·kUp) >= v·(1 - 30u)(1 + 32u)(1 - u) = v·(1 + u - O(u²)) >= v      for n <= 30,
//   fl(v'·kDown) <= v·(1 + 30u + O(u²))(1 - 32u)(1 + u) = v·(1 - u + O(u²)) <= v,
// the O(u²) terms being some thousand u², far below u. The chains the bounds take between two
// roundings up are a handful of operations; the change points' squares move by 13u (FILTER.md §8).
inline constexpr double kUp = 1 + 0x1p-48;
inline constexpr double kDown = 1 - 0x1p-48;
