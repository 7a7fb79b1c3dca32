#pragma once
// The sum over the passes i = 1..n of pi*H*((R*sqrt(i) + t)^2 - (R*sqrt(i))^2), every step in
// extended, the running sum rounded to double after each pass.

#include <cstdint>

struct WallSum {
    double sum = 0.0;          // the running sum after the last pass; meaningless on overflow
    int64_t overflowPass = 0;  // the pass whose sum was too large for a double; 0 when none was
};

// The literal loop, step by step in the order that fixes the result's bits. The reference for any
// faster way of getting the same bits.
WallSum SumWallsLiteral(int32_t n, double h, double t, double r);

// What the calculation calls: the same bits as SumWallsLiteral, by whichever way is fastest.
WallSum SumWalls(int32_t n, double h, double t, double r);
