#pragma once
// Stretches of passes aimed at the wall sum's regimes, for the soaks of the filter and of the runs:
// the parameters of an input the regimes' decoder draws (WallSumRegimes.h), the stretch around the
// pass it is aimed at, the sum in the binade it is aimed at there (a subnormal grid a pass adds a
// few units to, a placed tail's, the top binade of an overflow, ...).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

#include "tests/calc/FilterCheck.h"
#include "tests/calc/WallSumRegimes.h"

// Sets s.sumFactor so that the stretch's sum lies in the binade of the given biased exponent, with
// the given sign; false where the sum the loop would have reached is no number to scale.
inline bool AimSum(Stretch& s, int exponent, bool negative)
{
    const double k = M_PI * std::fabs(s.h);
    const double before = static_cast<double>(s.first - 1);
    const double reached = k * (2 * std::fabs(s.r * s.t) * (2.0 / 3) * std::pow(before, 1.5) + s.t * s.t * before);
    if (!std::isfinite(reached) || !(reached > 0)) return false;
    const double factor = std::ldexp(1.5, exponent - 1023 - std::ilogb(reached));
    if (!std::isfinite(factor) || factor == 0) return false;
    s.sumFactor = negative ? -factor : factor;
    // The estimate's own roundings may leave it a binade off.
    for (int tries = 0; tries < 4 && SumExponent(s) != exponent; ++tries) s.sumFactor *= SumExponent(s) < exponent ? 2 : 0.5;
    return SumExponent(s) == exponent;
}

// A stretch of `passes` passes aimed at a regime the generator draws (regime: which).
inline Stretch AimedStretch(std::mt19937_64& rng, int64_t passes, Regime& regime)
{
    RandomBits bits(rng);
    WallSumCase c;
    while (!DecodeWallSumCase(bits, kSoakLimits, c)) {
    }
    regime = c.regime;
    Stretch s;
    s.h = c.h;
    s.t = c.t;
    s.r = c.r;
    s.passes = passes;
    s.first = std::clamp<int64_t>(c.aimPass - passes / 2, 16, int64_t{INT32_MAX} - passes);
    s.sumFactor = 1;
    if (c.aimed && !AimSum(s, c.aimExponent, c.aimNegative)) s.sumFactor = c.aimNegative ? -1 : 1;
    return s;
}

// The soaks' lines for a seed whose spread stretch, or whose stretch aimed at a regime, failed.
inline void PrintMismatches(uint64_t seed, bool failed, const Stretch& stretch, bool aimedFailed, Regime regime,
                            const Stretch& aimed)
{
    if (failed) std::printf("MISMATCH seed %llu: %s\n", static_cast<unsigned long long>(seed), Describe(stretch).c_str());
    if (aimedFailed) {
        std::printf("MISMATCH seed %llu, aimed at %s: %s\n", static_cast<unsigned long long>(seed), RegimeName(regime),
                    Describe(aimed).c_str());
    }
}
