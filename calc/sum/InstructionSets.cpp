#include "calc/sum/InstructionSets.h"

namespace {

InstructionSet Detect()
{
#if CYLMASS_HAVE_VECTOR_VERSIONS
    // The processor's own report, which also says whether the system saves the wide registers.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl");
    if (avx512) return InstructionSet::Avx512;
    if (avx2) return InstructionSet::Avx2;
#endif
    return InstructionSet::Baseline;
}

}  // namespace

InstructionSet WidestInstructionSet()
{
    static const InstructionSet widest = Detect();
    return widest;
}
