// A block's growth from its passes' m, pass by pass and in lanes, against the sum itself rounded to
// its grid, ties to even, after every pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "calc/extended/Int128.h"
#include "calc/sum/BlockGrowth.h"

namespace {

// The sum of units from `start`, each pass adding m / 2^g and rounding to a whole unit, ties to
// the even sum; returns the growth.
int64_t GrowthOfSum(const std::vector<int64_t>& m, int shift, int64_t start)
{
    Int128 sum = start;
    const Int128 unit = Int128{1} << shift;
    for (const int64_t term : m) {
        const Int128 exact = sum * unit + Int128{term};  // in units of 2^-g
        Int128 q = exact >> shift;                       // floor
        const Int128 rest = exact - q * unit;
        if (rest + rest > unit || (rest + rest == unit && (static_cast<uint64_t>(q) & 1) != 0)) q += 1;
        sum = q;
    }
    return static_cast<int64_t>(sum - Int128{start});
}

BinadeBlock PassByPass(const std::vector<int64_t>& m, int shift)
{
    BlockGrowth<0> growth(shift);
    for (const int64_t term : m) growth.AddExact(term);
    return growth.Summary();
}

BinadeBlock InRuns(const std::vector<int64_t>& m, int shift)
{
    BlockGrowth<0> growth(shift);
    growth.AddExactRun(m.data(), static_cast<int64_t>(m.size()));
    return growth.Summary();
}

void ExpectGrowth(const std::vector<int64_t>& m, int shift)
{
    const BinadeBlock one = PassByPass(m, shift);
    const BinadeBlock runs = InRuns(m, shift);
    bool indefinite = false;
    for (const int64_t term : m) indefinite |= term == std::numeric_limits<int64_t>::min();
    if (!indefinite) {
        // The indefinite is no term: the grid sum has nothing to compare with.
        EXPECT_EQ(one.growth[0], GrowthOfSum(m, shift, 0));
        EXPECT_EQ(one.growth[1], GrowthOfSum(m, shift, 1));
    }
    EXPECT_EQ(runs.growth[0], one.growth[0]);
    EXPECT_EQ(runs.growth[1], one.growth[1]);
    EXPECT_EQ(runs.low, one.low);
    EXPECT_EQ(runs.high, one.high);
}

// m = q 2^g + rest for a few chosen rests: 0, a tie, either side of it, the largest.
int64_t Term(int64_t q, int64_t rest, int shift) { return q * (int64_t{1} << shift) + rest; }

TEST(BlockGrowth, TiesWhereverTheyFallInTheLanes)
{
    for (const int shift : {1, 2, 11, 20, 40}) {
        const int64_t half = int64_t{1} << (shift - 1);
        for (int count : {0, 1, 3, 4, 5, 8, 9, 17, 256}) {
            for (int tieAt = -1; tieAt < count && tieAt < 20; ++tieAt) {
                std::vector<int64_t> m;
                for (int k = 0; k < count; ++k) {
                    const int64_t rest = k == tieAt ? half : (k % 3 == 0 ? half - 1 : (k % 3 == 1 ? half + 1 : 0));
                    m.push_back(Term(1000 + 7 * k, rest, shift));
                }
                SCOPED_TRACE(::testing::Message() << "shift " << shift << " count " << count << " tie at " << tieAt);
                ExpectGrowth(m, shift);
            }
        }
        // Every pass a tie, and ties in every other set of lanes: the parities chain.
        std::vector<int64_t> all(37, Term(5, half, shift));
        ExpectGrowth(all, shift);
        std::vector<int64_t> some;
        for (int k = 0; k < 64; ++k) some.push_back(Term(3 + k, (k / 4) % 2 != 0 && k % 4 == 1 ? half : 1, shift));
        ExpectGrowth(some, shift);
    }
}

TEST(BlockGrowth, SignsAndTheIndefinite)
{
    const int shift = 11;
    const int64_t half = int64_t{1} << (shift - 1);
    const int64_t indefinite = std::numeric_limits<int64_t>::min();
    const int64_t largest = std::numeric_limits<int64_t>::max() - 3 * half;
    const std::vector<std::vector<int64_t>> cases = {
        {-5, -2047, -1024, -1025, -1023, -4096, -1, -2},  // negative, ties among them
        {Term(-9, half, shift), Term(-9, half, shift), -3, -3, -3, -3, -3, -3},
        {7, -7, 7, -7, 7, -7, 7, -7, 7},  // mixed: not summarised
        {indefinite, 1, 2, 3, 4, 5, 6, 7},
        {1, 2, 3, 4, indefinite, indefinite, indefinite, indefinite},
        {largest, 0, 0, 0, -largest, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    for (const auto& m : cases) ExpectGrowth(m, shift);
}

TEST(BlockGrowth, RandomStretches)
{
    std::mt19937_64 random(20261225);
    for (int trial = 0; trial < 2000; ++trial) {
        const int shift = 1 + static_cast<int>(random() % 30);
        const int64_t half = int64_t{1} << (shift - 1);
        const int count = static_cast<int>(random() % 300);
        const bool negative = random() % 4 == 0;
        std::vector<int64_t> m;
        for (int k = 0; k < count; ++k) {
            const int64_t q = static_cast<int64_t>(random() % (int64_t{1} << 20));
            // Ties often enough to land in any set of lanes.
            const int64_t rest = random() % 16 == 0 ? half : static_cast<int64_t>(random() % (2 * half));
            const int64_t term = Term(q, rest, shift);
            m.push_back(negative ? -term : term);
        }
        ExpectGrowth(m, shift);
    }
}

}  // namespace
