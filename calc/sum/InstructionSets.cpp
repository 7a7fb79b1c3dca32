/*
 * Finds the widest vector set the processor runs and lets an environment variable narrow it.
 * Detection bounds the name lookup, and both results stay in function-local statics, so kernels
 * that choose their versions at different times agree.
 */
#include "calc/sum/InstructionSets.h"

#include <cstdlib>
#include <cstring>

namespace {

// This architecture's sets by the variable's names, narrowest first.
constexpr InstructionSet kSets[] = {
    InstructionSet::Baseline,
#if CYLMASS_HAVE_VECTOR_VERSIONS
    InstructionSet::Avx2,
    InstructionSet::Avx512,
#elif defined(__aarch64__) && defined(__ARM_NEON)
    InstructionSet::Neon,
#endif
};

InstructionSet Detect()
{
#if CYLMASS_HAVE_VECTOR_VERSIONS
    // The processor's own report, which also says whether the system saves the wide registers.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    // Requires avx2 as well, because Includes counts Avx2 within Avx512: VersionFor may hand an
    // AVX2 version to an Avx512 processor when a table has no wider one.
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl");
    if (avx512) return InstructionSet::Avx512;
    if (avx2) return InstructionSet::Avx2;
#elif defined(__aarch64__) && defined(__ARM_NEON)
    return InstructionSet::Neon;  // part of the architecture's baseline
#endif
    return InstructionSet::Baseline;
}

}  // namespace

const char* InstructionSetName(InstructionSet set)
{
    switch (set) {
    case InstructionSet::Baseline: return "baseline";
    case InstructionSet::Avx2: return "avx2";
    case InstructionSet::Avx512: return "avx512";
    case InstructionSet::Neon: return "neon";
    }
    return "baseline";
}

InstructionSet InstructionSetFor(const char* name, InstructionSet widest)
{
    if (name == nullptr) return widest;
    for (const InstructionSet set : kSets) {
        // The match is case-sensitive and against this architecture's names only: on x86-64 "neon"
        // or "AVX2" matches nothing and gives widest. With widest Avx2, "baseline" gives Baseline,
        // "avx512" Avx2.
        if (std::strcmp(name, InstructionSetName(set)) == 0) return Includes(widest, set) ? set : widest;
    }
    return widest;
}

InstructionSet WidestInstructionSet()
{
    static const InstructionSet widest = Detect();
    return widest;
}

InstructionSet ChosenInstructionSet()
{
    static const InstructionSet chosen = InstructionSetFor(std::getenv("CYLMASS_INSTRUCTION_SET"), WidestInstructionSet());
    return chosen;
}
