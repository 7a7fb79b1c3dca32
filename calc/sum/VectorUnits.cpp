#include "calc/sum/VectorUnits.h"

namespace {

VectorUnit Detect()
{
#if CYLMASS_HAVE_VECTOR_VERSIONS
    // The processor's own report, which also says whether the system saves the wide registers.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl");
    if (avx512) return VectorUnit::Avx512;
    if (avx2) return VectorUnit::Avx2;
#endif
    return VectorUnit::Baseline;
}

}  // namespace

VectorUnit WidestVectorUnit()
{
    static const VectorUnit unit = Detect();
    return unit;
}
