#pragma once
// Many exact passes' q added at once (BlockGrowth::AddExactRun): four lanes at a time, in versions
// for the wider instruction sets (InstructionSets.h; AVX-512 takes eight, then the last four),
// up to the first set of four lanes that holds an exact tie, whose parity needs the growth pass
// by pass.

#include <cstdint>
#include <span>

#include "calc/sum/InstructionSets.h"

// What a stretch of exact passes adds to a block's growth.
struct TieFreeGrowth {
    int64_t passes = 0;      // how many it took from the start: a multiple of kGrowthLanes
    int64_t growth = 0;      // the sum of their q
    uint64_t negatives = 0;  // the OR of their m: sign bit set where one was negative
    uint64_t positives = 0;  // the OR of their -m: where one was positive, or the indefinite
};

constexpr int kGrowthLanes = 4;

// m[0 .. count - 1] on the grid of shift g (1 <= g <= 62): the passes before the first set of
// kGrowthLanes that holds an exact tie (m mod 2^g = 2^(g - 1)) or is incomplete. By the version
// for the chosen instruction set.
TieFreeGrowth AddTieFree(const int64_t* m, int64_t count, int shift);

// AddTieFree's versions (InstructionSets.h), every one giving the plain one's result.
using TieFreeAdder = TieFreeGrowth (*)(const int64_t*, int64_t, int);
std::span<const KernelVersion<TieFreeAdder>> TieFreeAdderVersions();
