#include "calc/sum/BinadeBlocks.h"

#include <algorithm>

#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"

namespace {

// The q of the passes of one block, in order, from each pass's m (the term in units of u/2048,
// rounded to nearest even), and the block's summary from them.
class BlockGrowth {
public:
    [[gnu::always_inline]] void AddExact(int64_t m)
    {
        negatives_ |= static_cast<uint64_t>(m);
        positives_ |= 0 - static_cast<uint64_t>(m);
        const int64_t whole = m >> 11;  // floor(m / 2048)
        const int64_t rest = m & 2047;
        int64_t q = whole + ((rest + 1023) >> 11);  // up above the half
        // An exact tie goes to the even sum, M + whole. Rare (one pass in about 2048), so a
        // branch keeps the parity off the loop's critical path.
        if (rest == 1024) [[unlikely]] {
            const int64_t up = (even_ ^ whole) & 1;
            const int64_t oddUp = (~(even_ + oddLead_) ^ whole) & 1;
            q += up;
            oddLead_ += oddUp - up;
        }
        even_ += q;
    }

    BinadeBlock Summary() const
    {
        // Each q is floor(m/2048) or one more, so with terms of one sign the growth is monotone and
        // the passes' M + floor(m/2048) lie between the block's ends; mixed signs are not summarised.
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
    int64_t even_ = 0;       // growth so far for an even start
    int64_t oddLead_ = 0;    // how far an odd start is ahead of it: 0 before the first tie, then +-1
    uint64_t negatives_ = 0; // sign bit set once a term was negative
    uint64_t positives_ = 0; // once one was positive, or the indefinite
};

// The pass numbers as the type's values. The x87 register counts in itself, exactly far beyond
// 2^31, so that the number never leaves the unit; other types convert each one.
template <class X>
class PassNumbers {
public:
    explicit PassNumbers(int64_t first) : i_(first) {}
    X Value() const { return X::FromInt(i_); }
    void Next() { ++i_; }

private:
    int64_t i_;
};

#if CYLMASS_EXTENDED_IS_X87
template <>
class PassNumbers<X87Register> {
public:
    explicit PassNumbers(int64_t first) : i_(static_cast<long double>(first)) {}
    X87Register Value() const { return X87Register(i_); }
    void Next() { i_ += 1.0L; }

private:
    long double i_;
};
#endif

}  // namespace

template <class X>
void SummariseBinadeBlocks(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses,
                           BinadeBlock* out)
{
    const WallPassConstants<X> c = terms.scaled;
    PassNumbers<X> i(first);
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        BlockGrowth growth;
        for (int64_t j = 0; j < len; ++j) {
            growth.AddExact(RoundToInteger(WallTerm(i.Value(), c)));
            i.Next();
        }
        *out++ = growth.Summary();
    }
}

#if CYLMASS_EXTENDED_IS_X87
template void SummariseBinadeBlocks(const BinadeTerms<X87Register>&, int64_t, int64_t, int64_t, BinadeBlock*);
#endif
template void SummariseBinadeBlocks(const BinadeTerms<SoftExtended>&, int64_t, int64_t, int64_t, BinadeBlock*);
