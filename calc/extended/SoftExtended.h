#pragma once
// The extended type in integer arithmetic, for targets whose long double is not the 80-bit format:
// the same fields and the same results as the x87 unit at 64-bit precision, rounding to nearest,
// bit for bit, subnormals, infinities and not-a-numbers included. Operations on finite nonzero
// numbers run inline here; zeros, the special values and the rare square roots whose estimate is
// too close to call go through SoftExtended.cpp.

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "calc/extended/ExtendedBits.h"
#include "calc/extended/Int128.h"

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
[[gnu::always_inline]] inline Packed RoundAndPack(int32_t exp, uint64_t sig, uint64_t extra, const Format& f)
{
    constexpr uint64_t kHalf = uint64_t{1} << 63;
    const unsigned precision = static_cast<unsigned>(f.precision);
    unsigned drop = 64 - precision;  // low bits of sig below the format's last place

    // Written without branches on the data: which way a rounding goes is unpredictable.
    // First the usual case, a normal result that does not carry.
    if (static_cast<uint32_t>(exp - f.minExponent) <= static_cast<uint32_t>(f.maxExponent - f.minExponent)) {
        uint64_t kept = sig >> drop;
        if (drop == 0) {
            // Above half, or at half with an odd significand: extra + (kHalf - 1) + (kept & 1)
            // carries out of 64 bits just then.
            uint64_t ignored;
            kept += static_cast<uint64_t>(__builtin_add_overflow(extra, (kHalf - 1) + (kept & 1), &ignored));
        } else {
            const uint64_t rest = sig & ((uint64_t{1} << drop) - 1);
            kept += rest > (uint64_t{1} << (drop - 1)) - ((kept & 1) | static_cast<uint64_t>(extra != 0));
        }
        if ((kept >> (precision - 1)) == 1) return {kept, static_cast<uint32_t>(exp + f.bias), false};
    }

    if (exp < f.minExponent) {
        // Below the normal range the last place stays that of the smallest normal value.
        const int64_t below = int64_t{f.minExponent} - exp;
        drop += below > 65 ? 65u : static_cast<unsigned>(below);
        exp = f.minExponent;
    }

    uint64_t kept;
    uint64_t up;
    if (drop == 0) {
        kept = sig;
        up = extra > kHalf - (kept & 1);  // above half, or at half with an odd significand
    } else if (drop < 64) {
        const uint64_t rest = sig & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        kept = sig >> drop;
        up = rest > half - ((kept & 1) | static_cast<uint64_t>(extra != 0));
    } else if (drop == 64) {
        kept = 0;
        up = sig > kHalf - static_cast<uint64_t>(extra != 0);
    } else {
        kept = 0;  // less than half the smallest subnormal
        up = 0;
    }

    kept += up;
    // A carry out of the top makes the next power of two.
    const bool carried = precision == 64 ? (up != 0 && kept == 0) : (kept >> precision) != 0;
    if (carried) {
        kept = uint64_t{1} << (precision - 1);
        ++exp;
    }
    const bool normal = (kept >> (precision - 1)) != 0;
    return {kept, normal ? static_cast<uint32_t>(exp + f.bias) : 0u, exp > f.maxExponent};
}

constexpr uint64_t IntegerSqrt(UInt128 v)
{
    uint64_t root = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const uint64_t trial = root | (uint64_t{1} << bit);
        if (static_cast<UInt128>(trial) * trial <= v) root = trial;
    }
    return root;
}

// 2^30 / sqrt(u) at u = i / 128 for i = 32 ... 128: the ends of the chords through which the
// square root starts.
constexpr std::array<uint32_t, 97> MakeReciprocalSqrtTable()
{
    std::array<uint32_t, 97> table{};
    for (unsigned i = 32; i <= 128; ++i) {
        table[i - 32] = static_cast<uint32_t>(IntegerSqrt((static_cast<UInt128>(1) << 67) / i));
    }
    return table;
}
inline constexpr std::array<uint32_t, 97> kReciprocalSqrtTable = MakeReciprocalSqrtTable();

}  // namespace soft_extended

// Held unpacked, so that the operations on finite nonzero values (normal or subnormal) need not
// take the stored fields apart: a significand with bit 63 set, the unbiased exponent and the sign.
// Zeros, infinities, not-a-numbers and the encodings the unit treats specially keep their fields
// as stored and go through SoftExtended.cpp.
class SoftExtended {
public:
    SoftExtended() = default;

    // Exact: every integer of magnitude up to 2^64 is an extended value.
    static SoftExtended FromInt(int64_t v)
    {
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        uint64_t sig = 0;
        uint64_t head = Head(0, false, kZero);
        if (v != 0) {
            const int shift = std::countl_zero(magnitude);
            sig = magnitude << shift;
            head = Head(63 - shift, v < 0, kFinite);
        }
        return SoftExtended(sig, head);
    }

    // Exact: every double is an extended value.
    static SoftExtended FromDouble(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const uint32_t e = static_cast<uint32_t>(bits >> 52) & 0x7FFu;
        uint64_t sig = kIntegerBit | (bits << 11);
        uint64_t head = Head(static_cast<int32_t>(e) - 1023, (bits >> 63) != 0, kFinite);
        if (e - 1 >= 0x7FEu) Take(FromUnusualDouble(bits), sig, head);
        return SoftExtended(sig, head);
    }

    // The value whose fields these are; Bits() gives the same fields back.
    static SoftExtended FromBits(const ExtendedBits& bits);
    ExtendedBits Bits() const;

    // Rounds to the nearest double, ties to even. Returns false, leaving `out` alone, when the
    // magnitude is too large for a double (at least 2^1024 - 2^970); a value too small becomes a
    // subnormal or a zero of the same sign.
    bool ToDouble(double& out) const
    {
        if (Kind() != kFinite) return UnusualToDouble(out);
        const soft_extended::Packed p = soft_extended::RoundAndPack(Exp(), sig_, 0, soft_extended::kDoubleFormat);
        if (p.overflow) return false;
        const uint64_t bits = (static_cast<uint64_t>(Negative()) << 63) | (uint64_t{p.exponent} << 52) |
                              (p.significand & ((uint64_t{1} << 52) - 1));
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    bool IsZero() const { return Kind() == kZero; }
    bool IsNegative() const { return Negative(); }

    [[gnu::always_inline]] friend SoftExtended operator+(SoftExtended a, SoftExtended b)
    {
        uint64_t sig, head;
        if (Kinds(a, b) != kFinite) Take(UnusualAdd(a, b, false), sig, head);
        else Take(Add(a.Negative(), a.Exp(), a.sig_, b.Negative(), b.Exp(), b.sig_), sig, head);
        return SoftExtended(sig, head);
    }
    [[gnu::always_inline]] friend SoftExtended operator-(SoftExtended a, SoftExtended b)
    {
        uint64_t sig, head;
        if (Kinds(a, b) != kFinite) Take(UnusualAdd(a, b, true), sig, head);
        else Take(Add(a.Negative(), a.Exp(), a.sig_, !b.Negative(), b.Exp(), b.sig_), sig, head);
        return SoftExtended(sig, head);
    }
    [[gnu::always_inline]] friend SoftExtended operator*(SoftExtended a, SoftExtended b)
    {
        uint64_t sig, head;
        if (Kinds(a, b) != kFinite) Take(UnusualMultiply(a, b), sig, head);
        else Take(Multiply(((a.head_ ^ b.head_) & kSignBit) != 0, a.Exp(), a.sig_, b.Exp(), b.sig_), sig, head);
        return SoftExtended(sig, head);
    }
    // Changes the sign only, of every value (as the unit's sign change does).
    friend SoftExtended operator-(SoftExtended a)
    {
        a.head_ ^= kSignBit;
        return a;
    }
    [[gnu::always_inline]] friend SoftExtended Sqrt(SoftExtended a)
    {
        uint64_t sig, head;
        if ((a.head_ >> kSignShift) != 0) Take(UnusualSqrt(a), sig, head);  // not finite, or negative
        else Take(SquareRoot(a.Exp(), a.sig_), sig, head);
        return SoftExtended(sig, head);
    }
    // To the nearest 64-bit integer, ties to even, as the unit's integer store rounds at rounding
    // to nearest: -2^63, the integer indefinite, for a value outside the range or not a number.
    [[gnu::always_inline]] friend int64_t RoundToInteger(SoftExtended a)
    {
        if (a.Kind() != kFinite) return UnusualToInteger(a);
        const int32_t exp = a.Exp();
        // From 2^63 on only -2^63 itself fits, and it is the indefinite's pattern too.
        if (exp >= 63) return INT64_MIN;
        if (exp < -1) return 0;  // below one half
        const unsigned drop = static_cast<unsigned>(63 - exp);  // 1 .. 64 fraction bits
        const uint64_t whole = drop == 64 ? 0 : a.sig_ >> drop;
        const uint64_t rest = drop == 64 ? a.sig_ : a.sig_ & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        // Above half, or at half with an odd integer part.
        const uint64_t rounded = whole + static_cast<uint64_t>(rest > half - (whole & 1));
        if (rounded > static_cast<uint64_t>(INT64_MAX)) return INT64_MIN;  // 2^63 - 1/2 and above
        return a.Negative() ? -static_cast<int64_t>(rounded) : static_cast<int64_t>(rounded);
    }
    // Ordered comparisons: false when either side is not a number; +0 equals -0.
    friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Equal; }
    friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b) == Order::Less; }

private:
    static constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
    static constexpr int32_t kBias = 16383;
    // What the fields hold.
    static constexpr uint8_t kFinite = 0;  // a nonzero number, unpacked
    static constexpr uint8_t kZero = 1;    // a zero of the sign
    static constexpr uint8_t kStored = 2;  // anything else: the stored exponent field and significand
    static constexpr unsigned kSignShift = 32;
    static constexpr unsigned kKindShift = 33;
    static constexpr uint64_t kSignBit = uint64_t{1} << kSignShift;

    SoftExtended(uint64_t sig, int32_t exp, bool negative, uint8_t kind)
        : sig_(sig), head_(Head(exp, negative, kind))
    {
    }
    SoftExtended(uint64_t sig, uint64_t head) : sig_(sig), head_(head) {}
    static uint64_t Head(int32_t exp, bool negative, uint8_t kind)
    {
        return static_cast<uint32_t>(exp) | (static_cast<uint64_t>(negative) << kSignShift) |
               (static_cast<uint64_t>(kind) << kKindShift);
    }
    // Where a fast path meets a call, the two words are merged one by one: merging whole values
    // sends them through memory.
    [[gnu::always_inline]] static void Take(SoftExtended v, uint64_t& sig, uint64_t& head)
    {
        sig = v.sig_;
        head = v.head_;
    }
    // What the functions out of line return: both words in one register pair (on 64-bit targets).
    // A returned struct is stored and loaded again before its fields can be used.
    using Words = UInt128;
    Words ToWords() const { return (static_cast<Words>(head_) << 64) | sig_; }
    [[gnu::always_inline]] static void Take(Words v, uint64_t& sig, uint64_t& head)
    {
        sig = static_cast<uint64_t>(v);
        head = static_cast<uint64_t>(v >> 64);
    }
    int32_t Exp() const { return static_cast<int32_t>(static_cast<uint32_t>(head_)); }
    bool Negative() const { return ((head_ >> kSignShift) & 1) != 0; }
    uint8_t Kind() const { return static_cast<uint8_t>(head_ >> kKindShift); }
    // kFinite for both only when both are finite nonzero numbers.
    static unsigned Kinds(SoftExtended a, SoftExtended b) { return static_cast<unsigned>((a.head_ | b.head_) >> kKindShift); }

    // The value (sig + extra / 2^64) * 2^(exp - 63), bit 63 of sig set, rounded to extended.
    [[gnu::always_inline]] static SoftExtended RoundToExtended(bool negative, int32_t exp, uint64_t sig, uint64_t extra)
    {
        const soft_extended::Packed p = soft_extended::RoundAndPack(exp, sig, extra, soft_extended::kExtendedFormat);
        uint64_t resultSig = p.significand;
        uint64_t head = Head(static_cast<int32_t>(p.exponent) - kBias, negative, kFinite);
        if (p.exponent == 0 || p.overflow) Take(Unpack(negative, p.significand, p.exponent, p.overflow), resultSig, head);
        return SoftExtended(resultSig, head);
    }
    // A rounded result that is subnormal, zero or too large.
    static Words Unpack(bool negative, uint64_t significand, uint32_t exponent, bool overflow);

    // The cores take finite nonzero operands as sign, unbiased exponent and a significand with
    // bit 63 set (subnormals normalised, their exponent below the normal range).
    [[gnu::always_inline]] static SoftExtended Add(bool negA, int32_t expA, uint64_t sigA, bool negB, int32_t expB, uint64_t sigB)
    {
        if (expA < expB || (expA == expB && sigA < sigB)) {
            std::swap(negA, negB);
            std::swap(expA, expB);
            std::swap(sigA, sigB);
        }
        // The smaller operand in units of the larger one's last place: whole units in bHi, the
        // fraction in bLo, whose lowest bit is set when bits fall off beyond it (sticky).
        const uint32_t distance = static_cast<uint32_t>(expA - expB);
        uint64_t bHi = 0;
        uint64_t bLo;
        if (distance == 0) {
            bHi = sigB;
            bLo = 0;
        } else if (distance < 64) {
            bHi = sigB >> distance;
            bLo = sigB << (64 - distance);
        } else if (distance == 64) {
            bLo = sigB;
        } else if (distance < 128) {
            bLo = (sigB >> (distance - 64)) | static_cast<uint64_t>((sigB << (128 - distance)) != 0);
        } else {
            bLo = 1;
        }

        // One rounding for both signs, so that the two paths meet before it.
        uint64_t hi;
        uint64_t lo;
        int32_t exp = expA;
        if (negA == negB) {
            hi = sigA + bHi;
            lo = bLo;
            if (hi < sigA) {
                // Carried out of the top: one place to the right.
                lo = (hi << 63) | (bLo >> 1) | (bLo & 1);
                hi = (hi >> 1) | kIntegerBit;
                ++exp;
            }
        } else {
            lo = 0 - bLo;
            hi = sigA - bHi - static_cast<uint64_t>(bLo != 0);
            if (hi == 0 && lo == 0) {
                negA = false;  // exact cancellation gives +0, which the rounding passes on as a zero
            } else {
                // Leading bits cancelled: normalise. Only with a distance of 0 or 1, where nothing
                // fell off, can more than one place be lost.
                exp -= NormaliseWords(hi, lo);
            }
        }
        return RoundToExtended(negA, exp, hi, lo);
    }

    [[gnu::always_inline]] static SoftExtended Multiply(bool negative, int32_t expA, uint64_t sigA, int32_t expB, uint64_t sigB)
    {
        const UInt128 p = static_cast<UInt128>(sigA) * sigB;
        uint64_t hi = static_cast<uint64_t>(p >> 64);
        uint64_t lo = static_cast<uint64_t>(p);
        // The product of two significands in [1, 2) lies in [1, 4): at most one place to shift.
        // A branch rather than a masked shift: the leading bits of the loop's products move slowly
        // from one pass to the next, so it is predicted, and the shift leaves the chain of
        // dependent steps, where the masked shift added to every product's latency.
        int32_t exp = expA + expB + 1;
        if ((hi >> 63) == 0) {
            hi = (hi << 1) | (lo >> 63);
            lo <<= 1;
            --exp;
        }
        return RoundToExtended(negative, exp, hi, lo);
    }

    // The square root of a positive finite value.
    [[gnu::always_inline]] static SoftExtended SquareRoot(int32_t exp, uint64_t sig)
    {
        using soft_extended::kReciprocalSqrtTable;
        // An even power of two outside m in [2^126, 2^128), so that m's root has 64 bits.
        // m is sig * 2^64 for an odd exponent, sig * 2^63 for an even one.
        const unsigned even = ~static_cast<unsigned>(exp) & 1u;
        const int32_t resultExp = exp >> 1;  // floor(exp / 2)
        const uint64_t x = sig >> even;      // m's top word: u = x / 2^64 in [1/4, 1)
        const UInt128 m = (static_cast<UInt128>(x) << 64) | ((sig << 63) & (0 - uint64_t{even}));
        const uint64_t u32 = x >> 32;

        // y = 1/sqrt(u) to about 13 bits on the chord of the table (30 fraction bits).
        const unsigned i = static_cast<unsigned>(x >> 57) - 32;
        const uint64_t f = (x >> 25) & 0xFFFFFFFFu;
        const uint64_t y = kReciprocalSqrtTable[i] - (((kReciprocalSqrtTable[i] - kReciprocalSqrtTable[i + 1]) * f) >> 32);

        // One Goldschmidt step from g = u y, h = y / 2 (32 and 31 fraction bits): with c = 1/2 - g h,
        // g (1 + c) is sqrt(u) and h (1 + c) is 1 / (2 sqrt(u)), both to about 26 bits.
        const uint64_t g0 = (u32 * y) >> 30;
        const int64_t c = static_cast<int64_t>((uint64_t{1} << 62) - g0 * y) >> 22;  // 41 fraction bits
        const uint64_t s32 = g0 + static_cast<uint64_t>((static_cast<int64_t>(g0) * c) >> 41);
        int64_t h = static_cast<int64_t>(y + static_cast<uint64_t>((static_cast<int64_t>(y) * c) >> 41));
        asm("" : "+r"(h));  // a plain signed 64 x 64 product with it below

        // Newton steps s' = s + (m - s^2) h / s-scale: on the top 64 bits, to within about 2^13
        // units, then on all of m, to within 2^-12 units, kept with 16 fraction bits. Nothing is
        // clamped on the way: should s32 reach 2^32 at the top of the range, the words wrap, the
        // estimate lands far off and the exact fallback takes over. Within the bound on e2 the
        // estimate was within 2^13 units, however it was reached.
        const int64_t e1 = static_cast<int64_t>(x - s32 * s32);
        const uint64_t root1 = (s32 << 32) + static_cast<uint64_t>(static_cast<int64_t>((static_cast<Int128>(e1) * h) >> 31));
        const Int128 e2 = static_cast<Int128>(m - static_cast<UInt128>(root1) * root1) >> 16;
        constexpr Int128 kBound = static_cast<Int128>(1) << 60;
        const bool near = e2 <= kBound && e2 >= -kBound;
        // Only used within the bound, where e2 fits 64 bits.
        int64_t nearE2 = static_cast<int64_t>(e2);
        asm("" : "+r"(nearE2));  // keeps the product below to 64 x 64 bits rather than all of e2
        const Int128 correction = (static_cast<Int128>(nearE2) * h) >> 63;  // 16 fraction bits
        uint64_t root = root1 + static_cast<uint64_t>(static_cast<int64_t>(correction >> 16));
        const uint32_t fraction = static_cast<uint32_t>(correction) & 0xFFFFu;
        // The root is never halfway between two values ((q + 1/2)^2 is no integer), and only near
        // halfway can an error of 2^-12 units change the rounding.
        const bool clear = (fraction < 0x8000u - 64) | (fraction > 0x8000u + 64);
        uint64_t resultSig;
        uint64_t head;
        if (near && ((root >> 63) & static_cast<uint64_t>(clear)) != 0) {
            // Rounded: never a tie, the exponent far inside the range, and no carry out of the top
            // (that would need sqrt(m) above 2^64 - 1/2, so m above the largest m, 2^128 - 2^64).
            root += static_cast<uint64_t>(fraction > 0x8000u);
            asm("" : "+r"(root));  // keeps the compiler from splitting the rounding into an unpredictable branch
            resultSig = root;
            head = Head(resultExp, false, kFinite);
        } else {
            Take(SettledSquareRoot(resultExp, m, root1), resultSig, head);
        }
        return SoftExtended(resultSig, head);
    }
    // The exact root from an estimate, where the estimate is too far off or too near halfway.
    static Words SettledSquareRoot(int32_t resultExp, UInt128 m, uint64_t estimate);

    static Words FromUnusualDouble(uint64_t bits);
    bool UnusualToDouble(double& out) const;
    static Words UnusualAdd(SoftExtended a, SoftExtended b, bool subtract);
    static Words UnusualMultiply(SoftExtended a, SoftExtended b);
    static Words UnusualSqrt(SoftExtended a);
    static int64_t UnusualToInteger(SoftExtended a);
    enum class Order { Less, Equal, Greater, Unordered };
    static Order Compare(SoftExtended a, SoftExtended b);

    uint64_t sig_ = 0;
    // The exponent (unbiased, of bit 63 of sig_; for kStored the stored field) in the low 32 bits,
    // the sign above it, the kind above that. One word rather than three fields: where a fast path
    // and a call meet, the compiler then merges two registers instead of taking fields apart and
    // putting them together again.
    uint64_t head_ = uint64_t{kZero} << kKindShift;
};
