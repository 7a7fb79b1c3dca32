#pragma once
// Passes that leave a zero sum as it is: a zero term added to +0 gives +0, and only -0 + -0 gives
// -0. Terms that are exactly zero are common (t = 0, H = 0, or t vanishing against R*sqrt(i)), and
// then all passes may be of this kind.

#include <cstdint>

#include "calc/sum/PassNumbers.h"
#include "calc/sum/WallPass.h"

// How many of the passes first .. first + passes - 1, from the start, have a zero term, and one
// of the sign -0 when the sum is -0.
template <class X>
int64_t LeadingPassesKeepingZero(const WallPassConstants<X>& c, int64_t first, int64_t passes, bool sumIsNegativeZero)
{
    PassNumbers<X> i(first);
    for (int64_t j = 0; j < passes; ++j, i.Next()) {
        const X term = WallTerm(i.Value(), c);
        if (!term.IsZero() || (sumIsNegativeZero && !term.IsNegative())) return j;
    }
    return passes;
}
