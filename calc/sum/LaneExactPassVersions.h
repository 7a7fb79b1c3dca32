#pragma once
// The versions of the lanes' exact pass, each in its own file for its instruction set, and their
// table (InstructionSets.h): a version is its file, its declaration and its line in the table.
// LaneExactPass.cpp takes the one for the chosen set.

#include <cfloat>
#include <cstdint>
#include <span>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPass.h"

// A version's two entries: the kernel (LaneKernel.h) instantiated over the version's lane type,
// in the version's own file.
struct LaneVersion {
    int (*run)(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left) = nullptr;
    int (*at)(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left) = nullptr;
};

// One lane of plain doubles with std::fma (LaneExactPassScalar.cpp), on every host whose doubles
// round as doubles: the reference every other version is tested against, and the version of the
// processors with a fused multiply-add but no vectors here.
#if FLT_EVAL_METHOD == 0
#define CYLMASS_LANES_SCALAR 1
extern const LaneVersion kLanesScalar;
#endif

#if CYLMASS_HAVE_VECTOR_VERSIONS
extern const LaneVersion kLanesAvx2;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
extern const LaneVersion kLanesNeon;
#endif

// Null where a set has no version: then LanePassAvailable() is false. At the baseline of x86-64
// and of processors without a fused multiply-add of their own, std::fma is a library call.
inline constexpr KernelVersion<const LaneVersion*> kLaneVersions[] = {
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Baseline, nullptr},
    {InstructionSet::Avx2, &kLanesAvx2},
#elif defined(__aarch64__) && defined(__ARM_NEON)
    {InstructionSet::Baseline, &kLanesScalar},
    {InstructionSet::Neon, &kLanesNeon},
#elif CYLMASS_LANES_SCALAR && defined(__FP_FAST_FMA) && !defined(__x86_64__) && !defined(__i386__)
    {InstructionSet::Baseline, &kLanesScalar},
#else
    {InstructionSet::Baseline, nullptr},
#endif
};

inline std::span<const KernelVersion<const LaneVersion*>> LaneVersions() { return kLaneVersions; }
