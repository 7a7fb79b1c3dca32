#pragma once
// Stretches of passes for the checking summariser: parameters across magnitudes and signs, the
// binade a sum grown over the passes before them would be in, and the check's totals. Shared by
// the checking test and the long soak.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/sum/BinadeBlocks.h"

struct Stretch {
    double h, t, r;
    int64_t first;
    int64_t passes;
    double sumFactor;  // the sum as a multiple of the one the loop would have reached (sign: of the sum)
};

inline std::string Describe(const Stretch& s)
{
    std::ostringstream o;
    o << std::hexfloat << "h=" << s.h << " t=" << s.t << " r=" << s.r << std::dec << " first " << s.first
      << " passes " << s.passes << " sum factor " << s.sumFactor;
    return o.str();
}

// The biased exponent of |sum| for the sum the loop would have reached before `first` (about the
// sum of |c| sqrt(i) + |d|), times the factor; kept where the summaries work.
inline int SumExponent(const Stretch& s)
{
    const double k = M_PI * std::fabs(s.h);
    const double before = static_cast<double>(s.first - 1);
    const double sum =
        k * (2 * std::fabs(s.r * s.t) * (2.0 / 3) * std::pow(before, 1.5) + s.t * s.t * before) * std::fabs(s.sumFactor);
    const int e = std::isfinite(sum) && sum > 0 ? std::ilogb(sum) : 1023;
    return std::clamp(e, kMinGridTop - 1074, 1023) + 1023;
}

template <class X>
void CheckStretch(const Stretch& s, FilterCheck& check)
{
    const TermParameters parameters = MakeTermParameters(s.h, s.t, s.r);
    const BinadeTerms<X> terms = TermsForBinade(MakeWallPassConstants<X>(s.h, s.t, s.r), SumExponent(s),
                                                s.sumFactor < 0, DoublesRoundToNearest(), &parameters);
    std::vector<BinadeBlock> blocks(static_cast<size_t>((s.passes + kMaxBlockPasses - 1) / kMaxBlockPasses));
    CheckBinadeBlocks(terms, s.first, s.passes, kMaxBlockPasses, blocks.data(), check);
}

// A magnitude of 10^(lo .. hi) with a random significand and sign.
inline double RandomMagnitude(std::mt19937_64& rng, double lo, double hi, double negativeShare)
{
    const double v = std::pow(10.0, std::uniform_real_distribution<double>(lo, hi)(rng));
    return std::uniform_real_distribution<double>(0, 1)(rng) < negativeShare ? -v : v;
}

// Parameters from the everyday to the extreme, the ratio R/t (what widens the band) spread over
// 10^-3 .. 10^14, starting passes from 16 to 2^31.
inline Stretch RandomStretch(std::mt19937_64& rng, int64_t passes)
{
    Stretch s;
    s.h = RandomMagnitude(rng, -300, 300, 0.3);
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) s.h = RandomMagnitude(rng, -323.3, -300, 0.3);
    s.t = RandomMagnitude(rng, -100, 100, 0.3);
    s.r = s.t * RandomMagnitude(rng, -3, 14, 0.2);
    if (std::uniform_int_distribution<int>(0, 7)(rng) == 0) s.r = 0;
    const double logFirst = std::uniform_real_distribution<double>(std::log(16.0), std::log(2147483647.0 - passes))(rng);
    s.first = static_cast<int64_t>(std::exp(logFirst));
    s.passes = passes;
    s.sumFactor = RandomMagnitude(rng, -0.5, 0.5, 0.25);
    return s;
}
