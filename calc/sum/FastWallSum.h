#pragma once
// The wall sum split across threads, with the same bits as the literal loop.
//
// While the running sum stays in one binade, a pass adds an integer number of units in the last
// place that depends on the sum only through its parity in an exact tie (BinadeBlocks.h); while it
// is a zero, zero terms leave it so (ZeroTerms.h). In rounds, the threads summarise chunks of
// passes for the state the sum is expected to be in; the calling thread applies the summaries in
// order, checking each block against the exact sum, and takes the literal step for every block
// that does not fit (binade crossings, subnormal sums, terms as large as the sum, terms changing
// sign, overflow).

#include <cstdint>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/PassShares.h"
#include "calc/sum/WallSumResult.h"

// The chunk length SumWalls uses: long enough that a round's synchronisation is a small share of
// its work, short enough that the threads finish a round together.
constexpr int64_t kWallSumChunkPasses = int64_t{1} << 16;

// Bit for bit SumWallsLiteral, on `threads` threads (the caller and threads - 1 workers, all
// joined before returning), each taking at most chunkPasses passes per round, the exact steps in
// the build's extended type. With the x87 type, falls back to the literal loop where the calling
// thread's unit is not at 64-bit precision, rounding to nearest (and leaves a worker's chunks to
// the literal steps where its unit is not).
WallSum SumWallsFast(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses);

// The same with the exact steps in the software type, whatever the build's type: where the x87
// unit is there too, it gives the x87 literal loop's bits all the same.
WallSum SumWallsFastSoft(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses);

// The passes first .. n (first >= 1) from the sum the passes before them left, as SumWallsFast
// takes them: for the tests, the far passes without the near ones before them.
WallSum SumWallsFastFrom(int64_t first, double sum, int32_t n, double h, double t, double r, int threads,
                         int64_t chunkPasses);

// A block of passes the filter summarised, with the terms it was summarised with.
struct FilterBlockTaken {
    const BinadeTerms<ExactPassType>* terms;
    int64_t first;
    int64_t passes;
};

// Counts the ways of a block the filter took (the benchmark's: a checked summary of it, which the
// program itself does not carry).
using FilterBlockCounter = void (*)(const FilterBlockTaken& block, PassShares& shares);

// SumWallsFast that also counts how the passes were taken (runs, the model alone, the exact or
// literal steps) onto shares, for the benchmark; without a counter, all the passes of the
// filter's blocks count as the filter's.
WallSum SumWallsFastCounted(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses,
                            PassShares& shares, FilterBlockCounter countFilterBlock = nullptr);
