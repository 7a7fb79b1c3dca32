#pragma once
// The lanes' exact pass, written once over a lane type L (LaneExactPass.h; LANEPASS.md derives
// each step). Included only by the files that instantiate it, after <cstdint> and
// LaneExactPass.h: an x86 one inside a target region, where every function defined here is
// compiled for that instruction set.
//
// L gives D (kWidth doubles, also used as lane masks: all bits set or none) and Set, Bits (a bit
// pattern in every lane), Add, Sub, Mul, Div, Sqrt, Fma (a*b + c), Fms (a*b - c), Fnma (c - a*b),
// And, Or, Abs, Max (the second operand where either is not a number), IntAdd, IntSub, ShiftLeft12
// (64-bit integers on the bits), IntGreater (signed 64-bit), Less, NotLess, Equal (masks), Select (mask ? a : b),
// LoadPasses (64-bit integers 0 .. 2^52 - 1 as doubles), Iota (lane j: j), StoreBits, Mask (lane j's
// mask in bit j). Optionally RoundToInteger (doubles below 2^63 to the nearest 64-bit integer,
// ties to even), which the integer store then takes instead of its shifts.

// Every step inlined into the kernel where the build optimises; unoptimised (the debug and
// sanitised builds) each keeps a frame of its own, which keeps the kernel's frame small enough for
// the sum's workers' small stacks.
#if defined(__OPTIMIZE__)
#define CYLMASS_LANE_INLINE [[gnu::always_inline]] inline
#else
#define CYLMASS_LANE_INLINE inline
#endif

namespace lane_pass {

constexpr uint64_t kExponentBits = 0x7FF0000000000000;
constexpr uint64_t kFractionBits = 0x000FFFFFFFFFFFFF;
constexpr double kShift = 0x1.8p52;  // (y + kShift) - kShift rounds |y| < 2^51 to an integer, ties to even
constexpr uint64_t kShiftBits = 0x4338000000000000;
// From the bits of a binade 2^E to those of 1.5 2^(E - 11) = 1.5 2^52 u: (v + that) - that rounds
// |v| < 2^51 u to a multiple of u, ties to even (LANEPASS.md 2).
constexpr uint64_t kToUnitShift = (uint64_t{1} << 51) - (uint64_t{11} << 52);
// A rounded step is taken only where its offset lies this far inside a rounding interval: every
// step's error is below 2^-32 of the 64-bit unit (LANEPASS.md 3).
constexpr double kLimit = 0.5 - 0x1p-30;
// b's offset at most this many units (larger only where a + t cancels).
constexpr double kMaxSumOffset = 0x1p14;
// The lanes' integer store: terms of 2^23 .. 2^63 - 2^14 in magnitude (below, a term's rest on
// the grid could need more than a double; above, its nearest integer could reach 2^63), and the
// indefinite from 2^63.
constexpr double kLeastStored = 0x1p23;
constexpr double kBeyondStored = 0x1p63 - 0x1p14;
constexpr double kIndefinite = 0x1p63;
constexpr double kHighShift = 0x1.8p64;  // (y + kHighShift) - kHighShift: y to a multiple of 2^12, |y| < 2^63

// What the steps found against taking the lanes: the largest offset of an inexact step from the
// integers (must stay below kLimit), the largest distance of a step's high part into its binade
// (below), and the lanes left out for other reasons (all bits set).
template <class L>
struct Findings {
    typename L::D worst;
    typename L::D edge;
    typename L::D out;
};

// v's fraction field less kLaneEdge, modulo 2^52: at most kFractionBits - 2 kLaneEdge where the
// field lies kLaneEdge or more from both ends of the binade (zeros are not). Its bits read as a
// double (exponent field 0) order as the integers do, so the largest is kept by a double maximum.
template <class L>
CYLMASS_LANE_INLINE typename L::D EdgeDistance(typename L::D v)
{
    return L::And(L::IntSub(v, L::Bits(kLaneEdge)), L::Bits(kFractionBits));
}
constexpr uint64_t kEdgeLimitBits = kFractionBits - 2 * kLaneEdge + 1;  // and beyond: near an edge

// vl rounded to a multiple k u of the unit u, ties to even (k even where k u is: the shift is an
// even multiple of u), by the shift 1.5 2^52 u of that unit; two operations on the chain.
template <class L>
CYLMASS_LANE_INLINE typename L::D ToUnit(typename L::D vl, typename L::D unitShift)
{
    return L::Sub(L::Add(vl, unitShift), unitShift);
}

// The distance of vl / u from the multiple `low` rounded to: vl - low is exact (the two within half
// a unit of each other), the product by 1 / u too.
template <class L>
CYLMASS_LANE_INLINE typename L::D Offset(typename L::D vl, typename L::D low, typename L::D inverse)
{
    return L::Abs(L::Mul(L::Sub(vl, low), inverse));
}

// The value vh + vl (vh's grid point, vl the rest, within the step's bound of the exact result)
// rounded to 64 bits: vh stays the high part, the returned low part is k * u with u = 2^(E - 63)
// the 64-bit unit of vh's binade 2^E and k the nearest integer to vl / u, ties to even. vh's
// binade edges are recorded in `found`.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundCore(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    using D = typename L::D;
    const D binade = L::And(vh, L::Bits(kExponentBits));  // 2^E
    found.edge = L::Max(found.edge, EdgeDistance<L>(vh));
    return ToUnit<L>(vl, L::IntAdd(binade, L::Bits(kToUnitShift)));
}

// 1 / u for v's binade 2^E: 2^(63 - E).
template <class L>
CYLMASS_LANE_INLINE typename L::D Inverse(typename L::D v)
{
    return L::IntSub(L::Bits(uint64_t{2109} << 52), L::And(v, L::Bits(kExponentBits)));
}

// A rounded step: its offset counted against kLimit.
template <class L>
CYLMASS_LANE_INLINE typename L::D Round(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    const typename L::D low = RoundCore<L>(vh, vl, found);
    found.worst = L::Max(found.worst, Offset<L>(vl, low, Inverse<L>(vh)));
    return low;
}

// A step whose vh + vl is its exact result: an exact tie is rounded to even like any other offset.
// Where vl is zero the result is vh itself, a double, whatever its place in its binade (the
// differences of noise-dominated squares are often a power of two): no edge to look at.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundExact(typename L::D vh, typename L::D vl, Findings<L>& found)
{
    using D = typename L::D;
    const D binade = L::And(vh, L::Bits(kExponentBits));
    found.edge = L::Max(found.edge, L::Select(L::Equal(vl, L::Set(0)), L::Set(0), EdgeDistance<L>(vh)));
    return ToUnit<L>(vl, L::IntAdd(binade, L::Bits(kToUnitShift)));
}

// A step exact in the lanes `exact` (vh + vl is its result): there an exact tie is rounded to
// even like any other offset, elsewhere the offset is counted.
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundExactWhere(typename L::D vh, typename L::D vl, Findings<L>& found,
                                                            typename L::D exact)
{
    using D = typename L::D;
    const D zero = L::Set(0);
    const D binade = L::And(vh, L::Bits(kExponentBits));
    const D low = ToUnit<L>(vl, L::IntAdd(binade, L::Bits(kToUnitShift)));
    found.worst = L::Max(found.worst, L::Select(exact, zero, Offset<L>(vl, low, Inverse<L>(vh))));
    // An exact vh alone is the result itself, as in RoundExact.
    found.edge = L::Max(found.edge, L::Select(L::And(exact, L::Equal(vl, zero)), zero, EdgeDistance<L>(vh)));
    return low;
}

// A batch's steps whose binade is the same in every lane (KnownBinades): the bits of 1 / u and of
// the shift 1.5 2^52 u of it. Held as one word each and set in the lanes where they are used: a
// batch's findings are then a few words to write, not a few kilobytes of the widest kernels'
// copies, and the kernel's loop keeps them in registers or reads each from one place.
template <class L>
struct KnownBinade {
    uint64_t inverse, unitShift;
};

// Round with vh's binade known: no edge to look at (the batch's ends were).
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundKnown(typename L::D vl, const KnownBinade<L>& binade,
                                                       Findings<L>& found)
{
    const typename L::D low = ToUnit<L>(vl, L::Bits(binade.unitShift));
    found.worst = L::Max(found.worst, Offset<L>(vl, low, L::Bits(binade.inverse)));
    return low;
}

// The same for a step exact in the lanes `exact` (all lanes where the mask is all set).
template <class L>
CYLMASS_LANE_INLINE typename L::D RoundKnownExactWhere(typename L::D vl, const KnownBinade<L>& binade,
                                                                 Findings<L>& found, typename L::D exact)
{
    const typename L::D low = ToUnit<L>(vl, L::Bits(binade.unitShift));
    found.worst = L::Max(found.worst, L::Select(exact, L::Set(0), Offset<L>(vl, low, L::Bits(binade.inverse))));
    return low;
}

template <class L>
CYLMASS_LANE_INLINE typename L::D RoundKnownExact(typename L::D vl, const KnownBinade<L>& binade)
{
    return ToUnit<L>(vl, L::Bits(binade.unitShift));
}

// The binades of the first five steps' high parts (d, a, b, the squares), the same in every lane
// of a batch of ascending passes: each high part is a monotone function of the pass number (a
// correctly rounded root, products by a constant, a sum with a constant, squares of values of one
// sign), so where both ends of the batch lie in one binade, far from its edges, so does every
// pass between them (LANEPASS.md 5). bExact: b's low parts' sum exact in every lane.
template <class L>
struct KnownBinades {
    KnownBinade<L> root, a, b, outer, inner;
    bool bExactAll = false;  // b's low parts' sum exact in every lane
    // Where the term's binade is known (KnownTermOf): the term's by 2^S, and k 2^S.
    KnownBinade<L> term;
    double kHigh, kLow;
};

// Error-free sum: s + e = a + b exactly.
template <class L>
CYLMASS_LANE_INLINE void TwoSum(typename L::D a, typename L::D b, typename L::D& s, typename L::D& e)
{
    s = L::Add(a, b);
    const typename L::D bb = L::Sub(s, a);
    e = L::Add(L::Sub(a, L::Sub(s, bb)), L::Sub(b, bb));
}

// Error-free difference: s + e = a - b exactly.
template <class L>
CYLMASS_LANE_INLINE void TwoDifference(typename L::D a, typename L::D b, typename L::D& s,
                                                 typename L::D& e)
{
    s = L::Sub(a, b);
    const typename L::D bb = L::Sub(s, a);
    e = L::Sub(L::Sub(a, L::Sub(s, bb)), L::Add(b, bb));
}

// What the kernel knows of a batch, each a version of it: |t| <= |R|/4 (sterbenz), R of at most
// 41 significant bits (shortRadius), the first five steps' binades the same in every lane (known),
// and with them b's low parts' sum exact in every lane (bExact) and the term's binade the same in
// every lane, inside the integer store's range (knownTerm).
struct LaneShape {
    bool sterbenz = false;
    bool shortRadius = false;
    bool known = false;
    bool bExact = false;
    bool knownTerm = false;
};

// The integer store of A + B, A of binade 2^23 .. 2^62 and B below 2^13.3 of its 64-bit units
// (LANEPASS.md 3.7): A = H + r with H = A rounded to a multiple of 2^12 (even) and r exact, z = r + B
// exact, m = H + RNE(z), as 64-bit integers.
template <class L>
CYLMASS_LANE_INLINE typename L::D StoreInteger(typename L::D a, typename L::D b)
{
    using D = typename L::D;
    const D highShift = L::Set(kHighShift);
    const D high = L::Sub(L::Add(a, highShift), highShift);
    const D z = L::Add(L::Sub(a, high), b);
    if constexpr (requires { L::RoundToInteger(z); }) {
        // A lane type with a conversion to 64-bit integers, ties to even: H exactly, z rounded.
        return L::IntAdd(L::RoundToInteger(high), L::RoundToInteger(z));
    }
    const D shift = L::Set(kShift);
    const D lowBits = L::IntSub(L::Add(z, shift), L::Bits(kShiftBits));
    const D highBits = L::ShiftLeft12(L::IntSub(L::Fma(high, L::Set(0x1p-12), shift), L::Bits(kShiftBits)));
    return L::IntAdd(highBits, lowBits);
}

// The passes given as doubles in x, kWidth of them: their m into bits (64-bit integers); the
// returned mask marks the lanes left.
template <class L, LaneShape kShape>
CYLMASS_LANE_INLINE typename L::D Lanes(const LanePassConstants& c, const KnownBinades<L>& known,
                                                  typename L::D x, typename L::D& mBits)
{
    using D = typename L::D;
    constexpr bool kSterbenz = kShape.sterbenz;
    constexpr bool kShortRadius = kShape.shortRadius;
    constexpr bool kKnown = kShape.known;
    Findings<L> found{L::Set(0), L::Set(0), L::Set(0)};

    // s = sqrt(i): d the double root, i - d^2 exact by one fused operation, the correction
    // (i - d^2) (0.5 / d) within 2^-41 of the unit (LANEPASS.md 3.1).
    const D d = L::Sqrt(x);
    const D zero = L::Set(0);
    const D residual = L::Fnma(d, d, x);
    // 0.5 / d is divided while the residual is formed: the division off the residual's chain.
    const D delta = L::Mul(residual, L::Div(L::Set(0.5), d));
    const D sl = kKnown ? RoundKnown<L>(delta, known.root, found) : Round<L>(d, delta, found);

    // a = s R: the product's error exact, the low part's product rounded once; exact where R has
    // at most 41 significant bits (LANEPASS.md 3.2).
    const D radius = L::Set(c.radius);
    const D ap = L::Mul(d, radius);
    const D aRest = L::Fma(sl, radius, L::Fms(d, radius, ap));
    D al;
    if constexpr (kKnown) {
        al = kShortRadius ? RoundKnownExact<L>(aRest, known.a) : RoundKnown<L>(aRest, known.a, found);
    } else {
        al = kShortRadius ? RoundExact<L>(ap, aRest, found) : Round<L>(ap, aRest, found);
    }

    // b = a + t: the high parts' sum exact (by the shorter form where |t| <= |R|/4 <= |a|), the
    // low parts' sum exact where it has no error.
    D bs, be, bRest, bError;
    const D thickness = L::Set(c.thickness);
    if constexpr (kSterbenz) {
        bs = L::Add(ap, thickness);
        be = L::Sub(thickness, L::Sub(bs, ap));
    } else {
        TwoSum<L>(ap, thickness, bs, be);
    }
    D bl;
    if constexpr (kKnown && kShape.bExact) {
        bl = RoundKnownExact<L>(L::Add(be, al), known.b);
    } else if constexpr (kKnown) {
        bl = RoundKnownExactWhere<L>(L::Add(be, al), known.b, found, L::Bits(known.bExactAll ? ~uint64_t{0} : 0));
    } else {
        TwoSum<L>(be, al, bRest, bError);
        bl = RoundExactWhere<L>(bs, bRest, found, L::Equal(bError, zero));
    }
    if constexpr (!kSterbenz) {
        // Where a + t cancels, b's binade can lie below bs's: its rest then many units.
        found.out = L::Or(found.out, L::NotLess(L::Abs(L::Mul(bRest, Inverse<L>(bs))), L::Set(kMaxSumOffset)));
    }

    // The squares: the high square's error exact, the cross term 2 h l rounded once, l^2 below
    // the bound.
    const D op = L::Mul(bs, bs);
    const D oRest = L::Fma(L::Add(bs, bs), bl, L::Fms(bs, bs, op));
    const D ol = kKnown ? RoundKnown<L>(oRest, known.outer, found) : Round<L>(op, oRest, found);
    const D ip = L::Mul(ap, ap);
    const D iRest = L::Fma(L::Add(ap, ap), al, L::Fms(ap, ap, ip));
    const D il = kKnown ? RoundKnown<L>(iRest, known.inner, found) : Round<L>(ip, iRest, found);

    // diff = outer - inner: where the squares are within a factor of two of each other (always
    // for |t| <= |R|/4) both differences are exact and so is their sum; elsewhere exact where
    // neither difference has an error, else rounded once.
    D dh, dl;
    if constexpr (kSterbenz) {
        // Then diff is also its own 64-bit rounding: a multiple of the smaller square's unit below
        // 2^64 of them (LANEPASS.md 3.5), so no rounding at all.
        TwoSum<L>(L::Sub(op, ip), L::Sub(ol, il), dh, dl);
    } else {
        D ds, de, ws, we, rest;
        TwoDifference<L>(op, ip, ds, de);
        TwoDifference<L>(ol, il, ws, we);
        TwoSum<L>(ds, L::Add(de, ws), dh, rest);
        dl = RoundExactWhere<L>(dh, rest, found, L::And(L::Equal(de, zero), L::Equal(we, zero)));
    }

    if constexpr (kShape.knownTerm) {
        // term 2^S = k 2^S diff, with k 2^S = kHigh 2^S + kLow 2^S exactly, the term's binade and
        // its range for the store known (LANEPASS.md 5): A = tp, B = tl.
        const D kh = L::Set(known.kHigh);
        const D tp = L::Mul(kh, dh);
        const D tl = RoundKnown<L>(L::Fma(kh, dl, L::Fma(L::Set(known.kLow), dh, L::Fms(kh, dh, tp))), known.term, found);
        mBits = StoreInteger<L>(tp, tl);
        return L::Or(found.out, L::NotLess(found.worst, L::Set(kLimit)));
    }

    // term = k diff, with k = kHigh + kLow (scaled by 2^kExponent below).
    const D kh = L::Set(c.kHigh);
    const D tp = L::Mul(kh, dh);
    const D tl = Round<L>(tp, L::Fma(kh, dl, L::Fma(L::Set(c.kLow), dh, L::Fms(kh, dh, tp))), found);

    // The integer store: T 2^S = A + B exactly; outside A's range the lane is left, or beyond it
    // the indefinite (LANEPASS.md 3.7).
    const D scale = L::Set(c.kScale);
    const D a = L::Mul(tp, scale);
    const D b = L::Mul(tl, scale);
    const D magnitude = L::Abs(a);
    const D indefinite = L::NotLess(magnitude, L::Set(kIndefinite));
    const D unstored = L::And(L::Less(magnitude, L::Set(kIndefinite)),
                              L::Or(L::Less(magnitude, L::Set(kLeastStored)), L::NotLess(magnitude, L::Set(kBeyondStored))));
    mBits = L::Select(indefinite, L::Bits(uint64_t{1} << 63), StoreInteger<L>(a, b));

    return L::Or(L::Or(found.out, unstored),
                 L::Or(L::NotLess(found.worst, L::Set(kLimit)), L::NotLess(found.edge, L::Bits(kEdgeLimitBits))));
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

// Pass numbers the square root's steps cover, 1 .. 2^52 - 1 (LANEPASS.md 3.1).
constexpr int64_t kPassLimit = int64_t{1} << 52;

// Lanes' passes from a list: those outside the covered numbers taken as 1 and left.
template <class L>
struct ListedPasses {
    const int64_t* passes;
    int count;

    // Set by Ends: every pass covered, so that whole sets of lanes load as they are.
    mutable bool allCovered = false;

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
    bool Ends(int n, double& first, double& last) const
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
CYLMASS_LANE_INLINE int PassesOf(const LanePassConstants& c, const KnownBinades<L>& known,
                                           const Source& source, int count, int64_t* m, int* left)
{
    constexpr int kWidth = L::kWidth;
    int n = 0;
    int done = 0;
    for (; done + kWidth <= count; done += kWidth) {
        unsigned uncovered;
        const typename L::D x = source.Load(done, uncovered);
        typename L::D bits;
        const unsigned out = L::Mask(Lanes<L, kShape>(c, known, x, bits)) | uncovered;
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
        const unsigned out = L::Mask(Lanes<L, kShape>(c, known, x, bits)) | uncovered;
        L::StoreBits(spare, bits);
        for (int j = 0; done + j < count; ++j) {
            m[done + j] = spare[j];
            if ((out >> j) & 1) left[n++] = done + j;
        }
    }
    return n;
}

// The known binades of a batch of ascending passes first .. last where every step has one: from
// the stretch the constants last found (any passes between two that share the binades share them,
// by the same monotony), else from the batch's ends, which then widen that stretch or replace it.
template <class L>
inline bool KnownBinadesOf(const LanePassConstants& c, double first, double last, KnownBinades<L>& known)
{
    LanePassConstants::KnownStretch& stretch = c.known;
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
    KnownBinade<L>* steps[5] = {&known.root, &known.a, &known.b, &known.outer, &known.inner};
    for (int j = 0; j < 5; ++j) {
        // 2^(63 - e) and 1.5 2^(e - 11) from their fields (e within +-400 here, LANEPASS.md 4).
        steps[j]->inverse = static_cast<uint64_t>(63 - e[j] + 1023) << 52;
        steps[j]->unitShift = (static_cast<uint64_t>(e[j] - 11 + 1023) << 52) | (uint64_t{1} << 51);
    }
    // b's low parts' sum: be a multiple of t's lowest bit or of a's last place, al of a's unit
    // (at most twice b's), the sum below 2^14 units of b: exact where those grids are at least
    // 2^-38 units of b.
    const int grid = std::min(c.thicknessLowBit, e[1] - 63);
    known.bExactAll = grid >= e[2] - 63 - 38;
    return true;
}

// Where the term's binade is the same in every pass of a batch of known binades (first .. last,
// inside the constants' known stretch) and inside the integer store's range (LaneTermBinade): its
// unit, and k 2^S, into `known`.
template <class L>
inline bool KnownTermOf(const LanePassConstants& c, double first, double last, KnownBinades<L>& known)
{
    // As the steps' binades: tried to the end of their stretch first, kept for the batches after.
    LanePassConstants::KnownStretch& stretch = c.known;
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
    const int eHigh = stretch.termExponent;
    known.term.inverse = static_cast<uint64_t>(63 - eHigh + 1023) << 52;
    known.term.unitShift = (static_cast<uint64_t>(eHigh - 11 + 1023) << 52) | (uint64_t{1} << 51);
    known.kHigh = c.kHigh * c.kScale;
    known.kLow = c.kLow * c.kScale;
    return true;
}

// The kernel for the constants' shape: with |t| <= |R|/4, and the batch's ends in one binade
// for each of the first five steps, the shape with those binades known.
template <class L, class Source>
CYLMASS_LANE_INLINE int Passes(const LanePassConstants& c, const Source& source, int count, int64_t* m,
                                         int* left)
{
    if (count <= 0) return 0;
    // Not zeroed: a shape reads only what KnownBinadesOf and KnownTermOf set for it, and zeroing
    // kilobytes of wide constants cost a twentieth of a batch of 256 passes.
    KnownBinades<L> known;
    double first, last;
    const bool isKnown = c.sterbenz && source.Ends(count, first, last) && KnownBinadesOf<L>(c, first, last, known);
    const auto of = [&]<LaneShape kShape>() { return PassesOf<L, kShape>(c, known, source, count, m, left); };
    if (isKnown && known.bExactAll && KnownTermOf<L>(c, first, last, known)) {
        return c.shortRadius ? of.template operator()<LaneShape{true, true, true, true, true}>()
                             : of.template operator()<LaneShape{true, false, true, true, true}>();
    }
    if (isKnown && known.bExactAll) {
        return c.shortRadius ? of.template operator()<LaneShape{true, true, true, true}>()
                             : of.template operator()<LaneShape{true, false, true, true}>();
    }
    if (isKnown) {
        return c.shortRadius ? of.template operator()<LaneShape{true, true, true, false}>()
                             : of.template operator()<LaneShape{true, false, true, false}>();
    }
    if (c.sterbenz) {
        return c.shortRadius ? of.template operator()<LaneShape{true, true, false, false}>()
                             : of.template operator()<LaneShape{true, false, false, false}>();
    }
    return c.shortRadius ? of.template operator()<LaneShape{false, true, false, false}>()
                         : of.template operator()<LaneShape{false, false, false, false}>();
}

// The two entries of a version.
template <class L>
int RunOf(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left)
{
    if (first >= 1 && first + count + L::kWidth <= kPassLimit)
        return Passes<L>(c, ConsecutivePasses<L>{static_cast<double>(first)}, count, m, left);
    int64_t passes[kLanePassBatch];
    for (int j = 0; j < count; ++j) passes[j] = first + j;
    return Passes<L>(c, ListedPasses<L>{passes, count}, count, m, left);
}

template <class L>
int AtOf(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left)
{
    return Passes<L>(c, ListedPasses<L>{passes, count}, count, m, left);
}

}  // namespace lane_pass
