#include "calc/sum/BinadeBlocks.h"

#if CYLMASS_EXTENDED_IS_X87

#include <algorithm>

#include "calc/extended/X87Instructions.h"

void SummariseBinadeBlocks(const BinadeTerms& terms, int64_t first, int64_t passes, int64_t blockPasses,
                           BinadeBlock* out)
{
    const long double radius = terms.radius;
    const long double thickness = terms.thickness;
    const long double scaledK = terms.scaledK;
    // i as extended: exact far beyond 2^31, and it stays in a register.
    long double i = static_cast<long double>(first);
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        int64_t even = 0;      // growth so far for an even start
        int64_t oddLead = 0;   // how far an odd start is ahead of it: 0 before the first tie, then +-1
        uint64_t negatives = 0;  // sign bit set once a term was negative
        uint64_t positives = 0;  // once one was positive, or the indefinite
        for (int64_t j = 0; j < len; ++j) {
            // The literal pass's steps in its order; only the last product carries the scale.
            const long double s = X87SquareRoot(i);
            const long double a = s * radius;
            const long double b = a + thickness;
            const long double y = scaledK * (b * b - a * a);
            i += 1.0L;

            const int64_t m = X87RoundToInteger(y);
            negatives |= static_cast<uint64_t>(m);
            positives |= 0 - static_cast<uint64_t>(m);
            const int64_t whole = m >> 11;  // floor(m / 2048)
            const int64_t rest = m & 2047;
            int64_t q = whole + ((rest + 1023) >> 11);  // up above the half
            // An exact tie goes to the even sum, M + whole. Rare (one pass in about 2048), so a
            // branch keeps the parity off the loop's critical path.
            if (rest == 1024) [[unlikely]] {
                const int64_t up = (even ^ whole) & 1;
                const int64_t oddUp = (~(even + oddLead) ^ whole) & 1;
                q += up;
                oddLead += oddUp - up;
            }
            even += q;
        }
        // Each q is floor(m/2048) or one more, so with terms of one sign the growth is monotone and
        // the passes' M + floor(m/2048) lie between the block's ends; mixed signs are not summarised.
        BinadeBlock block;
        block.growth[0] = even;
        block.growth[1] = even + oddLead;
        if (static_cast<int64_t>(negatives) >= 0) {
            block.low = 0;
            block.high = even;
        } else if (static_cast<int64_t>(positives) >= 0) {
            block.low = even - 1;
            block.high = 0;
        } else {
            block.low = -kMixedSigns;
            block.high = kMixedSigns;
        }
        *out++ = block;
    }
}

#endif
