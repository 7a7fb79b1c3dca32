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
    int (*run)(const LanePassConstants& c, LaneKnownStretch& known, int64_t first, int count, int64_t* m,
               int* left) = nullptr;
    int (*at)(const LanePassConstants& c, LaneKnownStretch& known, const int64_t* passes, int count, int64_t* m,
              int* left) = nullptr;
};

// One lane of plain doubles with std::fma (LaneExactPassScalar.cpp), on every host whose doubles
// round as doubles: the reference every other version is tested against, never the sum's. Built
// for a fused multiply-add instruction it costs about what the integer pass does (on x86-64, for
// WallSumBench's ExactPassCost inputs: 9.9, 9.9 and 16.3 ns a pass against 11.5, 11.2 and 11.3),
// which takes every pass and needs no fused multiply-add; without one, std::fma is a library call.
#if FLT_EVAL_METHOD == 0
#define CYLMASS_LANES_SCALAR 1
extern const LaneVersion kLanesScalar;
#endif

#if CYLMASS_HAVE_VECTOR_VERSIONS
extern const LaneVersion kLanesAvx2;
extern const LaneVersion kLanesAvx512;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
extern const LaneVersion kLanesNeon;
#endif

// No plain version: at the baseline LanePassAvailable() is false, and the integer pass takes the
// passes.
inline constexpr KernelVersion<const LaneVersion*> kLaneVersions[] = {
    {InstructionSet::Baseline, nullptr},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, &kLanesAvx2},
    {InstructionSet::Avx512, &kLanesAvx512},
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
    {InstructionSet::Neon, &kLanesNeon},
#endif
};

inline std::span<const KernelVersion<const LaneVersion*>> LaneVersions() { return kLaneVersions; }
