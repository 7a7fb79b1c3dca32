#pragma once
// The literal loop of the wall sum, for any extended type with the operations of Extended.h: the
// calculation instantiates it with Extended, the benchmarks with both the x87 and the software type.

#include <cstdint>

#include "calc/extended/ExtendedBits.h"
#include "calc/sum/WallSumResult.h"

template <class X>
WallSum LiteralWallSum(int32_t n, double h, double t, double r)
{
    const X pi = X::FromBits(kExtendedPiBits);
    const X height = X::FromDouble(h);
    const X thickness = X::FromDouble(t);
    const X radius = X::FromDouble(r);

    WallSum result;
    // 64-bit counter: i = n + 1 must not overflow when n is the largest int32.
    for (int64_t i = 1; i <= n; ++i) {
        const X s = Sqrt(X::FromInt(i));
        const X a = s * radius;
        const X b = a + thickness;
        const X outer = b * b;
        const X inner = a * a;
        const X diff = outer - inner;
        const X k = pi * height;
        const X term = k * diff;
        if (!(term + X::FromDouble(result.sum)).ToDouble(result.sum)) {
            result.overflowPass = i;
            return result;
        }
    }
    return result;
}

// The literal loop with the build's extended type, step by step in the order that fixes the
// result's bits: the reference for any faster way of getting the same bits.
WallSum SumWallsLiteral(int32_t n, double h, double t, double r);
