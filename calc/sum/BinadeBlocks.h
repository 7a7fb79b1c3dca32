#pragma once
// The passes of the wall sum as exact integer steps, while the running sum stays in one binade.
//
// Let the sum S lie in [2^e, 2^(e+1)) with one sign; it is M units u = 2^(e-52), M in [2^52, 2^53).
// As long as S + term stays inside that binade, rounding S + term to a 64-bit significand gives
// S plus the term rounded to a multiple of u/2048 (m of them, ties to even), and rounding that to
// double adds q units: floor(m/2048), plus one above the half, and in an exact tie plus one when
// M + floor(m/2048) is odd. The pass is then M += q, an integer step that depends on the sum only
// through the parity of M in a tie. A block of passes therefore sums to one of two integers, for
// an even and an odd M at its start, and is exact when every pass of it stays in the binade.

#include <cstdint>

#include "calc/sum/WallPass.h"

// One block's summary for a sum assumed to lie in a given binade with a given sign.
struct BinadeBlock {
    int64_t growth[2] = {0, 0};  // the sum of q over the block, for an even and an odd M at its start
    // Bounds on P + floor(m/2048) over the passes, P the growth before the pass (even start; an
    // odd start differs by at most one). The block is exact for a start M with M + low - 1 > 2^52
    // and M + high + 1 < 2^53 - 1: then every pass stays strictly inside the binade.
    int64_t low = 0;
    int64_t high = 0;
};

// The bounds of a block that is not to be used: no start M fits them.
constexpr int64_t kMixedSigns = int64_t{1} << 62;

// Blocks at most this long cannot wrap their 64-bit integers: every q is at most 2^52 + 1.
constexpr int64_t kMaxBlockPasses = 1024;

// Whether a block summary holds for a sum of M units at its start.
inline bool BlockFits(const BinadeBlock& block, int64_t m)
{
    constexpr int64_t kLow = int64_t{1} << 52;
    constexpr int64_t kHigh = int64_t{1} << 53;
    return m + block.low - 1 > kLow && m + block.high + 1 < kHigh - 1;
}

// The wall term's constants for one binade.
template <class X>
struct BinadeTerms {
    // The pass's constants with k = pi*H times 2^(63-e), negated for a negative sum: the term in
    // units of u/2048 comes out of the pass's last product, exactly, because a power of two does
    // not change the rounding of a product that stays far inside the extended range.
    WallPassConstants<X> scaled;
    // Whether the thread's double unit rounds to nearest (with gradual underflow): only then may a
    // double-precision model of the term decide a pass instead of the exact steps.
    bool doublesNearest = false;
};

// The constants for the binade of the biased double exponent `exponent` (1 .. 2046), of the
// given sign.
template <class X>
BinadeTerms<X> TermsForBinade(const WallPassConstants<X>& c, int exponent, bool negative, bool doublesNearest)
{
    // u/2048 = 2^(e - 63) with e = exponent - 1023; the power of two is built from its fields.
    const X scale = X::FromBits({negative, static_cast<uint16_t>(16383 + 1086 - exponent), uint64_t{1} << 63});
    return {{c.radius, c.thickness, c.k * scale}, doublesNearest};
}

// Summarises the passes first .. first + passes - 1 in blocks of blockPasses (the last may be
// shorter), writing ceil(passes / blockPasses) summaries to out. With the x87 register it needs
// the unit at 64-bit precision, rounding to nearest, invalid operation masked
// (X87Register::UnitReady). Instantiated for the x87 register, where there is one, and for the
// software type.
template <class X>
void SummariseBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                           BinadeBlock* out);
