// The lanes' exact pass in four AVX2 lanes with fused multiply-add, for x86-64 processors that
// have both (chosen at run time: the build itself stays at the baseline).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"

#if CYLMASS_HAVE_VECTOR_VERSIONS

#include <immintrin.h>

// Everything defined from here on is compiled for AVX2 and FMA (the kernel's template included),
// and reached only through the version chosen at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

struct Avx2Lanes {
    using D = __m256d;
    static constexpr int kWidth = 4;

    static D Set(double x) { return _mm256_set1_pd(x); }
    static D Bits(uint64_t bits) { return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(bits))); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D Sqrt(D a) { return _mm256_sqrt_pd(a); }
    static D Fma(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
    static D Fms(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
    static D Fnma(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
    static D And(D a, D b) { return _mm256_and_pd(a, b); }
    static D Or(D a, D b) { return _mm256_or_pd(a, b); }
    static D Abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static D Max(D a, D b) { return _mm256_max_pd(a, b); }  // b where either is not a number
    static D IntAdd(D a, D b)
    {
        return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static D ShiftLeft12(D a) { return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 12)); }
    static D IntSub(D a, D b)
    {
        return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static D IntGreater(D a, D b)
    {
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static D Less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static D NotLess(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
    static D Equal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static D Select(D mask, D a, D b) { return _mm256_blendv_pd(b, a, mask); }
    static D LoadPasses(const int64_t* passes)
    {
        // 2^52 + i exactly, less 2^52.
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(passes));
        const D biased = _mm256_castsi256_pd(_mm256_or_si256(i, _mm256_castpd_si256(_mm256_set1_pd(0x1p52))));
        return _mm256_sub_pd(biased, _mm256_set1_pd(0x1p52));
    }
    static D Iota() { return _mm256_setr_pd(0, 1, 2, 3); }
    static void StoreBits(int64_t* out, D bits) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castpd_si256(bits)); }
    static unsigned Mask(D mask) { return static_cast<unsigned>(_mm256_movemask_pd(mask)); }
};

}  // namespace

#include "calc/sum/LaneKernel.h"

using Avx2Kernel = lane_pass::Twice<lane_pass::Twice<Avx2Lanes>>;
constinit const LaneVersion kLanesAvx2{lane_pass::RunOf<Avx2Kernel>, lane_pass::AtOf<Avx2Kernel>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // CYLMASS_HAVE_VECTOR_VERSIONS
