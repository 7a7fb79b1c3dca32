#pragma once
// The passes of the wall sum as exact integer steps, while the running sum stays on one grid.
//
// Let the sum S lie in [2^e, 2^(e+1)) with one sign; it is M units u, M in [2^p, 2^(p+1)): for a
// normal sum u = 2^(e-52) and p = 52, for a subnormal one u = 2^-1074 and p = e + 1074. As long
// as S + term stays inside [2^e, 2^(e+1)), rounding S + term to a 64-bit significand gives S plus
// the term rounded to a multiple of 2^(e-63) = u / 2^g, g = 63 - p (11 for a normal sum; m of
// them, ties to even), and rounding that to double adds q units: floor(m / 2^g), plus one above
// the half, and in an exact tie plus one when M + floor(m / 2^g) is odd. The pass is then M += q,
// an integer step that depends on the sum only through the parity of M in a tie. A block of
// passes therefore sums to one of two integers, for an even and an odd M at its start, and is
// exact when every pass of it stays in the binade.
//
// Where double arithmetic rounds to nearest, a double-precision model of the term decides most
// passes' q without their exact steps (TermFilter.h); only the passes it cannot decide take them.

#include <cstdint>

#include "calc/sum/TermFilter.h"
#include "calc/sum/WallPass.h"

// One block's summary for a sum assumed to lie in a given binade with a given sign.
struct BinadeBlock {
    int64_t growth[2] = {0, 0};  // the sum of q over the block, for an even and an odd M at its start
    // Bounds on P + floor(m / 2^g) over the passes, P the growth before the pass (even start; an
    // odd start differs by at most one). The block is exact for a start M with M + low - 1 > 2^p
    // and M + high + 1 < 2^(p+1) - 1: then every pass stays strictly inside the binade.
    int64_t low = 0;
    int64_t high = 0;
};

// The bounds of a block that is not to be used: no start M fits them.
constexpr int64_t kMixedSigns = int64_t{1} << 62;

// Blocks at most this long cannot wrap their 64-bit integers: every q is at most 2^52 + 1.
constexpr int64_t kMaxBlockPasses = 1024;

// The grid's p for a sum in [2^e, 2^(e+1)) (e the unbiased exponent, -1074 .. 1023), and the
// exponent of its unit.
inline int GridTop(int e) { return e >= -1022 ? 52 : e + 1074; }
inline int GridUnitExponent(int e) { return e >= -1022 ? e - 52 : -1074; }

// The smallest p the summaries take: below it the unit's share of the sum is too coarse for the
// shifts of 64-bit integers (and the terms are about as large as the sum anyway).
constexpr int kMinGridTop = 12;

// Whether a block summary holds for a sum of M units at its start, on a grid of top p.
inline bool BlockFits(const BinadeBlock& block, int64_t m, int top = 52)
{
    const int64_t low = int64_t{1} << top;
    const int64_t high = int64_t{1} << (top + 1);
    return m + block.low - 1 > low && m + block.high + 1 < high - 1;
}

// What the filter does for passes from .. to of one binade, decided from the range's ends.
struct FilterPlan {
    int64_t from = 1;
    int64_t to = 0;          // empty: plan again
    bool active = false;
    bool away = true;        // the terms move the sum away from zero
    double halfWidth = 1;    // the batches' band (TermBatches.h)
    TermBand band;           // single passes, the model's own evaluation
    bool singles = false;    // whether a pass the batches leave is tried with it
};

// The wall term's constants for one binade.
template <class X>
struct BinadeTerms {
    // The pass's constants with k = pi*H times 2^(63-e), negated for a negative sum: the term in
    // units of u / 2^g comes out of the pass's last product, exactly, because a power of two does
    // not change the rounding of a product that stays far inside the extended range.
    WallPassConstants<X> scaled;
    // Whether the thread's double arithmetic rounds to nearest (with gradual underflow): only then may a
    // double-precision model of the term decide a pass instead of the exact steps.
    bool doublesNearest = false;
    int shift = 11;  // g
    // The term in units for the filter; not covered: every pass takes the exact steps.
    TermModel model;
    // Kept for the passes it covers, planned again for others.
    FilterPlan plan;
};

// Pass i's m: its literal term in units of u / 2^g, rounded to an integer, nearest even (the
// integer store of the product by a binade's scaled constants, BinadeTerms::scaled).
template <class X>
[[gnu::always_inline]] inline int64_t ExactGridUnits(const WallPassConstants<X>& scaled, int64_t i)
{
    return RoundToInteger(WallTerm(X::FromInt(i), scaled));
}

// Plans the filter for the passes from .. to (a summary of passes inside them reuses the plan).
template <class X>
void PlanFilter(BinadeTerms<X>& terms, int64_t from, int64_t to);

// The constants for a sum of the given sign in [2^e, 2^(e+1)), e = exponent - 1023: exponent is
// the biased double exponent for a normal sum (1 .. 2046), below 1 for the binades inside the
// subnormal range (e >= kMinGridTop - 1074). With the run's parameters, the filter's model too.
template <class X>
BinadeTerms<X> TermsForBinade(const WallPassConstants<X>& c, int exponent, bool negative, bool doublesNearest,
                              const TermParameters* parameters = nullptr)
{
    const int e = exponent - kDoubleBias;
    // The term in units of u / 2^g = 2^(e - 63), of the sum's sign.
    const X scale = ExtendedPowerOfTwo<X>(63 - e, negative);
    BinadeTerms<X> terms{{c.radius, c.thickness, c.k * scale}, doublesNearest, 63 - GridTop(e), TermModel{}, FilterPlan{}};
    if (parameters != nullptr && doublesNearest) terms.model = MakeTermModel(*parameters, GridUnitExponent(e), negative);
    return terms;
}

// Summarises the passes first .. first + passes - 1 in blocks of blockPasses (the last may be
// shorter), writing ceil(passes / blockPasses) summaries to out. With the x87 register it needs
// the control word at 64-bit precision, rounding to nearest, invalid operation masked
// (X87Register::ControlWordReady). Instantiated for the x87 register, where there is one, and for the
// software type.
template <class X>
void SummariseBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                           BinadeBlock* out);

// Whether the filter is expected to take most passes of a run of n, for the choice between the
// scheme and the literal loop: planned for the second half of the passes, on the grid the sum of
// the real terms reaches by the last, with this thread's double rounding.
template <class X>
bool FilterExpectedFor(int32_t n, double h, double t, double r);

// For the tests: how the filter took the passes of a summary, every decision checked against the
// pass's exact steps.
struct FilterCheck {
    int64_t batched = 0;     // passes decided in batches
    int64_t single = 0;      // decided one by one
    int64_t exact = 0;       // left to the exact steps
    int64_t mismatches = 0;  // decisions the exact steps contradict (an exact tie counts as one)
    int64_t beyondGrid = 0;  // decided passes whose term no block on the grid can hold: not compared
    double worstShare = 0;   // the largest |model - literal term / u|, as a share of the bound
    double worstBatchShare = 0;  // the same for the batches' values, against their half-width's
};

// SummariseBinadeBlocks with the check; gives the same summaries.
template <class X>
void CheckBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                       BinadeBlock* out, FilterCheck& check);
