/*
 * Takes the slower or rarer paths of 80-bit arithmetic done in integers: packing and unpacking
 * fields, settling a square root from an estimate, and operands such as zeros, infinities, NaNs
 * and invalid encodings. The Unusual functions that take extended operands rebuild the stored
 * fields with Bits(), sort them with Classify, answer the special kinds directly and hand what
 * remains to the ordinary Add, Multiply or SquareRoot with a normalised significand. The order of
 * their tests matters: invalid encodings win over NaNs, and NaNs over infinities and zeros. There
 * is no shared mutable state.
 */
#include "calc/extended/SoftExtended.h"

#include <climits>

namespace {

constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
constexpr int32_t kBias = 16383;

// --- Square root -----------------------------------------------------------------------------

// floor(sqrt(m)) and the remainder m - floor(sqrt(m))^2, for m in [2^126, 2^128).
struct RootAndRemainder {
    uint64_t root;
    UInt128 remainder;
};

// The exact root by one bit at a time; only for estimates gone wrong, which the error bounds of
// SquareRoot rule out.
RootAndRemainder SqrtBitByBit(UInt128 m)
{
    const uint64_t root = soft_extended::IntegerSqrt(m);
    return {root, m - static_cast<UInt128>(root) * root};
}

// The exact root and remainder from an estimate within a few units.
RootAndRemainder SettleRoot(UInt128 m, uint64_t root)
{
    // As m is at least 2^126, its root is at least 2^63, so raising a low estimate to that bound
    // never passes the true root.
    if (root < kIntegerBit) root = kIntegerBit;
    UInt128 square = static_cast<UInt128>(root) * root;
    int steps = 0;
    while (square > m) {
        // Uses (r-1)^2 = r^2 - (2r-1) to avoid a new multiplication, so it must run before root
        // changes: for root 5, 25 - 9 = 16.
        square -= 2 * static_cast<UInt128>(root) - 1;
        --root;
        // Up to four corrections are made here; a fifth abandons the estimate and computes the
        // root afresh.
        if (++steps > 4) return SqrtBitByBit(m);
    }
    UInt128 remainder = m - square;
    // A remainder above 2*root means (root+1)^2 still fits in m. With m = 16 and root 3 the
    // remainder 7 exceeds 6, so 7 is taken off and root becomes 4. At root 2^64-1 the condition
    // cannot hold for a 128-bit m, so root does not wrap.
    while (remainder > 2 * static_cast<UInt128>(root)) {
        remainder -= 2 * static_cast<UInt128>(root) + 1;
        ++root;
        if (++steps > 4) return SqrtBitByBit(m);
    }
    return {root, remainder};
}

// --- Operands that are not normal numbers ------------------------------------------------------

enum class OperandKind { Zero, Finite, Infinity, NaN, Unsupported };

// A decoded operand. Which fields mean something depends on kind, so test kind before reading exp
// or sig.
struct Operand {
    OperandKind kind;
    bool negative;
    int32_t exp;   // unbiased, for Finite
    uint64_t sig;  // bit 63 set, for Finite; the stored significand for NaN
};

Operand Classify(const ExtendedBits& b)
{
    Operand o{OperandKind::Finite, b.negative, 0, b.significand};
    const bool integerBit = (b.significand & kIntegerBit) != 0;
    if (b.exponent == 0x7FFF) {
        // Without the integer bit these are encodings the unit refuses as operands.
        if (!integerBit) o.kind = OperandKind::Unsupported;
        else o.kind = b.significand == kIntegerBit ? OperandKind::Infinity : OperandKind::NaN;
    } else if (b.exponent == 0) {
        if (b.significand == 0) {
            o.kind = OperandKind::Zero;
        } else {
            // Subnormal, or with the integer bit set a pseudo-subnormal, which the unit accepts:
            // both weigh 2^-16382 per integer unit.
            const int shift = std::countl_zero(b.significand);
            // The smallest subnormal, significand 1, has shift 63 and becomes exp -16445 with sig
            // 2^63. A pseudo-subnormal has shift 0 and exp -16382.
            o.exp = 1 - kBias - shift;
            o.sig = b.significand << shift;
        }
    } else if (!integerBit) {
        o.kind = OperandKind::Unsupported;  // an unnormal
    } else {
        o.exp = b.exponent - kBias;
    }
    return o;
}

bool IsNaNKind(OperandKind k) { return k == OperandKind::NaN; }
// Meaningful for NaN operands alone; in a finite number bit 62 is an ordinary significand bit.
bool IsSignalling(const Operand& o) { return (o.sig & kQuietBit) == 0; }

}  // namespace

// The unit's answer to an invalid operation on numbers: the negative quiet "indefinite" NaN.
static SoftExtended Indefinite()
{
    return SoftExtended::FromBits({true, 0x7FFF, 0xC000000000000000ull});
}

// Keeps the NaN's sign and payload and sets just the quiet bit.
static SoftExtended Quieted(const Operand& nan)
{
    return SoftExtended::FromBits({nan.negative, 0x7FFF, nan.sig | kQuietBit});
}

// A NaN operand passes through quieted; of two, the quiet one, else the one with the larger
// significand, and of two with equal significands the positive one (as the unit does, whatever the
// operand order).
static SoftExtended PropagateNaN(const Operand& a, const Operand& b)
{
    // At least one operand must be a NaN: when b is not, a is taken to be one without a test.
    if (!IsNaNKind(b.kind)) return Quieted(a);
    if (!IsNaNKind(a.kind)) return Quieted(b);
    if (IsSignalling(a) != IsSignalling(b)) return Quieted(IsSignalling(a) ? b : a);
    // Both are quiet or both signalling by now, so bit 62 is equal and the payload decides.
    if (a.sig != b.sig) return Quieted(a.sig > b.sig ? a : b);
    return Quieted(a.negative ? b : a);
}

static SoftExtended Signed(bool negative, SoftExtended magnitude)
{
    return magnitude.IsNegative() != negative ? -magnitude : magnitude;
}

SoftExtended SoftExtended::FromBits(const ExtendedBits& bits)
{
    const uint32_t e = bits.exponent & 0x7FFFu;
    const bool integerBit = (bits.significand & kIntegerBit) != 0;
    // The unsigned subtraction wraps for e = 0, so one comparison accepts exactly the exponents 1
    // to 0x7FFE.
    if (e - 1 < 0x7FFEu && integerBit) return SoftExtended(bits.significand, static_cast<int32_t>(e) - kBias, bits.negative, kFinite);
    if (e == 0 && bits.significand == 0) return SoftExtended(0, 0, bits.negative, kZero);
    // Subnormals are held normalised with an exponent below -16382, so that a finite value has bit
    // 63 set like any other.
    if (e == 0 && !integerBit) {
        const int shift = std::countl_zero(bits.significand);
        return SoftExtended(bits.significand << shift, 1 - kBias - shift, bits.negative, kFinite);
    }
    // Infinities, NaNs, unnormals and pseudo-subnormals keep their raw fields. The exponent stays
    // biased here, unlike in kFinite, and Bits() relies on that to return them unchanged.
    return SoftExtended(bits.significand, static_cast<int32_t>(e), bits.negative, kStored);
}

ExtendedBits SoftExtended::Bits() const
{
    switch (Kind()) {
    case kFinite:
        if (Exp() >= 1 - kBias) return {Negative(), static_cast<uint16_t>(Exp() + kBias), sig_};
        // Undoes the normalising shift: Exp() -16445 gives a shift of 63, which turns 2^63 back
        // into significand 1.
        return {Negative(), 0, sig_ >> (1 - kBias - Exp())};  // subnormal
    case kZero:
        return {Negative(), 0, 0};
    default:
        return {Negative(), static_cast<uint16_t>(Exp()), sig_};
    }
}

// Turns packed fields, with a biased exponent, into the working form. Overflow is tested first
// because the other fields do not matter then; exponent 0 with a nonzero significand is a
// subnormal that must be normalised.
SoftExtended::Words SoftExtended::Unpack(bool negative, uint64_t significand, uint32_t exponent, bool overflow)
{
    if (overflow) return SoftExtended(kIntegerBit, 0x7FFF, negative, kStored).ToWords();  // infinity
    if (significand == 0) return SoftExtended(0, 0, negative, kZero).ToWords();
    if (exponent != 0) return SoftExtended(significand, static_cast<int32_t>(exponent) - kBias, negative, kFinite).ToWords();
    const int shift = std::countl_zero(significand);
    return SoftExtended(significand << shift, 1 - kBias - shift, negative, kFinite).ToWords();
}

SoftExtended::Words SoftExtended::SettledSquareRoot(int32_t resultExp, UInt128 m, uint64_t estimate)
{
    const RootAndRemainder rr = SettleRoot(m, estimate);
    // The extra word holds what lies below the root's last bit, with bit 63 worth one half. The
    // root's fraction exceeds one half exactly when remainder > root, since (root + 1/2)^2 =
    // root^2 + root + 1/4. For root 3, m = 13 leaves 4 and is above half, m = 12 leaves 3 and is
    // below. An exact tie cannot occur.
    const uint64_t extra = rr.remainder > rr.root ? (kIntegerBit | 1) : (rr.remainder != 0 ? 1 : 0);
    return RoundToExtended(false, resultExp, rr.root, extra).ToWords();
}

// Expects a double whose exponent field is all zeros or all ones; whatever is not the former is
// treated as an infinity or a NaN.
SoftExtended::Words SoftExtended::FromUnusualDouble(uint64_t bits)
{
    const bool negative = (bits >> 63) != 0;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if ((bits & (uint64_t{0x7FF} << 52)) == 0) {
        if (fraction == 0) return FromBits({negative, 0, 0}).ToWords();
        // Even the smallest double, fraction 1, becomes a normal extended value: shift 63, biased
        // exponent 15309, significand 2^63.
        const int shift = std::countl_zero(fraction);
        // fraction * 2^-1074, normalised
        return FromBits({negative, static_cast<uint16_t>(kBias - 1074 + 63 - shift), fraction << shift}).ToWords();
    }
    if (fraction == 0) return FromBits({negative, 0x7FFF, kIntegerBit}).ToWords();
    // The shift by 11 moves the fraction's top bit, 51, to bit 62, so the payload keeps its place
    // below the integer bit. A signalling NaN comes out quiet.
    return FromBits({negative, 0x7FFF, kIntegerBit | kQuietBit | (fraction << 11)}).ToWords();
}

bool SoftExtended::UnusualToDouble(double& out) const
{
    const Operand o = Classify(Bits());
    uint64_t bits = static_cast<uint64_t>(o.negative) << 63;
    switch (o.kind) {
    case OperandKind::Zero:
        break;
    case OperandKind::Finite: {
        // Far below the smallest double: a zero, but through the one rounding all the same.
        const soft_extended::Packed p = soft_extended::RoundAndPack(o.exp, o.sig, 0, soft_extended::kDoubleFormat);
        // The mask removes bit 52, the integer bit, which a double does not store.
        bits |= (uint64_t{p.exponent} << 52) | (p.significand & ((uint64_t{1} << 52) - 1));
        break;
    }
    case OperandKind::Infinity:
        // Leaves out untouched, as an infinity has no finite double to give.
        return false;
    case OperandKind::NaN:
        // The reverse of the widening shift: bit 62 lands on bit 51, the mask drops the integer
        // bit, and the lowest 11 payload bits are lost.
        bits |= (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51) | ((o.sig >> 11) & ((uint64_t{1} << 52) - 1));
        break;
    case OperandKind::Unsupported:
        // Assigned rather than merged, so the operand's own sign is discarded.
        bits = 0xFFF8000000000000ull;  // the double indefinite
        break;
    }
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

SoftExtended::Words SoftExtended::UnusualAdd(SoftExtended a, SoftExtended b, bool subtract)
{
    const Operand x = Classify(a.Bits());
    Operand y = Classify(b.Bits());
    if (x.kind == OperandKind::Unsupported || y.kind == OperandKind::Unsupported) return Indefinite().ToWords();
    if (IsNaNKind(x.kind) || IsNaNKind(y.kind)) return PropagateNaN(x, y).ToWords();
    // Subtraction becomes addition of the negated operand. This has to follow the NaN test, or a
    // NaN from b would come out with its sign flipped.
    if (subtract) y.negative = !y.negative;
    if (x.kind == OperandKind::Infinity) {
        if (y.kind == OperandKind::Infinity && x.negative != y.negative) return Indefinite().ToWords();
        return Signed(x.negative, FromBits({false, 0x7FFF, kIntegerBit})).ToWords();
    }
    if (y.kind == OperandKind::Infinity) return Signed(y.negative, FromBits({false, 0x7FFF, kIntegerBit})).ToWords();
    // A sum of zeros is negative just when both are, after the flip above: -0 - (+0) gives -0,
    // while +0 - (+0) gives +0.
    if (x.kind == OperandKind::Zero && y.kind == OperandKind::Zero) return FromBits({x.negative && y.negative, 0, 0}).ToWords();
    // A zero has no leading bit to align, so the other operand is returned through the rounding
    // step instead of Add.
    if (x.kind == OperandKind::Zero) return RoundToExtended(y.negative, y.exp, y.sig, 0).ToWords();
    if (y.kind == OperandKind::Zero) return RoundToExtended(x.negative, x.exp, x.sig, 0).ToWords();
    return Add(x.negative, x.exp, x.sig, y.negative, y.exp, y.sig).ToWords();
}

SoftExtended::Words SoftExtended::UnusualMultiply(SoftExtended a, SoftExtended b)
{
    const Operand x = Classify(a.Bits());
    const Operand y = Classify(b.Bits());
    if (x.kind == OperandKind::Unsupported || y.kind == OperandKind::Unsupported) return Indefinite().ToWords();
    if (IsNaNKind(x.kind) || IsNaNKind(y.kind)) return PropagateNaN(x, y).ToWords();
    const bool negative = x.negative != y.negative;
    if (x.kind == OperandKind::Infinity || y.kind == OperandKind::Infinity) {
        // Infinity times zero is invalid, so it must be caught before the infinite result below.
        if (x.kind == OperandKind::Zero || y.kind == OperandKind::Zero) return Indefinite().ToWords();
        return FromBits({negative, 0x7FFF, kIntegerBit}).ToWords();
    }
    if (x.kind == OperandKind::Zero || y.kind == OperandKind::Zero) return FromBits({negative, 0, 0}).ToWords();
    return Multiply(negative, x.exp, x.sig, y.exp, y.sig).ToWords();
}

SoftExtended::Words SoftExtended::UnusualSqrt(SoftExtended a)
{
    const Operand x = Classify(a.Bits());
    switch (x.kind) {
    case OperandKind::Unsupported:
        return Indefinite().ToWords();
    case OperandKind::NaN:
        return Quieted(x).ToWords();
    case OperandKind::Zero:
        // Returning the operand itself keeps the sign, so the root of -0 is -0.
        return a.ToWords();
    case OperandKind::Infinity:
        return (x.negative ? Indefinite() : a).ToWords();
    case OperandKind::Finite:
        break;
    }
    if (x.negative) return Indefinite().ToWords();
    return SquareRoot(x.exp, x.sig).ToWords();
}

// Every finite operand yields 0 here, so a normal value must be converted elsewhere before this is
// reached.
int64_t SoftExtended::UnusualToInteger(SoftExtended a)
{
    const Operand x = Classify(a.Bits());
    // A pseudo-subnormal is a finite value far below one half.
    if (x.kind == OperandKind::Zero || x.kind == OperandKind::Finite) return 0;
    // Infinities, NaNs and invalid encodings give the same -2^63 as the unit's integer indefinite.
    return INT64_MIN;
}

SoftExtended::Order SoftExtended::Compare(SoftExtended a, SoftExtended b)
{
    const Operand x = Classify(a.Bits());
    const Operand y = Classify(b.Bits());
    const auto unordered = [](OperandKind k) { return k == OperandKind::NaN || k == OperandKind::Unsupported; };
    if (unordered(x.kind) || unordered(y.kind)) return Order::Unordered;
    if (x.kind == OperandKind::Zero && y.kind == OperandKind::Zero) return Order::Equal;
    // Magnitudes as (exponent, significand) pairs, zero lowest and infinity highest.
    const auto key = [](const Operand& o) -> int64_t {
        // Finite exponents run from -16445 to 16383, so the two 32-bit limits lie outside them on
        // either side.
        if (o.kind == OperandKind::Zero) return INT32_MIN;
        if (o.kind == OperandKind::Infinity) return INT32_MAX;
        return o.exp;
    };
    // A negative zero counts as non-negative, so -0 against -1 is Greater and -0 against +1 falls
    // through to the magnitudes.
    const bool xNegative = x.negative && x.kind != OperandKind::Zero;
    const bool yNegative = y.negative && y.kind != OperandKind::Zero;
    if (xNegative != yNegative) return xNegative ? Order::Less : Order::Greater;
    Order magnitude = Order::Equal;
    if (key(x) != key(y)) magnitude = key(x) < key(y) ? Order::Less : Order::Greater;
    else if (x.sig != y.sig && x.kind == OperandKind::Finite) magnitude = x.sig < y.sig ? Order::Less : Order::Greater;
    if (magnitude == Order::Equal || !xNegative) return magnitude;
    // Among negatives the larger magnitude is the lesser value: -3 and -2 share exponent 1, 3 has
    // the larger significand, so -3 is Less.
    return magnitude == Order::Less ? Order::Greater : Order::Less;
}
