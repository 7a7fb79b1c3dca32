#pragma once
// Passes that leave a zero sum as it is: a zero term added to +0 gives +0, and only -0 + -0 gives
// -0; a term of at most half the smallest subnormal rounds to a zero of its own sign. Terms that
// are exactly zero are common (t = 0, H = 0, or t vanishing against R*sqrt(i)), and so are terms
// too small for any double (H = 1e-323 with t = 1e-10): then all passes may be of this kind.

#include <cstdint>

#include "calc/sum/FloatFields.h"
#include "calc/sum/PassNumbers.h"
#include "calc/sum/WallPass.h"

// How many of the passes first .. first + passes - 1, from the start, leave the zero sum's bits
// as they are. The pass's term T rounds to a zero when |T| <= 2^-1075 (half the smallest
// subnormal; the tie goes to the even zero), that is when T * 2^1074 rounds to the integer 0; the
// zero then has T's sign, and +0 + -0 is +0. The power of two scales the last product exactly, so
// the integer store tells it as in the block summaries. For +0 the sign is told by a comparison
// (a -0 term compares equal to zero and keeps +0), which the x87 FPU answers without waiting.
template <class X>
int64_t LeadingPassesKeepingZero(const WallPassConstants<X>& c, int64_t first, int64_t passes, bool sumIsNegativeZero)
{
    const X scale = ExtendedPowerOfTwo<X>(1074);
    const X zero = X::FromInt(0);
    const WallPassConstants<X> scaled{c.radius, c.thickness, c.k * scale};
    PassNumbers<X> i(first);
    for (int64_t j = 0; j < passes; ++j, i.Next()) {
        const X term = WallTerm(i.Value(), scaled);
        const bool keepsSign = sumIsNegativeZero ? term.IsNegative() : !(term < zero);
        if (RoundToInteger(term) != 0 || !keepsSign) return j;
    }
    return passes;
}
