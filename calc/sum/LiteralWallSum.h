#pragma once
// The literal loop of the wall sum, for any extended type with the operations of Extended.h: the
// calculation instantiates it with Extended, the benchmarks with both the x87 and the software type.

#include <cstdint>

#include "calc/sum/WallPass.h"
#include "calc/sum/WallSumResult.h"

template <class X>
WallSum LiteralWallSum(int32_t n, double h, double t, double r)
{
    WallSum result;
    // 64-bit pass numbers: i = n + 1 must not overflow when n is the largest int32.
    if (n > 0) result.overflowPass = LiteralPasses(MakeWallPassConstants<X>(h, t, r), 1, n, result.sum);
    return result;
}

// The literal loop with the build's extended type, step by step in the order that fixes the
// result's bits: the reference for any faster way of getting the same bits.
WallSum SumWallsLiteral(int32_t n, double h, double t, double r);
