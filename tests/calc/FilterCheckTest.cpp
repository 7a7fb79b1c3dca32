// Every decision the filter takes, against the pass's exact steps (the checking summariser).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"

namespace {

struct Stretch {
    double h, t, r;
    int64_t first;
    int64_t passes;
    double sumFactor;  // the sum as a multiple of the one the loop would have reached
};

std::string Describe(const Stretch& s)
{
    std::ostringstream o;
    o << std::hexfloat << "h=" << s.h << " t=" << s.t << " r=" << s.r << std::dec << " first " << s.first
      << " passes " << s.passes << " sum factor " << s.sumFactor;
    return o.str();
}

// The biased exponent of the sum the loop would have reached before `first`, times the factor:
// about sum of |c| sqrt(i) + |d| over the passes before it. Clamped to where the summaries work.
int SumExponent(const Stretch& s)
{
    const double k = M_PI * std::fabs(s.h);
    const double before = static_cast<double>(s.first - 1);
    const double sum = k * (2 * std::fabs(s.r * s.t) * (2.0 / 3) * std::pow(before, 1.5) + s.t * s.t * before);
    const int e = std::ilogb(sum * s.sumFactor);
    return std::max(e, kMinGridTop - 1074) + 1023;
}

template <class X>
FilterCheck Check(const Stretch& s, bool negative)
{
    const TermParameters parameters = MakeTermParameters(s.h, s.t, s.r);
    const BinadeTerms<X> terms = TermsForBinade(MakeWallPassConstants<X>(s.h, s.t, s.r), SumExponent(s), negative,
                                                DoubleUnitRoundsToNearest(), &parameters);
    std::vector<BinadeBlock> blocks((s.passes + kMaxBlockPasses - 1) / kMaxBlockPasses);
    FilterCheck check;
    CheckBinadeBlocks(terms, s.first, s.passes, kMaxBlockPasses, blocks.data(), check);
    return check;
}

TEST(FilterCheck, DebugShares)
{
    const Stretch stretches[] = {
        {2, 0.01, 1, 1000000000, 100000, 1},
        {1, 0.001, 1000, 100000000, 100000, 1},
        {1, 1, 1, 1000000, 100000, 1},
        {1e-3, 1e-6, 1e3, 1000000, 100000, 1},
        {1e-323, 1, 1, 1000000, 100000, 1},
    };
    for (const Stretch& s : stretches) {
        const FilterCheck c = Check<ExactPassType>(s, false);
        printf("%s: batched %lld single %lld exact %lld mismatches %lld worst %.3f\n", Describe(s).c_str(),
               (long long)c.batched, (long long)c.single, (long long)c.exact, (long long)c.mismatches, c.worstShare);
    }
}

}  // namespace
