#pragma once
// The lanes' exact pass, written once over a lane type L (LaneExactPass.h; LANEPASS.md derives
// each step, and each bound below names its section, §). Included only by the files that
// instantiate it, after <algorithm>, <cstdint> and LaneExactPass.h (which brings FloatFields.h):
// an x86 one inside a target region, where every function defined here is compiled for that
// instruction set, and LaneExactPass.cpp, whose batch finder takes a batch's ends by the steps'
// own one-lane instance (ScalarLane).
//
// L gives D (kWidth doubles, also used as lane masks: all bits set or none) and Set, Bits (a bit
// pattern in every lane), Add, Sub, Mul, Div, Sqrt, Fma (a*b + c), Fms (a*b - c), Fnma (c - a*b),
// And, Or, Abs, Max (the second operand where either is not a number), IntAdd, IntSub, ShiftLeft12
// (64-bit integers on the bits), IntGreater (signed 64-bit), Less, NotLess, Equal (masks), Select (mask ? a : b),
// LoadPasses (64-bit integers 0 .. 2^52 - 1 as doubles), Iota (lane j: j), StoreBits, Mask (lane j's
// mask in bit j). Optionally RoundToInteger (doubles below 2^63 to the nearest 64-bit integer,
// ties to even), which the integer store then takes instead of its shifts (§3.7), and
// MaxMagnitude (max(|a|, |b|), a not-a-number kept), which counts the steps' offsets.
//
// Notation as LANEPASS.md's: u_x the 64-bit unit of a step's high part's binade 2^E, 2^(E - 63);
// a step's pair (Vh, Vl) within ε of its exact result; k u its low part rounded to u.

#include <cassert>

// Every step inlined into the kernel where the build optimises; unoptimised (the debug and
// sanitised builds) each keeps a frame of its own, which keeps the kernel's frame small enough for
// the sum's workers' small stacks.
#if defined(__OPTIMIZE__)
#define CYLMASS_LANE_INLINE [[gnu::always_inline]] inline
#else
#define CYLMASS_LANE_INLINE inline
#endif

namespace lane_pass {

// A binade's 2^E (its exponent field alone) plus these bits is 1.5 2^(E - 11) = 1.5 2^52 u, the
// shift of its unit u (§2).
constexpr uint64_t kToUnitShift = std::bit_cast<uint64_t>(1.5 * DoublePowerOfTwo(-11)) - std::bit_cast<uint64_t>(1.0);
// These bits less a binade's 2^E are 2^(63 - E) = 1 / u: the exponent fields of 2^63 and of 1
// add, E's is taken away.
constexpr uint64_t kInverseBits = std::bit_cast<uint64_t>(DoublePowerOfTwo(63)) + std::bit_cast<uint64_t>(1.0);
// A rounded step is taken only where its offset lies this far inside a rounding interval: every
// inexact step's ε is below 2^-32 u (§2, the bounds of §3).
constexpr double kLimit = 0.5 - 0x1p-30;
// b's rest at most this many of bs's units; more only where a + t cancels (§3.3).
constexpr double kMaxSumOffset = 0x1p14;
// The lanes' integer store (§3.7): A of 2^23 .. 2^63 - 2^14 in magnitude (below, z = r + B could
// need more than a double; above, m could reach 2^63; the edge test leaves A within 2^19 of 2^63
// already), and the indefinite from 2^63.
constexpr double kLeastStored = 0x1p23;
constexpr double kBeyondStored = 0x1p63 - 0x1p14;
constexpr double kIndefinite = 0x1p63;
constexpr uint64_t kIndefiniteBits = uint64_t{1} << 63;  // -2^63, the 64-bit integer store's indefinite
constexpr double kHighShift = 0x1.8p64;  // (y + kHighShift) - kHighShift: y to a multiple of 2^12, |y| < 2^63
constexpr uint64_t kHighShiftBits = std::bit_cast<uint64_t>(kHighShift);

// The kernel's one lane: the steps as plain double operations, std::fma one instruction where the
// processor has it. The batch finder takes a batch's ends by it (LaneExactPass.cpp), so that they
// are the lanes' own values; the one-lane version runs the whole kernel on it.
namespace {

struct ScalarLane {
    using D = double;
    static constexpr int kWidth = 1;

    static uint64_t U(D a) { return std::bit_cast<uint64_t>(a); }
    static D F(uint64_t a) { return std::bit_cast<double>(a); }
    static D FromBool(bool m) { return F(m ? ~uint64_t{0} : 0); }

    static D Set(double x) { return x; }
    static D Bits(uint64_t bits) { return F(bits); }
    static D Add(D a, D b) { return a + b; }
    static D Sub(D a, D b) { return a - b; }
    static D Mul(D a, D b) { return a * b; }
    static D Div(D a, D b) { return a / b; }
    static D Sqrt(D a) { return std::sqrt(a); }
    static D Fma(D a, D b, D c) { return std::fma(a, b, c); }
    static D Fms(D a, D b, D c) { return std::fma(a, b, -c); }
    static D Fnma(D a, D b, D c) { return std::fma(-a, b, c); }
    static D And(D a, D b) { return F(U(a) & U(b)); }
    static D Or(D a, D b) { return F(U(a) | U(b)); }
    static D Abs(D a) { return std::fabs(a); }
    static D Max(D a, D b) { return a > b ? a : b; }  // b where either is not a number
    static D IntAdd(D a, D b) { return F(U(a) + U(b)); }
    static D ShiftLeft12(D a) { return F(U(a) << 12); }
    static D IntSub(D a, D b) { return F(U(a) - U(b)); }
    static D IntGreater(D a, D b) { return FromBool(static_cast<int64_t>(U(a)) > static_cast<int64_t>(U(b))); }
    static D Less(D a, D b) { return FromBool(a < b); }
    static D NotLess(D a, D b) { return FromBool(!(a < b)); }
    static D Equal(D a, D b) { return FromBool(a == b); }
    static D Select(D mask, D a, D b) { return U(mask) != 0 ? a : b; }
    static D LoadPasses(const int64_t* passes) { return static_cast<double>(passes[0]); }
    static D Iota() { return 0; }
    static void StoreBits(int64_t* out, D bits) { out[0] = static_cast<int64_t>(U(bits)); }
    static unsigned Mask(D mask) { return U(mask) != 0 ? 1u : 0u; }
};

}  // namespace

// What the steps found against taking the lanes: the largest offset of an inexact step from the
// integers (must stay below kLimit), the largest distance of a step's high part into its binade
// (below), and the lanes left out for other reasons (all bits set).
template <class L>
struct Findings {
    typename L::D worst;
    typename L::D edge;
    typename L::D out;
};

// v's fraction field less kLaneEdge, modulo 2^52: at most kDoubleFraction - 2 kLaneEdge where the
// field lies kLaneEdge or more from both ends of the binade (zeros are not). Its bits read as a
// double (exponent field 0) order as the integers do, so the largest is kept by a double maximum.
template <class L>
CYLMASS_LANE_INLINE typename L::D EdgeDistance(typename L::D v)
{
    return L::And(L::IntSub(v, L::Bits(kLaneEdge)), L::Bits(kDoubleFraction));
}
constexpr uint64_t kEdgeLimitBits = kDoubleFraction - 2 * kLaneEdge + 1;  // and beyond: near an edge

// vl rounded to a multiple k u of the unit u, ties to even, by the shift σ = 1.5 2^52 u of that
// unit: for |vl| < 2^51 u, fl(vl + σ) = σ + k u (σ's binade has last place u, σ/u even, so the
// tie goes to the even k) and the subtraction is exact (§2). Two operations on the chain.
template <class L>
CYLMASS_LANE_INLINE typename L::D ToUnit(typename L::D vl, typename L::D unitShift)
{
    return L::Sub(L::Add(vl, unitShift), unitShift);
}

// A step's offset vl / u - k, its sign as it comes, counted into the worst: by the lane type's
// maximum of magnitudes where it has one (AVX-512 DQ's range operation: one instruction for the
// Abs and the Max, a not-a-number kept, which leaves the lane), else as the maximum of magnitudes.
// The root's step comes first in every shape (kFirst): its offset is the worst so far, with no
// maximum against a zero. With the range operation it is held with its sign, which the next count
// clears; the squares' steps are counted after it in every shape, so the worst the lanes test is a
// magnitude.
template <class L, bool kFirst = false>
CYLMASS_LANE_INLINE void CountOffset(Findings<L>& found, typename L::D offset)
{
    if constexpr (requires { L::MaxMagnitude(offset, offset); })
        found.worst = kFirst ? offset : L::MaxMagnitude(found.worst, offset);
    else
        found.worst = kFirst ? L::Abs(offset) : L::Max(found.worst, L::Abs(offset));
}

// vl / u - k for the multiple `low` = k u that vl was rounded to: vl - low is exact (Sterbenz: the
// two within u/2 of each other), the product by the power of two 1/u too (§2).
template <class L>
CYLMASS_LANE_INLINE typename L::D SignedOffset(typename L::D vl, typename L::D low, typename L::D inverse)
{
    return L::Mul(L::Sub(vl, low), inverse);
}

// The unit's shift for vh's binade 2^E, from its exponent field by one integer addition (§2).
template <class L>
CYLMASS_LANE_INLINE typename L::D UnitShift(typename L::D vh)
{
    return L::IntAdd(L::And(vh, L::Bits(kDoubleExponentBits)), L::Bits(kToUnitShift));
}

// 1 / u for v's binade 2^E: 2^(63 - E), a normal double for every step's binade (§4).
template <class L>
CYLMASS_LANE_INLINE typename L::D Inverse(typename L::D v)
{
    return L::IntSub(L::Bits(kInverseBits), L::And(v, L::Bits(kDoubleExponentBits)));
}

// The value vh + vl (vh's grid point, vl the rest, within the step's ε of the exact result X)
// rounded to 64 bits: vh stays the high part, the returned low part is k u, k the nearest integer
// to vl / u, ties to even (vh is a multiple of 2^11 u: the 64-bit value has k's parity, §2). Where
// vh lies kLaneEdge last places or more inside its binade, X and vh + k u do too (every step's
// |vl| + ε < 2^19 u, §3), so X's grid is u's: the edge is recorded in `found`.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundCore(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    found.edge = L::Max(found.edge, EdgeDistance<L>(vh));
    return ToUnit<L>(vl, UnitShift<L>(vh));
}

// An inexact step (ε < 2^-32 u): taken where its offset is below kLimit = 1/2 - 2^-30, so that
// all of [vl/u - ε/u, vl/u + ε/u] rounds to k (§2).
template <class L, bool kFirst = false>
CYLMASS_LANE_INLINE typename L::D Round(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    const typename L::D low = RoundCore<L>(vh, vl, found);
    CountOffset<L, kFirst>(found, SignedOffset<L>(vl, low, Inverse<L>(vh)));
    return low;
}

// A step whose vh + vl is its exact result (ε = 0): k is the result, an exact tie rounded to even
// like any other offset (§2). Where vl is zero the result is vh itself, a double, whatever its
// place in its binade (the differences of noise-dominated squares are often a power of two): no
// edge to look at.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundExact(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    found.edge = L::Max(found.edge, L::Select(L::Equal(vl, L::Set(0)), L::Set(0), EdgeDistance<L>(vh)));
    return ToUnit<L>(vl, UnitShift<L>(vh));
}

// A step exact in the lanes `exact` (vh + vl is its result, as RoundExact), inexact elsewhere
// (its offset counted, as Round).
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundExactWhere(typename L::D vh, typename L::D vl, Findings<L>& found,
                                                  typename L::D exact)
{
    using D = typename L::D;
    const D zero = L::Set(0);
    const D low = ToUnit<L>(vl, UnitShift<L>(vh));
    CountOffset<L>(found, L::Select(exact, zero, SignedOffset<L>(vl, low, Inverse<L>(vh))));
    found.edge = L::Max(found.edge, L::Select(L::And(exact, L::Equal(vl, zero)), zero, EdgeDistance<L>(vh)));
    return low;
}

// A batch's steps whose binade is the same in every lane (KnownBinades, §5): 1 / u and the shift
// 1.5 2^52 u of it. Held as one double each and set in the lanes where they are used: a batch's
// findings are then a few words to write, not a few kilobytes of the widest kernels' copies, and
// the kernel's loop keeps them in registers or reads each from one place.
template <class L>
struct KnownBinade {
    double inverse, unitShift;
};

// Those of the binade 2^e (e within +-400 here, §4: both normal doubles).
template <class L>
KnownBinade<L> KnownBinadeOf(int e)
{
    return {DoublePowerOfTwo(63 - e), 1.5 * DoublePowerOfTwo(e - 11)};
}

// Round with vh's binade known: no edge to look at (the batch's ends were, §5).
template <class L, bool kFirst = false>
CYLMASS_LANE_INLINE typename L::D RoundKnown(typename L::D vl, const KnownBinade<L>& binade, Findings<L>& found)
{
    const typename L::D low = ToUnit<L>(vl, L::Set(binade.unitShift));
    CountOffset<L, kFirst>(found, SignedOffset<L>(vl, low, L::Set(binade.inverse)));
    return low;
}

// The same for a step exact in the lanes `exact` (all lanes where the mask is all set).
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundKnownExactWhere(typename L::D vl, const KnownBinade<L>& binade,
                                                       Findings<L>& found, typename L::D exact)
{
    const typename L::D low = ToUnit<L>(vl, L::Set(binade.unitShift));
    CountOffset<L>(found, L::Select(exact, L::Set(0), SignedOffset<L>(vl, low, L::Set(binade.inverse))));
    return low;
}

// And for a step exact in every lane: nothing to count.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundKnownExact(typename L::D vl, const KnownBinade<L>& binade)
{
    return ToUnit<L>(vl, L::Set(binade.unitShift));
}

// The binades of the first five steps' high parts (d, a, b, the squares), the same in every lane
// of a batch of ascending passes: each high part is a monotone function of the pass number (a
// correctly rounded root, products by a constant, a sum with a constant, squares of values of one
// sign), so where both ends of the batch lie in one binade, far from its edges, so does every
// pass between them (§5). bExactAll: b's low parts' sum exact in every lane (§3.3).
template <class L>
struct KnownBinades {
    KnownBinade<L> root, a, b, outer, inner;
    bool bExactAll = false;  // b's low parts' sum exact in every lane
    // Where the term's binade is known (KnownTermOf): the term's by 2^S, and k 2^S.
    KnownBinade<L> term;
    double kHigh, kLow;
};

// The first five steps' high parts, one double operation each: the lanes take them on their
// chains, the batch finder takes a batch's ends by them in one lane (HighPartsOf over ScalarLane,
// §5), so that the two are the same operations.
template <class L>
struct HighStep {
    using D = typename L::D;
    static D Root(D x) { return L::Sqrt(x); }                  // d = fl(sqrt(i)), correctly rounded
    static D A(D d, D radius) { return L::Mul(d, radius); }    // p_a = fl(d R)
    static D B(D a, D thickness) { return L::Add(a, thickness); }  // bs = fl(p_a + t)
    static D Square(D v) { return L::Mul(v, v); }              // p_o = fl(bs^2), p_i = fl(p_a^2)
};

template <class L>
struct HighParts {
    typename L::D d, a, b, outer, inner;
};

template <class L>
HighParts<L> HighPartsOf(const LanePassConstants& c, typename L::D x)
{
    using S = HighStep<L>;
    HighParts<L> h;
    h.d = S::Root(x);
    h.a = S::A(h.d, L::Set(c.radius));
    h.b = S::B(h.a, L::Set(c.thickness));
    h.outer = S::Square(h.b);
    h.inner = S::Square(h.a);
    return h;
}

// The error of s = fl(a + b): s + e = a + b exactly (TwoSum).
template <class L>
CYLMASS_LANE_INLINE typename L::D TwoSumError(typename L::D a, typename L::D b, typename L::D s)
{
    const typename L::D bb = L::Sub(s, a);
    return L::Add(L::Sub(a, L::Sub(s, bb)), L::Sub(b, bb));
}

// Error-free sum: s + e = a + b exactly.
template <class L>
CYLMASS_LANE_INLINE void TwoSum(typename L::D a, typename L::D b, typename L::D& s, typename L::D& e)
{
    s = L::Add(a, b);
    e = TwoSumError<L>(a, b, s);
}

// Error-free difference: s + e = a - b exactly.
template <class L>
CYLMASS_LANE_INLINE void TwoDifference(typename L::D a, typename L::D b, typename L::D& s, typename L::D& e)
{
    s = L::Sub(a, b);
    const typename L::D bb = L::Sub(s, a);
    e = L::Sub(L::Sub(a, L::Sub(s, bb)), L::Add(b, bb));
}

// What the kernel knows of a batch, each a version of it: |t| <= |R|/4 (sterbenz, LaneSterbenz),
// R of at most 41 significant bits (shortRadius), the first five steps' binades the same in every
// lane (known), and with them b's low parts' sum exact in every lane (bExact) and the term's binade
// the same in every lane, inside the integer store's range (knownTerm).
struct LaneShape {
    bool sterbenz = false;
    bool shortRadius = false;
    bool known = false;
    bool bExact = false;
    bool knownTerm = false;

    // What each shape takes from another: the known shapes look at neither b's cancellation nor
    // the squares' distance (both hold for |t| <= |R|/4 alone, §3.3, §3.5), and form no rest of
    // b's to look at; b's exact sum and the term's binade are found with the steps' binades.
    constexpr bool Consistent() const { return (!known || sterbenz) && (!bExact || known) && (!knownTerm || known); }
};

// The kernel's shapes, each with a version for a short R (WithShortRadius).
constexpr LaneShape kGeneralShape{};
constexpr LaneShape kSterbenzShape{.sterbenz = true};
constexpr LaneShape kKnownShape{.sterbenz = true, .known = true};
constexpr LaneShape kKnownExactBShape{.sterbenz = true, .known = true, .bExact = true};
constexpr LaneShape kKnownTermShape{.sterbenz = true, .known = true, .bExact = true, .knownTerm = true};

constexpr LaneShape WithShortRadius(LaneShape shape)
{
    shape.shortRadius = true;
    return shape;
}

// The integer store of A + B, A of binade 2^23 .. 2^62 and B below 2^13.3 of its 64-bit units
// (§3.7): A = H + r with H = A rounded to a multiple of 2^12 (even) and r exact (|r| <= 2^11, on
// A's grid), z = r + B exact (a multiple of 2^(E - 63) below 2^13.3), m = H + RNE(z) (the ties of
// A + B to even), as 64-bit integers.
template <class L>
CYLMASS_LANE_INLINE typename L::D StoreInteger(typename L::D a, typename L::D b)
{
    using D = typename L::D;
    const D highShift = L::Set(kHighShift);
    const D shifted = L::Add(a, highShift);  // 1.5 2^64 + H, in the binade 2^64 (|H| < 2^63)
    const D high = L::Sub(shifted, highShift);
    const D z = L::Add(L::Sub(a, high), b);
    if constexpr (requires { L::RoundToInteger(z); }) {
        // A lane type with a conversion to 64-bit integers, ties to even: H exactly, z rounded.
        return L::IntAdd(L::RoundToInteger(high), L::RoundToInteger(z));
    }
    // Else by the fraction fields: in the binade 2^64 (last place 2^12) the bits of 1.5 2^64 + H
    // less those of 1.5 2^64 are H / 2^12, either sign; z's so by the shift 1.5 2^52 (|z| < 2^14).
    const D shift = L::Set(kRoundingShift);
    const D lowBits = L::IntSub(L::Add(z, shift), L::Bits(kRoundingShiftBits));
    const D highBits = L::ShiftLeft12(L::IntSub(shifted, L::Bits(kHighShiftBits)));
    return L::IntAdd(highBits, lowBits);
}

// The lanes where a is not less than b, as Mask gives them: by the lane type's comparison into a
// mask where it has one (AVX-512's mask registers: no mask widened to a vector and back).
template <class L>
CYLMASS_LANE_INLINE unsigned MaskNotLess(typename L::D a, typename L::D b)
{
    if constexpr (requires { L::MaskNotLess(a, b); })
        return L::MaskNotLess(a, b);
    else
        return L::Mask(L::NotLess(a, b));
}

// The passes given as doubles in x, kWidth of them: their m into bits (64-bit integers); the
// returned mask marks the lanes left (lane j in bit j). Each step's pair and its ε are as §3
// bounds them.
template <class L, LaneShape kShape>
CYLMASS_LANE_INLINE unsigned Lanes(const LanePassConstants& c, const KnownBinades<L>& known, typename L::D x,
                                   typename L::D& mBits)
{
    static_assert(kShape.Consistent(), "a shape that takes what no batch finder gives it");
    using D = typename L::D;
    constexpr bool kSterbenz = kShape.sterbenz;
    constexpr bool kShortRadius = kShape.shortRadius;
    constexpr bool kKnown = kShape.known;
    using S = HighStep<L>;
    const D zero = L::Set(0);
    Findings<L> found{zero, zero, zero};

    // s = d + sl, §3.1, held doubled: 2s = 2d + sl2. The residual r = i - d^2 exact by one fused
    // operation (a correctly rounded root's residual is a double); fl(r / d) within 1.5 2^-53 |2δ|
    // of 2δ = 2 (sqrt(i) - d), |2δ| <= 2^10 u_2s: ε < 2^-42 u_2s. One division, no product: the
    // doubled step's unit is a known binade's one up, or 2d's (the same place in its binade).
    const D d = S::Root(x);
    const D residual = L::Fnma(d, d, x);
    const D delta2 = L::Div(residual, d);
    const D sl2 =
        kKnown ? RoundKnown<L, true>(delta2, known.root, found) : Round<L, true>(L::Add(d, d), delta2, found);

    // a = s R, §3.2: fma(d, R, -p_a) exact and at most 2^10 u_a, |sl R| = |sl2 R/2| < 2^11 u_a,
    // their sum rounded once: |Vl| <= 3 2^10 u_a, ε <= 2^-41 u_a. Exact where R has at most 41
    // significant bits.
    const D radius = L::Set(c.radius);
    const D ap = S::A(d, radius);
    const D aRest = L::Fma(sl2, L::Set(0.5 * c.radius), L::Fms(d, radius, ap));
    D al;
    if constexpr (kKnown) {
        al = kShortRadius ? RoundKnownExact<L>(aRest, known.a) : RoundKnown<L>(aRest, known.a, found);
    } else {
        al = kShortRadius ? RoundExact<L>(ap, aRest, found) : Round<L>(ap, aRest, found);
    }

    // b = a + t, §3.3: bs + be = p_a + t exactly (Fast2Sum where |t| <= |R|/4 <= |p_a|, else
    // TwoSum); Vl = be + al exact where that sum has no error (per lane, or by the grids in a
    // known batch, bExact), else rounded once: ε <= 2^-40 u_b.
    const D thickness = L::Set(c.thickness);
    const D bs = S::B(ap, thickness);
    const D be = kSterbenz ? L::Sub(thickness, L::Sub(bs, ap)) : TwoSumError<L>(ap, thickness, bs);
    D bl;
    if constexpr (kKnown && kShape.bExact) {
        bl = RoundKnownExact<L>(L::Add(be, al), known.b);
    } else if constexpr (kKnown) {
        bl = RoundKnownExactWhere<L>(L::Add(be, al), known.b, found, L::Bits(known.bExactAll ? ~uint64_t{0} : 0));
    } else {
        D bRest, bError;
        TwoSum<L>(be, al, bRest, bError);
        bl = RoundExactWhere<L>(bs, bRest, found, L::Equal(bError, zero));
        if constexpr (!kSterbenz) {
            // Where a + t cancels, b's binade can lie below bs's: the rest then many units, and the
            // lane is left (for |t| <= |R|/4, |Vl| < 7 2^10 u_b always).
            found.out = L::Or(found.out, L::NotLess(L::Abs(L::Mul(bRest, Inverse<L>(bs))), L::Set(kMaxSumOffset)));
        }
    }

    // The squares, §3.4: fma(h, h, -p) exact, the cross term 2h l rounded once, l^2 left out. For
    // b: |2h l| < 2^16 u_o, |Vl| < 2^17 u_o, ε < 2^-34 u_o; for a: |2h l| < 2^14 u_i, ε < 2^-38 u_i.
    const D op = S::Square(bs);
    const D oRest = L::Fma(L::Add(bs, bs), bl, L::Fms(bs, bs, op));
    const D ol = kKnown ? RoundKnown<L>(oRest, known.outer, found) : Round<L>(op, oRest, found);
    const D ip = S::Square(ap);
    const D iRest = L::Fma(L::Add(ap, ap), al, L::Fms(ap, ap, ip));
    const D il = kKnown ? RoundKnown<L>(iRest, known.inner, found) : Round<L>(ip, iRest, found);

    // diff = outer - inner, §3.5.
    D dh, dl;
    if constexpr (kSterbenz) {
        // b^2/a^2 in 9/16 .. 25/16: ds = p_o - p_i exact (Sterbenz), ws = l_o - l_i an integer of
        // 20 bits in u_i, and their sum exact by Fast2Sum: where |ds| >= |ws| by Dekker's
        // condition, else ds + ws lies below 2^21 of the smaller square's unit u_min, on its grid,
        // a double, so that the sum is exact and its rest 0. And diff is its own 64-bit rounding
        // (a multiple of u_min below 2^64 of them): no rounding.
        const D ds = L::Sub(op, ip);
        const D ws = L::Sub(ol, il);
        dh = L::Add(ds, ws);
        dl = L::Sub(ws, L::Sub(dh, ds));
    } else {
        // Exact where neither difference has an error (then ties included), else the squares are
        // more than a factor two apart and ε <= 2^-53 (|de + ws| + |ws|) < 2^-32 u.
        D ds, de, ws, we, rest;
        TwoDifference<L>(op, ip, ds, de);
        TwoDifference<L>(ol, il, ws, we);
        TwoSum<L>(ds, L::Add(de, ws), dh, rest);
        dl = RoundExactWhere<L>(dh, rest, found, L::And(L::Equal(de, zero), L::Equal(we, zero)));
    }

    if constexpr (kShape.knownTerm) {
        // term 2^S = k 2^S diff, with k 2^S = kHigh 2^S + kLow 2^S exactly (2^S at least 2^-33
        // here: every product of §3.6 stays normal), the term's binade and its range for the store
        // known (§5): A = tp, B = tl, ε < 2^-39 u as §3.6.
        const D kh = L::Set(known.kHigh);
        const D tp = L::Mul(kh, dh);
        const D tl =
            RoundKnown<L>(L::Fma(kh, dl, L::Fma(L::Set(known.kLow), dh, L::Fms(kh, dh, tp))), known.term, found);
        mBits = StoreInteger<L>(tp, tl);
        // No lane is left out otherwise in a shape for |t| <= |R|/4 (found.out stays clear): only
        // the offsets.
        static_assert(kSterbenz);
        return MaskNotLess<L>(found.worst, L::Set(kLimit));
    }

    // term = k diff, §3.6, k = kHigh + kLow (scaled by 2^kExponent below): fma(kh, Dh, -p) exact,
    // |kh Dl| <= 2^11.01 u, |kl Dh| <= 2^12 u, two roundings below 2^13 u, kl Dl < 2^-41 u left
    // out: ε < 2^-39 u.
    const D kh = L::Set(c.kHigh);
    const D tp = L::Mul(kh, dh);
    const D tl = Round<L>(tp, L::Fma(kh, dl, L::Fma(L::Set(c.kLow), dh, L::Fms(kh, dh, tp))), found);

    // The integer store, §3.7: T 2^S = A + B exactly (exact scalings); outside A's range the lane
    // is left, or beyond it the indefinite (T's binade is A's, §2).
    const D scale = L::Set(c.kScale);
    const D a = L::Mul(tp, scale);
    const D b = L::Mul(tl, scale);
    const D magnitude = L::Abs(a);
    const D indefinite = L::NotLess(magnitude, L::Set(kIndefinite));
    const D unstored = L::And(L::Less(magnitude, L::Set(kIndefinite)),
                              L::Or(L::Less(magnitude, L::Set(kLeastStored)), L::NotLess(magnitude, L::Set(kBeyondStored))));
    mBits = L::Select(indefinite, L::Bits(kIndefiniteBits), StoreInteger<L>(a, b));

    return L::Mask(L::Or(L::Or(found.out, unstored), L::Or(L::NotLess(found.worst, L::Set(kLimit)),
                                                            L::NotLess(found.edge, L::Bits(kEdgeLimitBits)))));
}

// Two sets of L's lanes side by side, each operation on both: a pass's steps are one long chain
// of dependent operations (the square root, the division and some hundred more), longer than
// the processor looks ahead, so the chains of two sets overlap.
template <class L>
struct Twice {
    struct D {
        typename L::D x, y;
    };
    static constexpr int kWidth = 2 * L::kWidth;

    static D Set(double v) { return {L::Set(v), L::Set(v)}; }
    static D Bits(uint64_t v) { return {L::Bits(v), L::Bits(v)}; }
#define CYLMASS_LANES_TWICE1(name) \
    static D name(D a) { return {L::name(a.x), L::name(a.y)}; }
#define CYLMASS_LANES_TWICE2(name) \
    static D name(D a, D b) { return {L::name(a.x, b.x), L::name(a.y, b.y)}; }
#define CYLMASS_LANES_TWICE3(name) \
    static D name(D a, D b, D c) { return {L::name(a.x, b.x, c.x), L::name(a.y, b.y, c.y)}; }
    CYLMASS_LANES_TWICE2(Add)
    CYLMASS_LANES_TWICE2(Sub)
    CYLMASS_LANES_TWICE2(Mul)
    CYLMASS_LANES_TWICE2(Div)
    CYLMASS_LANES_TWICE1(Sqrt)
    CYLMASS_LANES_TWICE3(Fma)
    CYLMASS_LANES_TWICE3(Fms)
    CYLMASS_LANES_TWICE3(Fnma)
    CYLMASS_LANES_TWICE2(And)
    CYLMASS_LANES_TWICE2(Or)
    CYLMASS_LANES_TWICE1(Abs)
    CYLMASS_LANES_TWICE2(Max)
    static D MaxMagnitude(D a, D b)
        requires requires { L::MaxMagnitude(a.x, b.x); }
    {
        return {L::MaxMagnitude(a.x, b.x), L::MaxMagnitude(a.y, b.y)};
    }
    static unsigned MaskNotLess(D a, D b)
        requires requires { L::MaskNotLess(a.x, b.x); }
    {
        return L::MaskNotLess(a.x, b.x) | (L::MaskNotLess(a.y, b.y) << L::kWidth);
    }
    CYLMASS_LANES_TWICE2(IntAdd)
    CYLMASS_LANES_TWICE2(IntSub)
    CYLMASS_LANES_TWICE1(ShiftLeft12)
    CYLMASS_LANES_TWICE2(IntGreater)
    CYLMASS_LANES_TWICE2(Less)
    CYLMASS_LANES_TWICE2(NotLess)
    CYLMASS_LANES_TWICE2(Equal)
    CYLMASS_LANES_TWICE3(Select)
#undef CYLMASS_LANES_TWICE1
#undef CYLMASS_LANES_TWICE2
#undef CYLMASS_LANES_TWICE3
    static D RoundToInteger(D a)
        requires requires { L::RoundToInteger(a.x); }
    {
        return {L::RoundToInteger(a.x), L::RoundToInteger(a.y)};
    }
    static D LoadPasses(const int64_t* passes) { return {L::LoadPasses(passes), L::LoadPasses(passes + L::kWidth)}; }
    static D Iota() { return {L::Iota(), L::Add(L::Iota(), L::Set(L::kWidth))}; }
    static void StoreBits(int64_t* out, D bits)
    {
        L::StoreBits(out, bits.x);
        L::StoreBits(out + L::kWidth, bits.y);
    }
    static unsigned Mask(D mask) { return L::Mask(mask.x) | (L::Mask(mask.y) << L::kWidth); }
};

// Pass numbers the square root's steps cover, 1 .. 2^52 - 1 (§3.1).
constexpr int64_t kPassLimit = int64_t{1} << 52;

// Lanes' passes from a list: those outside the covered numbers taken as 1 and left.
template <class L>
struct ListedPasses {
    const int64_t* passes;
    int count;

    // Set by Ends: every pass covered, so that whole sets of lanes load as they are.
    bool allCovered = false;

    typename L::D Load(int from, unsigned& uncovered) const
    {
        uncovered = 0;
        if (allCovered && from + L::kWidth <= count) return L::LoadPasses(passes + from);
        int64_t lanes[L::kWidth];
        for (int j = 0; j < L::kWidth; ++j) {
            const int64_t i = passes[std::min(from + j, count - 1)];
            const bool covered = i >= 1 && i < kPassLimit;
            lanes[j] = covered ? i : 1;
            uncovered |= static_cast<unsigned>(!covered) << j;
        }
        return L::LoadPasses(lanes);
    }

    // The first and last pass where the list ascends and is covered.
    bool Ends(int n, double& first, double& last)
    {
        // Strictly ascending from 1 or more to below the limit: then every pass is covered. The
        // descents counted without an early exit, so that the compiler takes the list in vectors.
        if (passes[0] < 1 || passes[n - 1] >= kPassLimit) return false;
        unsigned descents = 0;
        for (int j = 1; j < n; ++j) descents |= static_cast<unsigned>(passes[j] <= passes[j - 1]);
        if (descents != 0) return false;
        first = static_cast<double>(passes[0]);
        last = static_cast<double>(passes[n - 1]);
        allCovered = true;
        return true;
    }
};

// Consecutive passes from `first`, all of them (and the spare lanes beyond) covered.
template <class L>
struct ConsecutivePasses {
    double first;

    typename L::D Load(int from, unsigned& uncovered) const
    {
        uncovered = 0;
        return L::Add(L::Set(first + from), L::Iota());
    }

    bool Ends(int n, double& from, double& to) const
    {
        from = first;
        to = first + (n - 1);
        return true;
    }
};

// The passes of `source`, count of them.
template <class L, LaneShape kShape, class Source>
CYLMASS_LANE_INLINE int PassesOf(const LanePassConstants& c, const KnownBinades<L>& known, const Source& source,
                                 int count, int64_t* m, int* left)
{
    constexpr int kWidth = L::kWidth;
    int n = 0;
    int done = 0;
    for (; done + kWidth <= count; done += kWidth) {
        unsigned uncovered;
        const typename L::D x = source.Load(done, uncovered);
        typename L::D bits;
        const unsigned out = Lanes<L, kShape>(c, known, x, bits) | uncovered;
        L::StoreBits(m + done, bits);
        if (out != 0) [[unlikely]] {
            for (int j = 0; j < kWidth; ++j) {
                if ((out >> j) & 1) left[n++] = done + j;
            }
        }
    }
    if (done < count) {
        // The last few in a full set of lanes.
        int64_t spare[kWidth];
        unsigned uncovered;
        const typename L::D x = source.Load(done, uncovered);
        typename L::D bits;
        const unsigned out = Lanes<L, kShape>(c, known, x, bits) | uncovered;
        L::StoreBits(spare, bits);
        for (int j = 0; done + j < count; ++j) {
            m[done + j] = spare[j];
            if ((out >> j) & 1) left[n++] = done + j;
        }
    }
    return n;
}

// The known binades of a batch of ascending passes first .. last where every step has one: from
// the stretch last found (any passes between two that share the binades share them, by the same
// monotony), else from the batch's ends (LaneStepBinades, which refuses them where
// |t| <= |R|/4 fails), which then widen that stretch or replace it.
template <class L>
inline bool KnownBinadesOf(const LanePassConstants& c, LaneKnownStretch& stretch, double first, double last,
                           KnownBinades<L>& known)
{
    if (!(first >= stretch.first && last <= stretch.last)) {
        // The callers walk forward: a stretch reaching kAhead passes beyond the batch is tried
        // first, so that the batches after it find their binades known.
        constexpr double kAhead = 65536;
        const double ahead = std::min(last + kAhead, static_cast<double>(kPassLimit - 1));
        int e[5];
        double to = ahead;
        if (!LaneStepBinades(c, first, ahead, e)) {
            if (!LaneStepBinades(c, first, last, e)) return false;
            to = last;
        }
        stretch = {};
        stretch.first = first;
        stretch.last = to;
        std::copy(e, e + 5, stretch.exponents);
    }
    const int* e = stretch.exponents;
    known.root = KnownBinadeOf<L>(e[0] + 1);  // the root's step held doubled
    known.a = KnownBinadeOf<L>(e[1]);
    known.b = KnownBinadeOf<L>(e[2]);
    known.outer = KnownBinadeOf<L>(e[3]);
    known.inner = KnownBinadeOf<L>(e[4]);
    // b's low parts' sum, §3.3: be a multiple of t's lowest bit or of a's last place, al of a's
    // unit (at most twice b's), the sum below 2^14 units of b: exact where those grids are at
    // least 2^-38 units of b.
    const int grid = std::min(c.thicknessLowBit, e[1] - 63);
    known.bExactAll = grid >= e[2] - 63 - 38;
    return true;
}

// Where the term's binade is the same in every pass of a batch of known binades (first .. last,
// inside the known stretch) and inside the integer store's range (LaneTermBinade, §5): its unit,
// and k 2^S, into `known`.
template <class L>
inline bool KnownTermOf(const LanePassConstants& c, LaneKnownStretch& stretch, double first, double last,
                        KnownBinades<L>& known)
{
    // As the steps' binades: tried to the end of their stretch first, kept for the batches after.
    if (!(first >= stretch.termFirst && last <= stretch.termLast)) {
        int e;
        double to = stretch.last;
        if (!LaneTermBinade(c, stretch.exponents, first, to, e)) {
            to = last;
            if (!LaneTermBinade(c, stretch.exponents, first, to, e)) return false;
        }
        stretch.termFirst = first;
        stretch.termLast = to;
        stretch.termExponent = e;
    }
    known.term = KnownBinadeOf<L>(stretch.termExponent);
    known.kHigh = c.kHigh * c.kScale;
    known.kLow = c.kLow * c.kScale;
    return true;
}

// The kernel in the shape of what is known of the batch: with |t| <= |R|/4, and the batch's ends
// in one binade for each of the first five steps, the shape with those binades known, and so on.
// `stretch` is the caller's look-up of the binades found (LaneKnownStretch).
template <class L, class Source>
CYLMASS_LANE_INLINE int Passes(const LanePassConstants& c, LaneKnownStretch& stretch, Source source, int count,
                               int64_t* m, int* left)
{
    if (count <= 0) return 0;
    // The shapes for |t| <= |R|/4 take it from the flag (the finder of the known ones checks it
    // again): the flag must be the premise itself.
    assert(c.sterbenz == LaneSterbenz(c));
    KnownBinades<L> known{};
    double first, last;
    const bool isKnown =
        c.sterbenz && source.Ends(count, first, last) && KnownBinadesOf<L>(c, stretch, first, last, known);
    const bool isKnownTerm = isKnown && known.bExactAll && KnownTermOf<L>(c, stretch, first, last, known);
    const auto of = [&]<LaneShape kShape>() { return PassesOf<L, kShape>(c, known, source, count, m, left); };
    // Each shape's loop in a function of its own (with both radii's in one, the general shape
    // took 1.5 % more instructions).
    const auto byRadius = [&]<LaneShape kShape>() {
        return c.shortRadius ? of.template operator()<WithShortRadius(kShape)>() : of.template operator()<kShape>();
    };
    if (isKnownTerm) return byRadius.template operator()<kKnownTermShape>();
    if (isKnown && known.bExactAll) return byRadius.template operator()<kKnownExactBShape>();
    if (isKnown) return byRadius.template operator()<kKnownShape>();
    if (c.sterbenz) return byRadius.template operator()<kSterbenzShape>();
    return byRadius.template operator()<kGeneralShape>();
}

// The two entries of a version.
template <class L>
int RunOf(const LanePassConstants& c, LaneKnownStretch& stretch, int64_t first, int count, int64_t* m, int* left)
{
    if (first >= 1 && first + count + L::kWidth <= kPassLimit)
        return Passes<L>(c, stretch, ConsecutivePasses<L>{static_cast<double>(first)}, count, m, left);
    int64_t passes[kLanePassBatch];
    for (int j = 0; j < count; ++j) passes[j] = first + j;
    return Passes<L>(c, stretch, ListedPasses<L>{passes, count}, count, m, left);
}

template <class L>
int AtOf(const LanePassConstants& c, LaneKnownStretch& stretch, const int64_t* passes, int count, int64_t* m,
         int* left)
{
    return Passes<L>(c, stretch, ListedPasses<L>{passes, count}, count, m, left);
}

}  // namespace lane_pass
