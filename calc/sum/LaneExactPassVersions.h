#pragma once
// The versions of the lanes' exact pass this build has, each in its own file for its instruction
// set; LaneExactPass.cpp chooses among them.

#include <cstdint>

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

#if CYLMASS_HAVE_VECTOR_VERSIONS
#define CYLMASS_LANES_AVX2 1
extern const LaneVersion kLanesAvx2;
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#define CYLMASS_LANES_NEON 1
extern const LaneVersion kLanesNeon;
#elif defined(__FP_FAST_FMA) && !defined(__x86_64__) && !defined(__i386__)
// One lane with the processor's own fused multiply-add (std::fma is one instruction there).
#define CYLMASS_LANES_SCALAR 1
extern const LaneVersion kLanesScalar;
#endif
