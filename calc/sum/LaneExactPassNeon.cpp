// The lanes' exact pass in two NEON lanes, the baseline of AArch64 (fused multiply-add included).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"

#if defined(__aarch64__) && defined(__ARM_NEON)

#include <arm_neon.h>

namespace {

// Gives the kernel's template its operations on two doubles at a time, with masks and 64-bit
// integers carried as the bits of the same register. It has no RoundToInteger, MaxMagnitude or
// MaskNotLess, so the kernel takes its shift-based integer store and its Abs, Max and Mask
// fallbacks.
struct NeonLanes {
    using D = float64x2_t;
    static constexpr int kWidth = 2;

    static uint64x2_t U(D a) { return vreinterpretq_u64_f64(a); }
    static D F(uint64x2_t a) { return vreinterpretq_f64_u64(a); }

    static D Set(double x) { return vdupq_n_f64(x); }
    static D Bits(uint64_t bits) { return F(vdupq_n_u64(bits)); }
    static D Add(D a, D b) { return vaddq_f64(a, b); }
    static D Sub(D a, D b) { return vsubq_f64(a, b); }
    static D Mul(D a, D b) { return vmulq_f64(a, b); }
    static D Div(D a, D b) { return vdivq_f64(a, b); }
    static D Sqrt(D a) { return vsqrtq_f64(a); }
    static D Fma(D a, D b, D c) { return vfmaq_f64(c, a, b); }
    // vfmsq gives c - a*b, so the negation yields a*b - c; where the two are equal the result is
    // -0, which Equal still matches with 0.
    static D Fms(D a, D b, D c) { return vnegq_f64(vfmsq_f64(c, a, b)); }
    static D Fnma(D a, D b, D c) { return vfmsq_f64(c, a, b); }
    static D And(D a, D b) { return F(vandq_u64(U(a), U(b))); }
    static D Or(D a, D b) { return F(vorrq_u64(U(a), U(b))); }
    static D Abs(D a) { return vabsq_f64(a); }
    // Not a number in either operand is kept, so a bad offset stays in found.worst and NotLess
    // then leaves the lane.
    static D Max(D a, D b) { return vmaxq_f64(a, b); }
    static D IntAdd(D a, D b)
    {
        return vreinterpretq_f64_s64(vaddq_s64(vreinterpretq_s64_f64(a), vreinterpretq_s64_f64(b)));
    }
    static D ShiftLeft12(D a) { return F(vshlq_n_u64(U(a), 12)); }
    static D IntSub(D a, D b)
    {
        return vreinterpretq_f64_s64(vsubq_s64(vreinterpretq_s64_f64(a), vreinterpretq_s64_f64(b)));
    }
    static D IntGreater(D a, D b) { return F(vcgtq_s64(vreinterpretq_s64_f64(a), vreinterpretq_s64_f64(b))); }
    static D Less(D a, D b) { return F(vcltq_f64(a, b)); }
    // NEON has no 64-bit NOT, hence the 32-bit one; inverting "less" makes an unordered comparison
    // true.
    static D NotLess(D a, D b) { return F(vreinterpretq_u64_u32(vmvnq_u32(vreinterpretq_u32_u64(vcltq_f64(a, b))))); }
    static D Equal(D a, D b) { return F(vceqq_f64(a, b)); }
    // Chooses bit by bit, so a mask lane must be all ones or all zeros.
    static D Select(D mask, D a, D b) { return vbslq_f64(U(mask), a, b); }
    static D LoadPasses(const int64_t* passes) { return vcvtq_f64_s64(vld1q_s64(passes)); }  // exact below 2^53
    static D Iota() { return vcombine_f64(vdup_n_f64(0), vdup_n_f64(1)); }
    static void StoreBits(int64_t* out, D bits) { vst1q_s64(out, vreinterpretq_s64_f64(bits)); }
    static unsigned Mask(D mask)
    {
        // One bit of each full mask is enough: only lane 1 set gives 2.
        return static_cast<unsigned>((vgetq_lane_u64(U(mask), 0) & 1) | ((vgetq_lane_u64(U(mask), 1) & 1) << 1));
    }
};

}  // namespace

#include "calc/sum/LaneKernel.h"

using NeonKernel = lane_pass::Twice<NeonLanes>;
// Twice makes each step four passes wide.
constinit const LaneVersion kLanesNeon{lane_pass::RunOf<NeonKernel>, lane_pass::AtOf<NeonKernel>};

#endif  // __aarch64__ && __ARM_NEON
