// Every decision the filter takes, against the pass's exact steps (the checking summariser).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/ExactPassType.h"
#include "tests/calc/FilterCheck.h"

namespace {

void ExpectNoMismatch(const Stretch& s, const FilterCheck& check)
{
    EXPECT_EQ(check.mismatches, 0) << Describe(s);
    EXPECT_LE(check.worstShare, 1.0) << Describe(s);
    EXPECT_LE(check.worstBatchShare, 1.0) << Describe(s);
}

// Hundreds of stretches across magnitudes, signs and band widths: no decision differs from the
// exact steps, and the model never leaves its bound. Across them the filter decides most passes,
// in batches, one by one and not at all.
template <class X>
void CheckRandomStretches(uint64_t seed, int stretches, int64_t passes)
{
    std::mt19937_64 rng(seed);
    FilterCheck total;
    for (int k = 0; k < stretches; ++k) {
        const Stretch s = RandomStretch(rng, passes);
        FilterCheck check;
        CheckStretch<X>(s, check);
        ExpectNoMismatch(s, check);
        if (::testing::Test::HasFailure()) return;
        total.batched += check.batched;
        total.single += check.single;
        total.exact += check.exact;
    }
    const int64_t all = total.batched + total.single + total.exact;
    EXPECT_GT(total.batched, all / 8);
    EXPECT_GT(total.single, 0);
    EXPECT_GT(total.exact, 0);
}

TEST(FilterCheck, DecisionsMatchTheExactStepsOnRandomStretches)
{
    CheckRandomStretches<ExactPassType>(20261222, 400, 3000);
}

TEST(FilterCheck, DecisionsMatchTheSoftwareTypesExactSteps)
{
    CheckRandomStretches<SoftExtended>(424242, 300, 2000);
}

// The inputs the figures name, at the passes where their band is narrow, wide and
// everything, and a sum that stays subnormal.
TEST(FilterCheck, DecisionsMatchOnTheBenchmarkInputs)
{
    const Stretch stretches[] = {
        {2, 0.01, 1, 16, 20000, 1},           {2, 0.01, 1, 1000000, 20000, 1},
        {2, 0.01, 1, 2147400000, 20000, 1},   {1, 0.001, 1000, 100000000, 20000, 1},
        {1, 0.001, 1000, 2147400000, 20000, 1}, {1, 1, 1, 1000000, 20000, 1},
        {1e-3, 1e-6, 1e3, 1000000, 20000, 1},  {1e-323, 1, 1, 1000000, 20000, 1},
        {1e-323, 1, 1, 2147400000, 20000, 1},  {7, 3, 0.5, 5000000, 20000, -1},
        {1, 1, -0.001, 2000000, 20000, 1},     {-1.5, 0.3, -7, 300000, 20000, 1},
    };
    for (const Stretch& s : stretches) {
        FilterCheck check;
        CheckStretch<ExactPassType>(s, check);
        ExpectNoMismatch(s, check);
    }
}

}  // namespace
