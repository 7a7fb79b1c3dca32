#pragma once
// Single x87 instructions the hand-made loops need, where the compiler's own forms cost more.

#include <cstdint>

#include "calc/extended/Extended.h"

#if CYLMASS_EXTENDED_IS_X87

// fsqrt itself: the library form adds a domain check (an x87 compare and branch) to every pass.
inline long double X87SquareRoot(long double x)
{
    asm("fsqrt" : "+t"(x));
    return x;
}

// The integer store, rounding by the control word (to nearest, ties to even, in this program).
// A value outside the 64-bit range gives the integer indefinite -2^63 (invalid operation masked).
inline int64_t X87RoundToInteger(long double y)
{
    int64_t m;
    asm("fistpll %0" : "=m"(m) : "t"(y) : "st");
    return m;
}

// sum = term + sum rounded to double (by the control word), the sum staying in memory that only
// the x87 unit stores and reloads. Left to the compiler, the sum goes through an SSE register and
// each pass crosses between the units twice, about four times as slow here.
inline void X87AddToDouble(long double term, double& sum)
{
    asm("faddl %0\n\tfstpl %0" : "+m"(sum) : "t"(term) : "st");
}

#endif
