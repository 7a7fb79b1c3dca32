#include "calc/sum/WallSum.h"

#include <algorithm>

#include "calc/extended/Extended.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UsableCpus.h"

namespace {

// Where the fast scheme beats the literal loop, from bench/wall_sum_bench and sweeps of N under
// taskset on one and two CPUs (H = 2, t = 0.01, R = 1; the scheme's cost per pass hardly depends
// on the inputs, the literal loop's not at all).
#if CYLMASS_EXTENDED_IS_X87
// The x87 block kernel alone runs at about 0.6 of the literal loop's time per pass; below 2^13
// passes the warm-up (its first 4096 passes are literal) and the binade crossings eat that up.
constexpr int32_t kAlonePaysFrom = 1 << 13;
// A worker costs tens of microseconds to start and a share of every round's synchronisation: it
// pays once each thread gets about 2^14 passes (two threads: even with one at 23,000 passes,
// 0.62 of the literal time against one thread's 0.74 at 32,768).
constexpr int32_t kPassesPerThread = 1 << 14;
#else
// The software type's exact pass costs as much as its literal one (the square root dominates
// both), so the scheme pays only by splitting the passes: from about 5,000 a thread (two
// threads: 0.96 of the literal time at 11,585 passes, 1.08 at 8,191).
constexpr int32_t kAlonePaysFrom = INT32_MAX;
constexpr int32_t kPassesPerThread = 5000;
#endif

// How many threads the fast sum should take, or 0 where the literal loop is as fast.
int FastWallSumThreads(int32_t n, int cpus)
{
    const int threads = static_cast<int>(std::min<int64_t>(cpus, n / kPassesPerThread));
    if (threads >= 2) return threads;
    return n >= kAlonePaysFrom ? 1 : 0;
}

}  // namespace

WallSum SumWalls(int32_t n, double h, double t, double r)
{
    const int threads = FastWallSumThreads(n, UsableCpuCount());
    if (threads > 0) return SumWallsFast(n, h, t, r, threads, kWallSumChunkPasses);
    return SumWallsLiteral(n, h, t, r);
}
