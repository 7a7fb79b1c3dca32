#include "calc/sum/WallSum.h"

#include <algorithm>

#include "calc/extended/Extended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UsableCpus.h"

namespace {

// Where the fast scheme beats the literal loop: bench/wall_sum_bench's Crossover rows under
// taskset on one and two CPUs (H = 2, t = 0.01, R = 1; the scheme's cost per pass hardly depends
// on the inputs, the literal loop's not at all).
#if CYLMASS_EXTENDED_IS_X87
// The x87 block kernel alone runs at about 0.6 of the literal loop's time per pass; below 2^13
// passes its warm-up (the first 4096 passes are literal) and the binade crossings eat that up
// (0.91 of the literal time at 8191 passes, 0.98 at 5792).
constexpr int32_t kAlonePaysFrom = 1 << 13;
// A worker costs tens of microseconds to start and a share of every round's synchronisation: it
// pays once each thread gets about 2^15 passes (two threads against one: 1.06 times the time at
// 46,340 passes, 0.94 at 65,535).
constexpr int32_t kPassesPerThread = 1 << 15;
#else
// The software type's exact pass costs as much as its literal one (the square root dominates
// both), so the scheme pays only by splitting the passes: from about 2^13 a thread (two threads:
// 0.95 of the literal time at 16,383 passes, 1.05 at 11,585); alone, only where the
// double-precision filter takes most passes, from about 2^16 (0.69 of the literal time at 65,536
// passes for H = 2, t = 0.01, R = 1, 1.2 at 32,768; 1.07 to 1.2 where the filter is off).
constexpr int32_t kAlonePaysFrom = INT32_MAX;
constexpr int32_t kPassesPerThread = 1 << 13;
constexpr int32_t kFilteredAlonePaysFrom = 1 << 16;
#endif

// How many threads the fast sum should take, or 0 where the literal loop is as fast.
int FastWallSumThreads(int32_t n, [[maybe_unused]] double h, [[maybe_unused]] double t, [[maybe_unused]] double r,
                       int cpus)
{
    const int threads = static_cast<int>(std::min<int64_t>(cpus, n / kPassesPerThread));
    if (threads >= 2) return threads;
#if !CYLMASS_EXTENDED_IS_X87
    if (n >= kFilteredAlonePaysFrom && FilterExpectedFor<ExactPassType>(n, h, t, r)) return 1;
#endif
    return n >= kAlonePaysFrom ? 1 : 0;
}

}  // namespace

WallSum SumWalls(int32_t n, double h, double t, double r)
{
    const int threads = FastWallSumThreads(n, h, t, r, UsableCpuCount());
    if (threads > 0) return SumWallsFast(n, h, t, r, threads, kWallSumChunkPasses);
    return SumWallsLiteral(n, h, t, r);
}
