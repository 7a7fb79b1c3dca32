#include "calc/sum/WallSum.h"

#include <algorithm>

#include "calc/extended/Extended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UsableCpus.h"

namespace {

// Where the fast scheme beats the literal loop and where threads beat one: bench/wall_sum_crossovers,
// on one CPU and on two of a 15-core AMD processor with AVX-512 (medians of 15 runs).
#if CYLMASS_EXTENDED_IS_X87
// The scheme takes its first 4096 passes by the literal steps in a tighter loop than the literal
// loop's, and the exact passes beyond them at about half the literal time: it is as fast at 724
// passes and faster from 1023 (0.96 of the literal time there, 0.83 at 8191, 0.18 to 0.51 at 2^18).
constexpr int32_t kAlonePaysFrom = 1 << 10;
#else
// The software type's literal step costs about 26 ns, its exact pass in the lanes a tenth of that:
// once past the literal warm-up the scheme wins (equal at 4095 passes, 0.85 of the literal time at
// 5792, 0.07 to 0.11 at 2^18), whether the filter takes the passes or not.
constexpr int32_t kAlonePaysFrom = 1 << 12;
#endif
// A worker costs tens of microseconds to start (two threads take 40 us more than one at 2896
// passes) and a share of every round's synchronisation. Where every pass takes its exact steps,
// two threads pay from between 2^16 and 2^17 passes (x87: 1.21 times one thread's time at 65,535
// with (1, 1, 1e7), 0.89 at 92,681); on a busy machine, where a new thread waits milliseconds for
// a CPU, not yet at 2^18.
constexpr int32_t kPassesPerThread = 1 << 16;
// Where the filter takes the passes, and far out the runs, a pass costs a fraction of an exact one
// and threads pay only much later: two threads against one for (2, 0.01, 1), 1.14 times the time
// at 2^21 passes, 0.63-0.96 at 2^22.
constexpr int32_t kFilteredPassesPerThread = 1 << 20;

}  // namespace

int SumWallsThreads(int32_t n, double h, double t, double r, int cpus)
{
    if (n < kAlonePaysFrom) return 0;
    if (cpus < 2 || n < 2 * kPassesPerThread) return 1;
    const int32_t perThread =
        FilterExpectedFor<ExactPassType>(n, h, t, r) ? kFilteredPassesPerThread : kPassesPerThread;
    return static_cast<int>(std::clamp<int64_t>(n / perThread, 1, cpus));
}

WallSum SumWalls(int32_t n, double h, double t, double r)
{
    const int threads = SumWallsThreads(n, h, t, r, UsableCpuCount());
    if (threads > 0) return SumWallsFast(n, h, t, r, threads, kWallSumChunkPasses);
    return SumWallsLiteral(n, h, t, r);
}
