// The owner of the exact passes: each of its entries against the extended type's own steps, and a
// gathered list against the same passes applied one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/extended/SoftExtended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/ExactPasses.h"

namespace {

// Passes from `first` on for H, t, R, on the binade of the sum grown to them (with the terms'
// sign).
struct Shape {
    double h, t, r;
    int64_t first;
};

// The benchmark's three shapes (the lanes' fastest, a middle one, their general shape), R = 0
// (no lanes, no integer pass), a sum in the subnormal range (another shift), a negative sum and
// passes near the largest N; each also with doubles not rounding to nearest (no lanes).
constexpr Shape kShapes[] = {
    {1, 1, 1e7, 1 << 26},  {1e-3, 1e-6, 1e3, 1 << 26}, {1, 1, 1e-6, 1 << 26},         {2, 0.01, 0, 1000},
    {1e-320, 1, 1, 100000}, {-1.5, 0.3, 7, 3000000},    {2, 0.01, 1, 2147483647 - 600},
};

template <class X>
BinadeTerms<X> Terms(const Shape& s)
{
    const double i = static_cast<double>(s.first);
    const double sum = M_PI * std::fabs(s.h) * (4.0 / 3 * std::fabs(s.r * s.t) * i * std::sqrt(i) + s.t * s.t * i);
    const int e = std::clamp(std::ilogb(sum), kMinGridTop - 1074, 1023);
    return TermsForBinade(MakeWallPassConstants<X>(s.h, s.t, s.r), e + 1023, s.h < 0, true);
}

template <class X>
class ExactPassesTest : public ::testing::Test {
protected:
    void SetUp() override { SetNumericEnvironment(); }
};

using Types = ::testing::Types<ExactPassType, SoftExtended>;
TYPED_TEST_SUITE(ExactPassesTest, Types);

// One pass, a run longer than a batch and not a multiple of it, and lists in ascending, descending
// and shuffled order, of lengths below and above where the lanes take them: each m the type's own,
// and none counted as differing by the check.
TYPED_TEST(ExactPassesTest, EveryEntryGivesTheTypesOwnSteps)
{
    using X = TypeParam;
    std::mt19937_64 rng(20270105);
    for (const Shape& shape : kShapes) {
        for (const bool doublesNearest : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "h=" << shape.h << " t=" << shape.t << " r=" << shape.r
                                              << " first " << shape.first << " nearest " << doublesNearest);
            const BinadeTerms<X> terms = Terms<X>(shape);
            const WallPassConstants<X>& scaled = terms.scaled;
            int64_t mismatches = 0;
            ExactPasses<X> exact(scaled, doublesNearest, &mismatches);
            constexpr int64_t kCount = 2 * kExactPassBatch + 37;
            std::vector<int64_t> want(kCount);
            for (int64_t j = 0; j < kCount; ++j) want[j] = ExactGridUnits(scaled, shape.first + j);

            for (int64_t j = 0; j < kCount; j += 97) EXPECT_EQ(exact.One(shape.first + j), want[j]) << j;

            std::vector<int64_t> m(kCount);
            exact.Run(shape.first, kCount, m.data());
            EXPECT_EQ(m, want);

            BlockGrowth<0> growth(terms.shift), byPass(terms.shift);
            exact.AddRun(shape.first, kCount, growth);
            for (const int64_t q : want) byPass.AddExact(q);
            EXPECT_EQ(growth.Summary().growth[0], byPass.Summary().growth[0]);
            EXPECT_EQ(growth.Summary().growth[1], byPass.Summary().growth[1]);

            for (const int count : {1, 3, 4, 17, kExactPassBatch}) {
                std::vector<int64_t> offsets(static_cast<size_t>(count));
                std::iota(offsets.begin(), offsets.end(), 0);
                for (int order = 0; order < 3; ++order) {
                    if (order == 1) std::reverse(offsets.begin(), offsets.end());
                    if (order == 2) std::shuffle(offsets.begin(), offsets.end(), rng);
                    std::vector<int64_t> passes(offsets.size()), got(offsets.size());
                    for (size_t k = 0; k < offsets.size(); ++k) passes[k] = shape.first + offsets[k];
                    exact.At(passes.data(), count, got.data());
                    for (size_t k = 0; k < offsets.size(); ++k) {
                        ASSERT_EQ(got[k], want[static_cast<size_t>(offsets[k])]) << "count " << count << " order " << order;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

// Exact passes among decided units, gathered and applied together, and runs of them after the
// gathered ones, against the same passes and units one by one in order, over stretches with ties
// (where the units before a pass decide its parity), for the capacities the summaries and the
// runs gather with.
template <class X, int kCapacity>
void CheckGathered(const Shape& shape, int64_t passes, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    const BinadeTerms<X> terms = Terms<X>(shape);
    ASSERT_EQ(terms.shift, 11);
    const WallPassConstants<X>& scaled = terms.scaled;
    ExactPasses<X> exact(scaled, true);
    GatheredPasses<X, kCapacity> gathered(exact, true);
    BlockGrowth<11> growth(11);
    BlockGrowth<11> byPass(11);
    int ties = 0;
    for (int64_t i = shape.first; i < shape.first + passes;) {
        // Decided units, of either parity, before about half of the passes.
        if (rng() % 2 == 0) {
            const int64_t units = static_cast<int64_t>(rng() % 4);
            gathered.Decided(units, growth);
            byPass.AddDecided(units, true);
        }
        // Now and then a run of consecutive passes, up to a few batches long, after what was
        // gathered; else one pass gathered.
        const int64_t run = rng() % 16 == 0 ? 1 + static_cast<int64_t>(rng() % 600) : 0;
        if (run > 0) {
            gathered.ExactRun(i, run, growth);
        } else {
            gathered.Exact(i, growth);
        }
        for (const int64_t end = i + std::max<int64_t>(run, 1); i < end; ++i) {
            const int64_t m = ExactGridUnits(scaled, i);
            ties += ExactNearest(m, 11).tie;
            byPass.AddExact(m);
        }
    }
    // Decided units after the last gathered pass, held until the list is applied.
    gathered.Decided(3, growth);
    byPass.AddDecided(3, true);
    gathered.Apply(growth);
    EXPECT_GT(ties, 4);
    EXPECT_EQ(growth.Summary().growth[0], byPass.Summary().growth[0]);
    EXPECT_EQ(growth.Summary().growth[1], byPass.Summary().growth[1]);
}

TYPED_TEST(ExactPassesTest, GatheredPassesGrowAsOneByOne)
{
    // Every pass taken exactly (R/t far beyond the filter), about one in 2^11 a tie.
    const Shape shape{1, 1, 1e7, 1 << 26};
    CheckGathered<TypeParam, kExactPassBatch>(shape, 30000, 1);
    CheckGathered<TypeParam, 64>(shape, 30000, 2);
    CheckGathered<TypeParam, 64>(shape, 300000, 3);
}

}  // namespace
