#include "calc/WallSum.h"

#include "calc/Extended.h"
#include "calc/FastWallSum.h"
#include "calc/UsableCpus.h"

WallSum SumWallsLiteral(int32_t n, double h, double t, double r)
{
    const Extended pi = ExtendedPi();
    const Extended height = Extended::FromDouble(h);
    const Extended thickness = Extended::FromDouble(t);
    const Extended radius = Extended::FromDouble(r);

    WallSum result;
    // 64-bit counter: i = n + 1 must not overflow when n is the largest int32.
    for (int64_t i = 1; i <= n; ++i) {
        const Extended s = Sqrt(Extended::FromInt(i));
        const Extended a = s * radius;
        const Extended b = a + thickness;
        const Extended outer = b * b;
        const Extended inner = a * a;
        const Extended diff = outer - inner;
        const Extended k = pi * height;
        const Extended term = k * diff;
        if (!(term + Extended::FromDouble(result.sum)).ToDouble(result.sum)) {
            result.overflowPass = i;
            return result;
        }
    }
    return result;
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
