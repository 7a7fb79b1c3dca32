#include "calc/SoftExtended.h"

#include <array>
#include <climits>

namespace {

constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
constexpr int32_t kBias = 16383;

// --- Square root -----------------------------------------------------------------------------

constexpr uint64_t IntegerSqrt(unsigned __int128 v)
{
    uint64_t root = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const uint64_t trial = root | (uint64_t{1} << bit);
        if (static_cast<unsigned __int128>(trial) * trial <= v) root = trial;
    }
    return root;
}

// First guesses of 2^30 / sqrt(u) for u in [1/4, 1), by the top 7 bits of u: the value at the
// middle of each of the 96 intervals [i/128, (i+1)/128), good to about 8 bits.
constexpr std::array<uint32_t, 96> MakeReciprocalSqrtSeeds()
{
    std::array<uint32_t, 96> seeds{};
    for (unsigned i = 32; i < 128; ++i) {
        // 2^30 * sqrt(256 / (2i + 1))
        seeds[i - 32] = static_cast<uint32_t>(IntegerSqrt((static_cast<unsigned __int128>(1) << 68) / (2 * i + 1)));
    }
    return seeds;
}
constexpr std::array<uint32_t, 96> kReciprocalSqrtSeeds = MakeReciprocalSqrtSeeds();

// floor(sqrt(m)) and the remainder m - floor(sqrt(m))^2, for m in [2^126, 2^128).
struct RootAndRemainder {
    uint64_t root;
    unsigned __int128 remainder;
};

RootAndRemainder SqrtWithRemainder(unsigned __int128 m)
{
    const uint64_t top = static_cast<uint64_t>(m >> 64);  // u = top / 2^64 in [1/4, 1)
    const uint64_t u32 = top >> 32;

    // Newton steps for r = 1/sqrt(u), fixed point with 30 fraction bits: r' = r (3 - u r^2) / 2.
    uint64_t r = kReciprocalSqrtSeeds[(top >> 57) - 32];
    for (int step = 0; step < 2; ++step) {
        const uint64_t rr = (r * r) >> 30;
        const uint64_t urr = (rr * u32) >> 32;
        r = (r * ((uint64_t{3} << 30) - urr)) >> 31;
    }

    // sqrt(m) = u r 2^64 to about 28 bits, then two steps s' = s + (m - s^2) / (2 s), with
    // 1 / (2 s) taken as r / 2^65. Each step squares the error down to r's own precision.
    constexpr __int128 kLow = static_cast<__int128>(uint64_t{1} << 63);
    constexpr __int128 kHigh = static_cast<__int128>(~uint64_t{0});
    __int128 s = static_cast<__int128>((static_cast<unsigned __int128>(top) * r) >> 30);
    if (s > kHigh) s = kHigh;
    for (int step = 0; step < 2; ++step) {
        const uint64_t s64 = static_cast<uint64_t>(s);
        const __int128 error = static_cast<__int128>(m - static_cast<unsigned __int128>(s64) * s64);
        s += ((error >> 8) * static_cast<__int128>(r)) >> 87;
        if (s < kLow) s = kLow;
        if (s > kHigh) s = kHigh;
    }

    // The estimate is within a unit or two; settle it exactly.
    uint64_t root = static_cast<uint64_t>(s);
    unsigned __int128 square = static_cast<unsigned __int128>(root) * root;
    while (square > m) {
        square -= 2 * static_cast<unsigned __int128>(root) - 1;
        --root;
    }
    unsigned __int128 remainder = m - square;
    while (remainder > 2 * static_cast<unsigned __int128>(root)) {
        remainder -= 2 * static_cast<unsigned __int128>(root) + 1;
        ++root;
    }
    return {root, remainder};
}

// --- Operands that are not normal numbers ------------------------------------------------------

enum class Kind { Zero, Finite, Infinity, NaN, Unsupported };

struct Operand {
    Kind kind;
    bool negative;
    int32_t exp;   // unbiased, for Finite
    uint64_t sig;  // bit 63 set, for Finite; the stored significand for NaN
};

Operand Classify(const ExtendedBits& b)
{
    Operand o{Kind::Finite, b.negative, 0, b.significand};
    const bool integerBit = (b.significand & kIntegerBit) != 0;
    if (b.exponent == 0x7FFF) {
        // Without the integer bit these are encodings the unit refuses as operands.
        if (!integerBit) o.kind = Kind::Unsupported;
        else o.kind = b.significand == kIntegerBit ? Kind::Infinity : Kind::NaN;
    } else if (b.exponent == 0) {
        if (b.significand == 0) {
            o.kind = Kind::Zero;
        } else {
            // Subnormal, or with the integer bit set a pseudo-subnormal, which the unit accepts:
            // both weigh 2^-16382 per integer unit.
            const int shift = std::countl_zero(b.significand);
            o.exp = 1 - kBias - shift;
            o.sig = b.significand << shift;
        }
    } else if (!integerBit) {
        o.kind = Kind::Unsupported;  // an unnormal
    } else {
        o.exp = b.exponent - kBias;
    }
    return o;
}

bool IsNaNKind(Kind k) { return k == Kind::NaN; }
bool IsSignalling(const Operand& o) { return (o.sig & kQuietBit) == 0; }

}  // namespace

// The unit's answer to an invalid operation on numbers: the negative quiet "indefinite" NaN.
static SoftExtended Indefinite()
{
    return SoftExtended::FromBits({true, 0x7FFF, 0xC000000000000000ull});
}

static SoftExtended Quieted(const Operand& nan)
{
    return SoftExtended::FromBits({nan.negative, 0x7FFF, nan.sig | kQuietBit});
}

// A NaN operand passes through quieted; of two, the quiet one, else the one with the larger
// significand, and of two with equal significands the positive one (as the unit does, whatever the
// operand order).
static SoftExtended PropagateNaN(const Operand& a, const Operand& b)
{
    if (!IsNaNKind(b.kind)) return Quieted(a);
    if (!IsNaNKind(a.kind)) return Quieted(b);
    if (IsSignalling(a) != IsSignalling(b)) return Quieted(IsSignalling(a) ? b : a);
    if (a.sig != b.sig) return Quieted(a.sig > b.sig ? a : b);
    return Quieted(a.negative ? b : a);
}

static SoftExtended Signed(bool negative, SoftExtended magnitude)
{
    return magnitude.IsNegative() != negative ? -magnitude : magnitude;
}

SoftExtended SoftExtended::SquareRoot(int32_t exp, uint64_t sig)
{
    // An even power of two outside m in [2^126, 2^128), so that m's root has 64 bits.
    const bool odd = (exp & 1) != 0;
    const unsigned __int128 m = static_cast<unsigned __int128>(sig) << (odd ? 64 : 63);
    const RootAndRemainder rr = SqrtWithRemainder(m);
    // The root is never halfway between two values: (q + 1/2)^2 is no integer.
    const uint64_t extra = rr.remainder > rr.root ? (kIntegerBit | 1) : (rr.remainder != 0 ? 1 : 0);
    const int32_t resultExp = odd ? (exp - 1) / 2 : exp / 2;
    return RoundToExtended(false, resultExp, rr.root, extra);
}

SoftExtended SoftExtended::FromUnusualDouble(uint64_t bits)
{
    const bool negative = (bits >> 63) != 0;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if ((bits & (uint64_t{0x7FF} << 52)) == 0) {
        if (fraction == 0) return FromBits({negative, 0, 0});
        const int shift = std::countl_zero(fraction);
        // fraction * 2^-1074, normalised
        return FromBits({negative, static_cast<uint16_t>(kBias - 1074 + 63 - shift), fraction << shift});
    }
    if (fraction == 0) return FromBits({negative, 0x7FFF, kIntegerBit});
    return FromBits({negative, 0x7FFF, kIntegerBit | kQuietBit | (fraction << 11)});
}

bool SoftExtended::UnusualToDouble(double& out) const
{
    const Operand o = Classify(Bits());
    uint64_t bits = static_cast<uint64_t>(o.negative) << 63;
    switch (o.kind) {
    case Kind::Zero:
        break;
    case Kind::Finite: {
        // Far below the smallest double: a zero, but through the one rounding all the same.
        const soft_extended::Packed p = soft_extended::RoundAndPack(o.exp, o.sig, 0, soft_extended::kDoubleFormat);
        bits |= (uint64_t{p.exponent} << 52) | (p.significand & ((uint64_t{1} << 52) - 1));
        break;
    }
    case Kind::Infinity:
        return false;
    case Kind::NaN:
        bits |= (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51) | ((o.sig >> 11) & ((uint64_t{1} << 52) - 1));
        break;
    case Kind::Unsupported:
        bits = 0xFFF8000000000000ull;  // the double indefinite
        break;
    }
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

SoftExtended SoftExtended::UnusualAdd(SoftExtended a, SoftExtended b, bool subtract)
{
    const Operand x = Classify(a.Bits());
    Operand y = Classify(b.Bits());
    if (x.kind == Kind::Unsupported || y.kind == Kind::Unsupported) return Indefinite();
    if (IsNaNKind(x.kind) || IsNaNKind(y.kind)) return PropagateNaN(x, y);
    if (subtract) y.negative = !y.negative;
    if (x.kind == Kind::Infinity) {
        if (y.kind == Kind::Infinity && x.negative != y.negative) return Indefinite();
        return Signed(x.negative, FromBits({false, 0x7FFF, kIntegerBit}));
    }
    if (y.kind == Kind::Infinity) return Signed(y.negative, FromBits({false, 0x7FFF, kIntegerBit}));
    if (x.kind == Kind::Zero && y.kind == Kind::Zero) return FromBits({x.negative && y.negative, 0, 0});
    if (x.kind == Kind::Zero) return RoundToExtended(y.negative, y.exp, y.sig, 0);
    if (y.kind == Kind::Zero) return RoundToExtended(x.negative, x.exp, x.sig, 0);
    return Add(x.negative, x.exp, x.sig, y.negative, y.exp, y.sig);
}

SoftExtended SoftExtended::UnusualMultiply(SoftExtended a, SoftExtended b)
{
    const Operand x = Classify(a.Bits());
    const Operand y = Classify(b.Bits());
    if (x.kind == Kind::Unsupported || y.kind == Kind::Unsupported) return Indefinite();
    if (IsNaNKind(x.kind) || IsNaNKind(y.kind)) return PropagateNaN(x, y);
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::Infinity || y.kind == Kind::Infinity) {
        if (x.kind == Kind::Zero || y.kind == Kind::Zero) return Indefinite();
        return FromBits({negative, 0x7FFF, kIntegerBit});
    }
    if (x.kind == Kind::Zero || y.kind == Kind::Zero) return FromBits({negative, 0, 0});
    return Multiply(negative, x.exp, x.sig, y.exp, y.sig);
}

SoftExtended SoftExtended::UnusualSqrt(SoftExtended a)
{
    const Operand x = Classify(a.Bits());
    switch (x.kind) {
    case Kind::Unsupported:
        return Indefinite();
    case Kind::NaN:
        return Quieted(x);
    case Kind::Zero:
        return a;
    case Kind::Infinity:
        return x.negative ? Indefinite() : a;
    case Kind::Finite:
        break;
    }
    if (x.negative) return Indefinite();
    return SquareRoot(x.exp, x.sig);
}

SoftExtended::Order SoftExtended::Compare(SoftExtended a, SoftExtended b)
{
    const Operand x = Classify(a.Bits());
    const Operand y = Classify(b.Bits());
    const auto unordered = [](Kind k) { return k == Kind::NaN || k == Kind::Unsupported; };
    if (unordered(x.kind) || unordered(y.kind)) return Order::Unordered;
    if (x.kind == Kind::Zero && y.kind == Kind::Zero) return Order::Equal;
    // Magnitudes as (exponent, significand) pairs, zero lowest and infinity highest.
    const auto key = [](const Operand& o) -> int64_t {
        if (o.kind == Kind::Zero) return INT32_MIN;
        if (o.kind == Kind::Infinity) return INT32_MAX;
        return o.exp;
    };
    const bool xNegative = x.negative && x.kind != Kind::Zero;
    const bool yNegative = y.negative && y.kind != Kind::Zero;
    if (xNegative != yNegative) return xNegative ? Order::Less : Order::Greater;
    Order magnitude = Order::Equal;
    if (key(x) != key(y)) magnitude = key(x) < key(y) ? Order::Less : Order::Greater;
    else if (x.sig != y.sig && x.kind == Kind::Finite) magnitude = x.sig < y.sig ? Order::Less : Order::Greater;
    if (magnitude == Order::Equal || !xNegative) return magnitude;
    return magnitude == Order::Less ? Order::Greater : Order::Less;
}
