#pragma once
// One pass of the wall sum, its steps in the order that fixes the result's bits. Every exact way
// of summing (the literal loop, the fast scheme's literal steps, its block summaries and its runs
// of zero terms) takes its terms from here, for any extended type with the operations of
// Extended.h: the build's type, the software type, or the x87 register of the hand-tuned kernels
// (X87Instructions.h).

#include <cstdint>

#include "calc/extended/ExtendedBits.h"

// What every pass of one sum shares.
template <class X>
struct WallPassConstants {
    X radius;
    X thickness;
    // pi * H: the same product in every pass, so computed once. The block summaries give it times
    // a power of two, which scales the term exactly and changes none of its roundings.
    X k;
};

template <class X>
WallPassConstants<X> MakeWallPassConstants(double h, double t, double r)
{
    const X pi = X::FromBits(kExtendedPiBits);
    return {X::FromDouble(r), X::FromDouble(t), pi * X::FromDouble(h)};
}

// The term of the pass whose number is i (exact in extended), each step rounded to extended.
template <class X>
[[gnu::always_inline]] inline X WallTerm(X i, const WallPassConstants<X>& c)
{
    const X s = Sqrt(i);
    const X a = s * c.radius;
    const X b = a + c.thickness;
    const X outer = b * b;  // kept in extended until it is used
    const X inner = a * a;  // the same a
    const X diff = outer - inner;
    return c.k * diff;
}

// The pass's last step: sum = term + sum, added in extended and rounded to double. False on
// overflow (a magnitude of at least 2^1024 - 2^970), when sum is no longer meaningful.
template <class X>
[[gnu::always_inline]] inline bool AddTermToSum(X term, double& sum)
{
    return (term + X::FromDouble(sum)).ToDouble(sum);
}

// Passes first .. first + passes - 1 from the given sum, as the literal loop takes them. Returns
// the pass that overflowed, when one did (sum is then no longer meaningful), else 0.
template <class X>
int64_t LiteralPasses(const WallPassConstants<X>& c, int64_t first, int64_t passes, double& sum)
{
    for (int64_t i = first; i < first + passes; ++i) {
        if (!AddTermToSum(WallTerm(X::FromInt(i), c), sum)) return i;
    }
    return 0;
}
