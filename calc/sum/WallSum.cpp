#include "calc/sum/WallSum.h"

#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UsableCpus.h"

WallSum SumWalls(int32_t n, double h, double t, double r)
{
    // Below this, starting threads costs more than the literal loop's few milliseconds.
    constexpr int32_t kFastFrom = 1 << 18;
    if (n >= kFastFrom) return SumWallsFast(n, h, t, r, UsableCpuCount(), kWallSumChunkPasses);
    return SumWallsLiteral(n, h, t, r);
}
