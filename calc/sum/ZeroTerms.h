#pragma once
// Passes that leave a zero sum as it is: a zero term added to +0 gives +0, and only -0 + -0 gives
// -0; a term of at most half the smallest subnormal rounds to a zero of its own sign. Terms that
// are exactly zero are common (t = 0, H = 0, or t vanishing against R*sqrt(i)), and so are terms
// too small for any double (H = 1e-323 with t = 1e-10): then all passes may be of this kind.

#include <bit>
#include <cstdint>

#include "calc/sum/PassNumbers.h"
#include "calc/sum/WallPass.h"

// How many of the passes first .. first + passes - 1, from the start, leave the zero sum's bits
// as they are: the pass's own last step, on the zero.
template <class X>
int64_t LeadingPassesKeepingZero(const WallPassConstants<X>& c, int64_t first, int64_t passes, bool sumIsNegativeZero)
{
    const double zero = sumIsNegativeZero ? -0.0 : 0.0;
    PassNumbers<X> i(first);
    for (int64_t j = 0; j < passes; ++j, i.Next()) {
        double sum = zero;
        if (!AddTermToSum(WallTerm(i.Value(), c), sum) || std::bit_cast<uint64_t>(sum) != std::bit_cast<uint64_t>(zero))
            return j;
    }
    return passes;
}
