#include "calc/WallSum.h"

#include "calc/Extended.h"
#include "calc/FastWallSum.h"
#include "calc/LiteralWallSum.h"
#include "calc/UsableCpus.h"

WallSum SumWallsLiteral(int32_t n, double h, double t, double r)
{
    return LiteralWallSum<Extended>(n, h, t, r);
}

WallSum SumWalls(int32_t n, double h, double t, double r)
{
#if CYLMASS_EXTENDED_IS_X87
    // Below this, starting threads costs more than the literal loop's few milliseconds.
    constexpr int32_t kFastFrom = 1 << 18;
    if (n >= kFastFrom) return SumWallsFast(n, h, t, r, UsableCpuCount(), kWallSumChunkPasses);
#endif
    return SumWallsLiteral(n, h, t, r);
}
