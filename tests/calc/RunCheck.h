#pragma once
// Stretches of passes for the checking walk of the runs: parameters where the units change rarely
// enough for runs (R*sqrt(i) larger than t, up to where the band takes everything), starting
// passes from 2^20 to 2^31, the binade of a sum grown over the passes before them or up to 10^4
// times larger (fewer units a term, rarer changes). Shared by the checking test and the long soak.

#include <cmath>
#include <cstdint>
#include <random>

#include "base/NumericEnvironment.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/UnitRuns.h"
#include "tests/calc/FilterCheck.h"

inline Stretch RandomRunStretch(std::mt19937_64& rng, int64_t passes)
{
    Stretch s;
    s.h = RandomMagnitude(rng, -300, 300, 0.3);
    s.t = RandomMagnitude(rng, -100, 100, 0.3);
    s.r = s.t * RandomMagnitude(rng, -1, 9, 0.3);
    const double logFirst =
        std::uniform_real_distribution<double>(std::log(1048576.0), std::log(2147483647.0 - passes))(rng);
    s.first = static_cast<int64_t>(std::exp(logFirst));
    s.passes = passes;
    s.sumFactor = RandomMagnitude(rng, 0, 4, 0);
    return s;
}

// How a stretch is walked: to a limit, as the commit walks a binade's crossing, or summarised in
// stretches, as the workers walk their chunks.
enum class RunWalk { kToLimit, kSummary };

// The checking walk over the stretch, in the sign of sum its terms move away from zero; false
// where the runs do not cover it.
template <class X>
bool CheckRunStretch(const Stretch& s, RunCheck& check, PassShares& shares, RunWalk walk = RunWalk::kToLimit)
{
    const TermParameters parameters = MakeTermParameters(s.h, s.t, s.r);
    const int64_t last = s.first + s.passes - 1;
    for (const bool negative : {false, true}) {
        const BinadeTerms<X> terms = TermsForBinade(MakeWallPassConstants<X>(s.h, s.t, s.r), SumExponent(s), negative,
                                                    DoublesRoundToNearest(), &parameters);
        const RunTerms<X> runs = MakeRunTerms(terms, last);
        if (!RunsCover(terms.model, runs.band, s.first, last)) continue;
        if (walk == RunWalk::kToLimit) {
            BlockGrowth<0> growth(terms.shift);
            SumUnitRuns(runs, s.first, last, int64_t{1} << 62, growth, shares, &check);
        } else {
            constexpr int kSegments = 3;
            BinadeBlock blocks[kSegments];
            int64_t lengths[kSegments];
            PassShares segmentShares[kSegments];
            SummariseUnitRuns(runs, s.first, s.passes, kSegments, blocks, lengths, segmentShares, &check);
            for (const PassShares& taken : segmentShares) shares += taken;
        }
        return true;
    }
    return false;
}
