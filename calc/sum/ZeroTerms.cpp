/*
 * Counts how many leading passes leave a zero sum's bits unchanged, working in x87 registers and
 * stopping at the first term that breaks this.
 */
#include "calc/sum/ZeroTerms.h"

#if CYLMASS_EXTENDED_IS_X87

#include <cmath>

#include "calc/extended/X87Instructions.h"

int64_t LeadingPassesKeepingZero(long double k, long double thickness, long double radius, int64_t first,
                                 int64_t passes, bool sumIsNegativeZero)
{
    long double i = static_cast<long double>(first);
    for (int64_t j = 0; j < passes; ++j, i += 1.0L) {
        // The literal pass's steps in its order.
        const long double a = X87SquareRoot(i) * radius;
        const long double b = a + thickness;
        const long double term = k * (b * b - a * a);
        // A NaN term also compares unequal to zero and stops the count.
        if (term != 0.0L || (sumIsNegativeZero && !std::signbit(term))) return j;
    }
    return passes;
}

#endif
