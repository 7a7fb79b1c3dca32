// The lanes' exact pass one pass at a time, in plain doubles with std::fma: the reference the
// other versions are tested against on every host (LaneExactPassVersions.h).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"

#if CYLMASS_LANES_SCALAR

namespace {

struct ScalarLane {
    using D = double;
    static constexpr int kWidth = 1;

    static uint64_t U(D a) { return std::bit_cast<uint64_t>(a); }
    static D F(uint64_t a) { return std::bit_cast<double>(a); }
    static D FromBool(bool m) { return F(m ? ~uint64_t{0} : 0); }

    static D Set(double x) { return x; }
    static D Bits(uint64_t bits) { return F(bits); }
    static D Add(D a, D b) { return a + b; }
    static D Sub(D a, D b) { return a - b; }
    static D Mul(D a, D b) { return a * b; }
    static D Div(D a, D b) { return a / b; }
    static D Sqrt(D a) { return std::sqrt(a); }
    static D Fma(D a, D b, D c) { return std::fma(a, b, c); }
    static D Fms(D a, D b, D c) { return std::fma(a, b, -c); }
    static D Fnma(D a, D b, D c) { return std::fma(-a, b, c); }
    static D And(D a, D b) { return F(U(a) & U(b)); }
    static D Or(D a, D b) { return F(U(a) | U(b)); }
    static D Abs(D a) { return std::fabs(a); }
    static D Max(D a, D b) { return a > b ? a : b; }  // b where either is not a number
    static D IntAdd(D a, D b) { return F(U(a) + U(b)); }
    static D ShiftLeft12(D a) { return F(U(a) << 12); }
    static D IntSub(D a, D b) { return F(U(a) - U(b)); }
    static D IntGreater(D a, D b) { return FromBool(static_cast<int64_t>(U(a)) > static_cast<int64_t>(U(b))); }
    static D Less(D a, D b) { return FromBool(a < b); }
    static D NotLess(D a, D b) { return FromBool(!(a < b)); }
    static D Equal(D a, D b) { return FromBool(a == b); }
    static D Select(D mask, D a, D b) { return U(mask) != 0 ? a : b; }
    static D LoadPasses(const int64_t* passes) { return static_cast<double>(passes[0]); }
    static D Iota() { return 0; }
    static void StoreBits(int64_t* out, D bits) { out[0] = static_cast<int64_t>(U(bits)); }
    static unsigned Mask(D mask) { return U(mask) != 0 ? 1u : 0u; }
};

}  // namespace

#include "calc/sum/LaneKernel.h"

using ScalarKernel = lane_pass::Twice<ScalarLane>;
constinit const LaneVersion kLanesScalar{lane_pass::RunOf<ScalarKernel>, lane_pass::AtOf<ScalarKernel>};

#endif  // CYLMASS_LANES_SCALAR
