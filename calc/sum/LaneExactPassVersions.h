#pragma once
// The versions of the lanes' exact pass this build has, each in its own file for its instruction
// set; LaneExactPass.cpp chooses among them.

#include <cstdint>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPass.h"

#if CYLMASS_HAVE_VECTOR_VERSIONS
#define CYLMASS_LANES_AVX2 1
int LaneRunAvx2(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left);
int LaneAtAvx2(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left);
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#define CYLMASS_LANES_NEON 1
int LaneRunNeon(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left);
int LaneAtNeon(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left);
#elif defined(__FP_FAST_FMA) && !defined(__x86_64__) && !defined(__i386__)
// One lane with the processor's own fused multiply-add (std::fma is one instruction there).
#define CYLMASS_LANES_SCALAR 1
int LaneRunScalar(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left);
int LaneAtScalar(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left);
#endif
