#pragma once
// The rounding rule of one pass on a binade's grid, stated once for every way of summing passes.

#include <algorithm>
#include <cstdint>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/GrowthLanes.h"

// The exact steps' q without the tie's parity, and whether the pass is an exact tie: the rule of
// BlockGrowth::AddExact, for the checks that compare a decision with it.
struct ExactUnits {
    int64_t nearest;
    bool tie;
};

inline ExactUnits ExactNearest(int64_t m, int shift)
{
    const int64_t half = int64_t{1} << (shift - 1);
    const int64_t rest = m & (2 * half - 1);
    return {(m >> shift) + (rest > half ? 1 : 0), rest == half};
}

// The q of the passes of one block, in order, from each pass's m (the term in units of u / 2^g,
// rounded to nearest even) or, where the filter decides it, from the model, and the block's
// summary from them.
// kShift: g where it is known when compiling (11, for normal sums), else 0 and g is given.
template <int kShift>
class BlockGrowth {
public:
    explicit BlockGrowth(int shift) : shift_(kShift != 0 ? kShift : shift), half_(int64_t{1} << (shift_ - 1)) {}

    [[gnu::always_inline]] void AddExact(int64_t m)
    {
        negatives_ |= static_cast<uint64_t>(m);
        positives_ |= 0 - static_cast<uint64_t>(m);
        const int64_t whole = m >> shift_;  // floor(m / 2^g)
        const int64_t rest = m & (2 * half_ - 1);
        int64_t q = whole + ((rest + half_ - 1) >> shift_);  // up above the half
        // An exact tie goes to the even sum, M + whole. Rare (one pass in about 2^g), so a branch
        // keeps the parity off the loop's critical path.
        if (rest == half_) [[unlikely]] {
            const int64_t up = (even_ ^ whole) & 1;
            const int64_t oddUp = (~(even_ + oddLead_) ^ whole) & 1;
            q += up;
            oddLead_ += oddUp - up;
        }
        even_ += q;
    }

    // m[0 .. count - 1] in order, as AddExact each: the stretches without a tie in lanes, each set
    // of lanes with a tie (about one pass in 2^g) and the last few pass by pass. Each turn takes at
    // least one pass.
    void AddExactRun(const int64_t* m, int64_t count)
    {
        int64_t done = 0;
        while (done < count) {
            const TieFreeGrowth lanes = AddTieFree(m + done, count - done, shift_);
            even_ += lanes.growth;
            negatives_ |= lanes.negatives;
            positives_ |= lanes.positives;
            done += lanes.passes;
            const int64_t end = std::min(count, done + kGrowthLanes);
            for (; done < end; ++done) AddExact(m[done]);
        }
    }

    // Decided passes: round(term / u) each, the same for either start, of the sign the filter
    // proved for their terms (away from zero: none negative).
    void AddDecided(int64_t units, bool away)
    {
        (away ? positives_ : negatives_) |= uint64_t{1} << 63;
        even_ += units;
    }

    // The growth so far for an even start.
    int64_t Even() const { return even_; }

    BinadeBlock Summary() const
    {
        // Each q is floor(m / 2^g) or one more, so with terms of one sign the growth is monotone
        // and the passes' M + floor(m / 2^g) lie between the block's ends; mixed signs are not
        // summarised.
        BinadeBlock block;
        block.growth[0] = even_;
        block.growth[1] = even_ + oddLead_;
        if (static_cast<int64_t>(negatives_) >= 0) {
            block.low = 0;
            block.high = even_;
        } else if (static_cast<int64_t>(positives_) >= 0) {
            block.low = even_ - 1;
            block.high = 0;
        } else {
            block.low = -kMixedSigns;
            block.high = kMixedSigns;
        }
        return block;
    }

private:
    int shift_;
    int64_t half_;
    int64_t even_ = 0;       // growth so far for an even start
    int64_t oddLead_ = 0;    // how far an odd start is ahead of it: 0 before the first tie, then +-1
    uint64_t negatives_ = 0; // sign bit set once a term was negative
    uint64_t positives_ = 0; // once one was positive, or the indefinite
};
