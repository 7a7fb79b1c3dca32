#pragma once
// Versions of a kernel for wider vector instruction sets, chosen at run time. The build itself
// stays at the architecture's baseline (no -march flag), so that one binary runs on every processor
// of it.
//
// A kernel with versions keeps them in one table of KernelVersion entries, one line a version, the
// baseline's first (the plain version; for the lanes, none); its entry point takes ChosenVersion of
// that table once. A set the table has no version for takes the next narrower one it has. On
// x86-64 a loop is written once, as an inline function, and compiled into one version per set by
// wrapping it in functions marked CYLMASS_TARGET_AVX2 and CYLMASS_TARGET_AVX512. The calculation is
// compiled with -ffp-contract=off, so that no version fuses a product and a sum into one rounding
// where the plain one rounds twice: every version gives the plain version's bits, only faster (a
// fused operation is there only where written, as std::fma).
//
// The environment variable CYLMASS_INSTRUCTION_SET (baseline, avx2, avx512 on x86-64; baseline,
// neon on AArch64) chooses a narrower set than the processor's widest, for the tests, benchmarks,
// soaks and fuzzing: a set the processor does not run gives its widest, an unknown name changes
// nothing.

#include <span>

enum class InstructionSet {
    Baseline,  // the architecture's baseline: the plain versions (SSE2 on x86-64)
    Avx2,      // x86-64: 256-bit vectors with fused multiply-add (AVX2 and FMA)
    Avx512,    // x86-64: 512-bit vectors (AVX-512 F, DQ and VL), with the above
    Neon,      // AArch64: its vectors of two doubles
};

// Whether a processor with `wide` runs what is written for `narrow`: each architecture's sets
// include the baseline and the sets before them.
constexpr bool Includes(InstructionSet wide, InstructionSet narrow)
{
    if (narrow == InstructionSet::Baseline || wide == narrow) return true;
    if (wide == InstructionSet::Neon || narrow == InstructionSet::Neon) return false;
    return narrow < wide;
}

// The widest set this processor has and its system enables; decided once.
InstructionSet WidestInstructionSet();

// The set the kernels' versions are chosen for: the widest, or the one CYLMASS_INSTRUCTION_SET
// names (InstructionSetFor). The variable is read once, at the first call.
InstructionSet ChosenInstructionSet();

// What the variable's value gives on a processor whose widest set is `widest`: the set it names
// where this architecture has it and the processor runs it, else `widest` (a set above the
// processor, an unknown name, no value: null).
InstructionSet InstructionSetFor(const char* name, InstructionSet widest);

// The variable's name for a set.
const char* InstructionSetName(InstructionSet set);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CYLMASS_HAVE_VECTOR_VERSIONS 1
#define CYLMASS_TARGET_AVX2 __attribute__((target("avx2,fma")))
#define CYLMASS_TARGET_AVX512 __attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl")))
#else
#define CYLMASS_HAVE_VECTOR_VERSIONS 0
#endif

// One line of a kernel's table of versions (`version` a function, or what holds a kernel's entries).
template <class F>
struct KernelVersion {
    InstructionSet set;
    F version;
};

// The entry of `versions` for `set`: the widest of the sets `set` includes (the baseline's, at least).
template <class F>
constexpr const KernelVersion<F>& VersionFor(std::span<const KernelVersion<F>> versions, InstructionSet set)
{
    const KernelVersion<F>* best = &versions.front();
    for (const KernelVersion<F>& v : versions) {
        if (Includes(set, v.set) && Includes(v.set, best->set)) best = &v;
    }
    return *best;
}

// The version for the chosen set.
template <class F>
const KernelVersion<F>& ChosenVersion(std::span<const KernelVersion<F>> versions)
{
    return VersionFor(versions, ChosenInstructionSet());
}
