#pragma once
// A pass's exact grid units (ExactGridUnits) from 64-bit integer arithmetic and the double square
// root, without the extended type: the same seven roundings to a 64-bit significand, ties to even,
// on finite nonzero values whose exponents provably stay far inside the extended range, so that
// none of the type's special cases arises. A pass it cannot take (a square root too close to a
// rounding midpoint to tell, b = a + t exactly zero) is left to the extended type's exact steps.
// The derivation is in EXACTPASS.md.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/extended/ExtendedBits.h"
#include "calc/extended/Int128.h"
#include "calc/sum/BinadeBlocks.h"

namespace integer_pass {

constexpr uint64_t kTop = uint64_t{1} << 63;

// A finite nonzero value sig * 2^(exp - 63), bit 63 of sig set.
struct Value {
    uint64_t sig;
    int32_t exp;
    bool negative;
};

// The bits below sig's last place as the rounding sees them: bit 63 weighs half a unit, any lower
// bit only says "a little more". To nearest, ties to even; a carry out of the top makes the next
// power of two.
[[gnu::always_inline]] inline Value Round(uint64_t sig, uint64_t extra, int32_t exp, bool negative)
{
    // Above half, or at half with an odd significand: extra + (2^63 - 1) + (sig & 1) carries out.
    uint64_t ignored;
    sig += static_cast<uint64_t>(__builtin_add_overflow(extra, (kTop - 1) + (sig & 1), &ignored));
    if (sig == 0) [[unlikely]] {
        sig = kTop;
        ++exp;
    }
    return {sig, exp, negative};
}

[[gnu::always_inline]] inline Value Multiply(Value a, Value b)
{
    const UInt128 p = static_cast<UInt128>(a.sig) * b.sig;
    uint64_t hi = static_cast<uint64_t>(p >> 64);
    uint64_t lo = static_cast<uint64_t>(p);
    // In [2^126, 2^128): at most one place to shift.
    int32_t exp = a.exp + b.exp + 1;
    if ((hi >> 63) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exp;
    }
    return Round(hi, lo, exp, a.negative != b.negative);
}

// a + b; an exact zero (equal magnitudes, opposite signs) sets `zero` and gives nothing else.
[[gnu::always_inline]] inline Value Add(Value a, Value b, bool& zero)
{
    if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) std::swap(a, b);
    // b in units of a's last place: whole units in bHi, the fraction in bLo, its lowest bit set
    // when bits fell off beyond it.
    const uint32_t distance = static_cast<uint32_t>(a.exp - b.exp);
    uint64_t bHi = 0;
    uint64_t bLo;
    if (distance == 0) {
        bHi = b.sig;
        bLo = 0;
    } else if (distance < 64) {
        bHi = b.sig >> distance;
        bLo = b.sig << (64 - distance);
    } else if (distance == 64) {
        bLo = b.sig;
    } else if (distance < 128) {
        bLo = (b.sig >> (distance - 64)) | static_cast<uint64_t>((b.sig << (128 - distance)) != 0);
    } else {
        bLo = 1;
    }
    uint64_t hi;
    uint64_t lo;
    int32_t exp = a.exp;
    if (a.negative == b.negative) {
        hi = a.sig + bHi;
        lo = bLo;
        if (hi < a.sig) {
            lo = (hi << 63) | (bLo >> 1) | (bLo & 1);
            hi = (hi >> 1) | kTop;
            ++exp;
        }
    } else {
        lo = 0 - bLo;
        hi = a.sig - bHi - static_cast<uint64_t>(bLo != 0);
        if (hi == 0 && lo == 0) {
            zero = true;
            return a;
        }
        // Cancelled leading bits; more than one only where nothing fell off (distance 0 or 1).
        exp -= NormaliseWords(hi, lo);
    }
    return Round(hi, lo, exp, a.negative);
}

// The x87 integer store at rounding to nearest: ties to even, -2^63 outside the 64-bit range.
[[gnu::always_inline]] inline int64_t ToInteger(Value a)
{
    if (a.exp >= 63) return INT64_MIN;
    if (a.exp < -1) return 0;
    const unsigned drop = static_cast<unsigned>(63 - a.exp);  // 1 .. 64 fraction bits
    const uint64_t whole = drop == 64 ? 0 : a.sig >> drop;
    const uint64_t rest = drop == 64 ? a.sig : a.sig & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    const uint64_t rounded = whole + static_cast<uint64_t>(rest > half - (whole & 1));
    if (rounded > static_cast<uint64_t>(INT64_MAX)) return INT64_MIN;
    return a.negative ? -static_cast<int64_t>(rounded) : static_cast<int64_t>(rounded);
}

// The largest pass number taken (the square root's argument and residual, EXACTPASS.md 1).
constexpr int64_t kMaxPass = int64_t{1} << 52;
// A square root is taken only where its correction lies this far from a half-integer (its own
// error is below 2^-33 of the 64-bit unit).
constexpr double kRootMargin = 0x1p-24;

// sqrt(i) rounded to 64 bits. False where i is outside 1 .. kMaxPass - 1 or the correction is too
// close to a rounding midpoint to tell (sqrt(i) itself never is one).
[[gnu::always_inline]] inline bool SquareRoot(int64_t i, Value& s)
{
    if (i < 1 || i >= kMaxPass) [[unlikely]] return false;
    const double d = std::sqrt(static_cast<double>(i));
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const int e = static_cast<int>(bits >> 52) - 1023;             // 0 .. 25
    const uint64_t d53 = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // i * 2^(104 - 2e) - d53^2, exact in 64 bits (below 2^58 in magnitude): only the low words of
    // both products are needed.
    const int shift = 104 - 2 * e;
    const uint64_t square = shift < 64 ? static_cast<uint64_t>(i) << shift : 0;
    const int64_t residual = static_cast<int64_t>(square - d53 * d53);
    // The correction in units of the 64-bit last place: 2^11 (sqrt(i) 2^(52-e) - d53), and its
    // nearest integer by the double unit's own rounding (|y| is far below 2^51).
    const double y = static_cast<double>(residual) * 0x1p10 / static_cast<double>(d53);
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
    // Evaluated wider than double (32-bit x86 without SSE math) the shift keeps fraction bits.
    const double nearest = std::nearbyint(y);
#else
    const double nearest = (y + kRoundingShift) - kRoundingShift;
#endif
    // y - nearest is exact; a root this close to a midpoint is left (never the case for i < 2^31
    // beyond 2^-34 of a last place: EXACTPASS.md 1).
    if (!(std::fabs(y - nearest) < 0.5 - kRootMargin) || !(std::fabs(nearest) <= 0x1p11)) [[unlikely]] return false;
    const uint64_t sig = (d53 << 11) + static_cast<uint64_t>(static_cast<int64_t>(nearest));
    // Still in d's binade (always for i < 2^52, checked all the same); no wrap for |n| <= 2^11.
    if (sig < kTop) [[unlikely]] return false;
    s = {sig, e, false};
    return true;
}

}  // namespace integer_pass

// A binade's scaled constants (BinadeTerms::scaled) taken apart for the integer pass.
struct IntegerPassConstants {
    integer_pass::Value radius{};
    integer_pass::Value thickness{};
    integer_pass::Value k{};
    // All three finite, nonzero and with exponents within +-kMaxExponent: then no step leaves the
    // extended format's normal range (EXACTPASS.md 2). Else every pass takes the extended type.
    bool usable = false;
};

// Far enough inside the extended range for any product of the pass's steps.
constexpr int32_t kIntegerPassMaxExponent = 4000;

inline IntegerPassConstants MakeIntegerPassConstants(const ExtendedBits& radius, const ExtendedBits& thickness,
                                                     const ExtendedBits& k)
{
    IntegerPassConstants c;
    bool usable = true;
    const auto take = [&](const ExtendedBits& bits) {
        const int32_t exp = static_cast<int32_t>(bits.exponent) - 16383;
        // Normal values only (the integer bit set, not the top exponent); subnormal extended
        // values are far outside the range anyway.
        if (bits.exponent == 0 || bits.exponent == 0x7FFF || (bits.significand & integer_pass::kTop) == 0 ||
            exp > kIntegerPassMaxExponent || exp < -kIntegerPassMaxExponent) {
            usable = false;
        }
        return integer_pass::Value{bits.significand, exp, bits.negative};
    };
    c.radius = take(radius);
    c.thickness = take(thickness);
    c.k = take(k);
    c.usable = usable;
    return c;
}

// The fields of a value of either exact-pass type.
template <class X>
ExtendedBits BitsOf(const X& x)
{
    return x.Bits();
}

template <class X>
IntegerPassConstants IntegerConstantsFor(const WallPassConstants<X>& scaled)
{
    return MakeIntegerPassConstants(BitsOf(scaled.radius), BitsOf(scaled.thickness), BitsOf(scaled.k));
}

// Pass i's m as ExactGridUnits gives it; false where the pass is left to the extended type.
[[gnu::always_inline]] inline bool IntegerGridUnits(const IntegerPassConstants& c, int64_t i, int64_t& m)
{
    using namespace integer_pass;
    Value s;
    if (!SquareRoot(i, s)) return false;
    const Value a = Multiply(s, c.radius);
    bool zero = false;
    const Value b = Add(a, c.thickness, zero);
    if (zero) [[unlikely]] return false;
    const Value outer = Multiply(b, b);
    const Value inner = Multiply(a, a);
    const Value diff = Add(outer, {inner.sig, inner.exp, !inner.negative}, zero);
    if (zero) {
        m = 0;  // k times a zero: a zero, whose integer is 0
        return true;
    }
    m = ToInteger(Multiply(c.k, diff));
    return true;
}

// m of the passes first .. first + count - 1 into m[0 .. count - 1]. Returns how many it left,
// their offsets (ascending) in left[]; their m are not written.
int IntegerGridUnitsRun(const IntegerPassConstants& c, int64_t first, int count, int64_t* m, int* left);
// The same for the passes passes[0 .. count - 1].
int IntegerGridUnitsAt(const IntegerPassConstants& c, const int64_t* passes, int count, int64_t* m, int* left);

// The longest stretch the batch entries above are given at once by their callers.
constexpr int kIntegerPassBatch = 256;
