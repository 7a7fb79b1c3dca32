#pragma once
// The sum over the passes i = 1..n of pi*H*((R*sqrt(i) + t)^2 - (R*sqrt(i))^2), every step in
// extended, the running sum rounded to double after each pass.

#include <cstdint>

#include "calc/sum/WallSumResult.h"

// What the calculation calls: the same bits as SumWallsLiteral (LiteralWallSum.h), by whichever
// way is fastest for n and the usable CPUs (never slower than the literal loop).
WallSum SumWalls(int32_t n, double h, double t, double r);

// How many threads SumWalls takes for n passes on `cpus` usable CPUs, 0 for the literal loop (for
// the crossover benchmark and the tests).
int SumWallsThreads(int32_t n, double h, double t, double r, int cpus);
