#pragma once
// Wider vector instruction sets where the processor has them, chosen at run time. The build itself
// stays at the architecture's baseline (no -march flag), so that one binary runs on every processor
// of it.
//
// A loop that profits from wider vectors is written once, as an inline function, and compiled into
// one version per instruction set by wrapping it in functions marked CYLMASS_TARGET_AVX2 and
// CYLMASS_TARGET_AVX512 beside the plain one; ForWidestInstructionSet then picks the version this
// processor runs. The calculation is compiled with -ffp-contract=off, so that no version fuses a product
// and a sum into one rounding where the plain one rounds twice: every version gives the plain
// version's bits, only faster (a fused operation is there only where written, as std::fma).

enum class InstructionSet {
    Baseline,  // the architecture's baseline (SSE2 on x86-64)
    Avx2,      // 256-bit vectors with fused multiply-add (AVX2 and FMA)
    Avx512,    // 512-bit vectors (AVX-512 F, DQ and VL), with the above
};

// The widest instruction set this processor has and its system enables; decided once.
InstructionSet WidestInstructionSet();

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CYLMASS_HAVE_VECTOR_VERSIONS 1
#define CYLMASS_TARGET_AVX2 __attribute__((target("avx2,fma")))
#define CYLMASS_TARGET_AVX512 __attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl")))
#else
#define CYLMASS_HAVE_VECTOR_VERSIONS 0
#endif

// The version of a function for the widest instruction set this processor has: pass the plain
// version and those for the wider sets (where CYLMASS_HAVE_VECTOR_VERSIONS, else the plain one thrice).
template <class F>
F ForWidestInstructionSet(F baseline, F avx2, F avx512)
{
    switch (WidestInstructionSet()) {
    case InstructionSet::Avx512: return avx512;
    case InstructionSet::Avx2: return avx2;
    case InstructionSet::Baseline: break;
    }
    return baseline;
}
