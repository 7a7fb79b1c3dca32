// The lanes' exact pass in eight AVX-512 lanes (F, DQ and VL), for x86-64 processors that have
// them (chosen at run time: the build itself stays at the baseline).
//
// Beside the width, AVX-512 gives the kernel what AVX2 lacks: comparisons into mask registers,
// blends under a mask, 64-bit integers to and from doubles, and conversions with their rounding
// in the instruction (nearest, no exception), which the integer store takes instead of its
// shifts. IFMA's 52-bit integer products have no step to take here: every step's product is of
// doubles, exact by the fused operation's own error-free form (LANEPASS.md 1).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"

#if CYLMASS_HAVE_VECTOR_VERSIONS

#include <immintrin.h>

// Everything defined from here on is compiled for AVX-512 (the kernel's template included), and
// reached only through the version chosen at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f,avx512dq,avx512vl")
#endif

namespace {

struct Avx512Lanes {
    using D = __m512d;
    static constexpr int kWidth = 8;

    static __m512i I(D a) { return _mm512_castpd_si512(a); }
    static D F(__m512i a) { return _mm512_castsi512_pd(a); }
    // A comparison's mask register as the kernel's lane mask, and back: the kernel combines masks
    // as doubles (And, Or), which the compiler folds to operations on the mask registers where
    // a mask goes straight from a comparison to a blend or to Mask.
    static D FromMask(__mmask8 m) { return F(_mm512_movm_epi64(m)); }
    static __mmask8 ToMask(D m) { return _mm512_movepi64_mask(I(m)); }

    static D Set(double x) { return _mm512_set1_pd(x); }
    static D Bits(uint64_t bits) { return F(_mm512_set1_epi64(static_cast<long long>(bits))); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm512_div_pd(a, b); }
    // The root and the maximum by their zero-masked forms under a full mask, the same instruction:
    // the plain forms' undefined source trips GCC 12's uninitialised-use warning.
    static D Sqrt(D a) { return _mm512_maskz_sqrt_pd(0xFF, a); }
    static D Fma(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
    static D Fms(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
    static D Fnma(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
    static D And(D a, D b) { return _mm512_and_pd(a, b); }
    static D Or(D a, D b) { return _mm512_or_pd(a, b); }
    static D Abs(D a) { return _mm512_abs_pd(a); }
    static D Max(D a, D b) { return _mm512_maskz_max_pd(0xFF, a, b); }  // b where either is not a number
    // max(|a|, |b|), a not-a-number in either kept (the range operation, imm 0b1011: the larger
    // magnitude, its sign cleared).
    static D MaxMagnitude(D a, D b) { return _mm512_maskz_range_pd(0xFF, a, b, 0x0B); }
    static D IntAdd(D a, D b) { return F(_mm512_add_epi64(I(a), I(b))); }
    static D IntSub(D a, D b) { return F(_mm512_sub_epi64(I(a), I(b))); }
    static D ShiftLeft12(D a) { return F(_mm512_slli_epi64(I(a), 12)); }
    static D IntGreater(D a, D b) { return FromMask(_mm512_cmpgt_epi64_mask(I(a), I(b))); }
    static D Less(D a, D b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ)); }
    static D NotLess(D a, D b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ)); }
    static D Equal(D a, D b) { return FromMask(_mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ)); }
    static unsigned MaskNotLess(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
    static D Select(D mask, D a, D b) { return _mm512_mask_blend_pd(ToMask(mask), b, a); }
    // The nearest 64-bit integer, ties to even, of doubles below 2^63 in magnitude, whatever the
    // rounding the thread has set (the integer store, LaneKernel.h).
    static D RoundToInteger(D a) { return F(_mm512_cvt_roundpd_epi64(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)); }
    // Integers below 2^53 are doubles exactly: the conversion does not round.
    static D LoadPasses(const int64_t* passes) { return _mm512_cvtepi64_pd(_mm512_loadu_si512(passes)); }
    static D Iota() { return _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0); }
    static void StoreBits(int64_t* out, D bits) { _mm512_storeu_si512(out, I(bits)); }
    static unsigned Mask(D mask) { return static_cast<unsigned>(ToMask(mask)); }
};

}  // namespace

#include "calc/sum/LaneKernel.h"

using Avx512Kernel = lane_pass::Twice<lane_pass::Twice<Avx512Lanes>>;
constinit const LaneVersion kLanesAvx512{lane_pass::RunOf<Avx512Kernel>, lane_pass::AtOf<Avx512Kernel>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // CYLMASS_HAVE_VECTOR_VERSIONS
