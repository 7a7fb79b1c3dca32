// Runs of equal units against the literal passes, from sums placed in the binade the runs assume.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/FloatFields.h"
#include "calc/sum/TermFilter.h"
#include "calc/sum/UnitRuns.h"
#include "tests/calc/RunCheck.h"

// The runs stand on the filter's double model; where doubles are evaluated wider than double the
// fast sum takes neither (its bit tests run there all the same), so there is nothing to test here.
#if !(defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0)

namespace {

constexpr int64_t kLow = int64_t{1} << 52;
constexpr int64_t kHigh = int64_t{1} << 53;

// A stretch of passes and the binade its sum is taken to be in.
struct BinadeStretch {
    double h, t, r;
    int64_t first, passes;
    int unitExponent;  // u = 2^unitExponent
};

std::string Describe(const BinadeStretch& s)
{
    std::ostringstream out;
    out << std::hexfloat << "h=" << s.h << " t=" << s.t << " r=" << s.r << std::dec << " passes " << s.first << " + "
        << s.passes << " unit 2^" << s.unitExponent;
    return out.str();
}

// Whether the terms, and so the sum, are negative: with t small against R*sqrt(i), the sign of
// H*R*t.
bool Negative(const BinadeStretch& s) { return s.h * s.r * s.t < 0; }

// The sum of M units of 2^unitExponent, of the terms' sign.
double SumOf(const BinadeStretch& s, int64_t m)
{
    return FromFields({Negative(s), s.unitExponent + 52 + kDoubleBias, static_cast<uint64_t>(m)});
}

int64_t UnitsOf(double sum) { return static_cast<int64_t>(SignificandOf(sum)); }

// The literal passes of the stretch from a sum of m units: each pass's growth in units, and how
// many of the passes were exact ties of the rounding to double. Fails once the sum leaves the
// binade.
struct Literal {
    std::vector<int64_t> growth;
    int ties = 0;
};

Literal LiteralPasses(const BinadeStretch& s, int64_t m)
{
    const Extended k = ExtendedPi() * Extended::FromDouble(s.h);
    const Extended t = Extended::FromDouble(s.t), r = Extended::FromDouble(s.r);
    double sum = SumOf(s, m);
    Literal literal;
    for (int64_t i = s.first; i < s.first + s.passes; ++i) {
        const Extended a = Sqrt(Extended::FromInt(i)) * r;
        const Extended b = a + t;
        const Extended extended = k * (b * b - a * a) + Extended::FromDouble(sum);
        // Half a double unit: in this binade the extended unit is u/2048.
        if ((extended.Bits().significand & 2047) == 1024) ++literal.ties;
        const double before = sum;
        EXPECT_TRUE(extended.ToDouble(sum));
        EXPECT_EQ(std::bit_cast<uint64_t>(sum) >> 52, std::bit_cast<uint64_t>(before) >> 52) << "left the binade";
        literal.growth.push_back(UnitsOf(sum) - UnitsOf(before));
    }
    return literal;
}

// The binade's terms and the runs' for the stretch (which point to them: not to be copied).
struct Runs {
    explicit Runs(const BinadeStretch& s)
        : parameters(MakeTermParameters(s.h, s.t, s.r)),
          binade(TermsForBinade(MakeWallPassConstants<ExactPassType>(s.h, s.t, s.r), s.unitExponent + 52 + 1023,
                                Negative(s), true, &parameters)),
          terms(MakeRunTerms(binade, s.first + s.passes - 1)),
          covered(RunsCover(binade.model, terms.band, s.first, s.first + s.passes - 1))
    {
    }
    Runs(const Runs&) = delete;

    const TermParameters parameters;
    const BinadeTerms<ExactPassType> binade;
    const RunTerms<ExactPassType> terms;
    const bool covered;
};

// The unit of a sum that has grown over `first` passes, shifted by `shift` binades.
int RealisticUnit(double h, double t, double r, int64_t first, int shift)
{
    const double c = 2 * M_PI * std::fabs(h * r * t), d = M_PI * std::fabs(h) * t * t;
    const double i = static_cast<double>(first);
    return std::ilogb(2.0 / 3 * c * i * std::sqrt(i) + d * i) - 52 + shift;
}

BinadeStretch Around(double h, double t, double r, int64_t first, int64_t passes, int shift = 0)
{
    return {h, t, r, first, passes, RealisticUnit(h, t, r, first, shift)};
}

class UnitRunsTest : public ::testing::Test {
protected:
    void SetUp() override { SetNumericEnvironment(); }
};

// Every stretch summed by runs grows as the literal passes do, from an even and from an odd sum;
// the runs decide most passes.
TEST_F(UnitRunsTest, StretchesGrowAsTheLiteralPasses)
{
    const BinadeStretch stretches[] = {
        // Where runs begin to pay: a change every third pass.
        Around(2, 0.01, 1, 134217728, 200000),
        // Far out: a change every few hundred passes, about one change in five with a pass in the
        // band (many of them ties), up to the last pass there is.
        Around(2, 0.01, 1, 1073741824, 400000),
        Around(2, 0.01, 1, 2147483647 - 399999, 400000),
        // The same passes two binades up and down: counts 4 times smaller and larger.
        Around(2, 0.01, 1, 1073741824, 200000, 2),
        Around(2, 0.01, 1, 1073741824, 200000, -2),
        Around(1, 1, 1, 300000000, 200000),
        Around(7, 3, 0.5, 100000000, 200000),
        Around(1, 0.001, 1000, 100000000, 200000),  // a band of a tenth of the passes
        Around(-2, 0.01, 1, 500000000, 200000),     // a negative sum, counted away from zero
        Around(-1, -0.01, 1, 500000000, 200000),    // a positive sum of a negative t^2 term
        Around(1, 3, 1e-5, 20000000, 200000),       // the t^2 term far larger than the other
        // The model exactly on the half-integer 9691600.5 at pass 1418114375, where j_K is that
        // pass exactly (below).
        {2, 0.01, 1, 1418114375 - 3000, 6000, 41 - 52},
    };
    for (const BinadeStretch& s : stretches) {
        SCOPED_TRACE(Describe(s));
        const Runs runs(s);
        ASSERT_TRUE(runs.covered);
        BlockGrowth<0> growth(11);
        PassShares shares;
        ASSERT_EQ(SumUnitRuns(runs.terms, s.first, s.first + s.passes - 1, kHigh, growth, shares), s.passes);
        const BinadeBlock summary = growth.Summary();
        EXPECT_EQ(shares.runs + shares.filtered + shares.exact, s.passes);
        EXPECT_GT(shares.runs, s.passes / 2);
        // The fast sum's summaries of the same passes, in stretches.
        BinadeBlock stretches[3];
        int64_t lengths[3];
        SummariseUnitRuns(runs.terms, s.first, s.passes, 3, stretches, lengths);
        EXPECT_EQ(lengths[0] + lengths[1] + lengths[2], s.passes);
        int ties = 0;
        for (const int64_t start : {kLow + 6, kLow + 7}) {
            const Literal literal = LiteralPasses(s, start);
            int64_t grown = 0;
            for (const int64_t q : literal.growth) grown += q;
            EXPECT_EQ(grown, summary.growth[start & 1]) << "start " << start;
            int64_t m = start;
            for (const BinadeBlock& b : stretches) m += b.growth[m & 1];
            EXPECT_EQ(m - start, grown) << "start " << start << " in stretches";
            ties += literal.ties;
        }
        if (s.first == 1073741824 && s.unitExponent == RealisticUnit(2, 0.01, 1, 1073741824, 0)) {
            EXPECT_GT(ties, 10);
        }
    }
}

// The fixture's premise: the model's own value at pass 1418114375 is the half-integer, the change
// point exactly on that pass. The first pass certified above the band is the next one, and the
// change is not certified there, since the pass before it lies in the band: the walk and the
// exact steps take it (the stretch above).
TEST_F(UnitRunsTest, ChangePointOnAPassItself)
{
    const BinadeStretch s{2, 0.01, 1, 1418114375 - 3000, 6000, 41 - 52};
    const Runs runs(s);
    EXPECT_EQ(TermUnits(runs.binade.model, 1418114375.0), 9691600.5);
    ChangePointBlock block;
    FindChangePoints(runs.terms.change, 9691601, s.first, s.first + s.passes - 1, block);
    EXPECT_EQ(block.pass[0], 1418114376);
    EXPECT_FALSE(block.checked[0]);
    EXPECT_TRUE(block.checked[1]);  // the next change, in the clear
}

// A binade's end inside a run: summing stops before the first pass that would take the growth
// past the limit, wherever that falls, and the passes it took are exactly those.
TEST_F(UnitRunsTest, StopsBeforeThePassThatWouldPassTheLimit)
{
    const BinadeStretch s = Around(2, 0.01, 1, 1073741824, 100000);
    const Runs runs(s);
    ASSERT_TRUE(runs.covered);
    const Literal literal = LiteralPasses(s, kLow + 6);
    std::vector<int64_t> before{0};  // the growth before each pass, and after the last
    for (const int64_t q : literal.growth) before.push_back(before.back() + q);
    // Limits inside runs, at their ends and just after them, and next to passes of the band.
    std::vector<int64_t> limits;
    for (int64_t pass = 1; pass < s.passes; pass += 997) {
        for (const int64_t d : {-1, 0, 1}) limits.push_back(before[pass] + d);
    }
    for (size_t pass = 1; pass + 1 < literal.growth.size(); ++pass) {
        if (literal.growth[pass] != literal.growth[pass - 1]) limits.push_back(before[pass + 1] - 1);
    }
    for (const int64_t limit : limits) {
        BlockGrowth<0> growth(11);
        PassShares shares;
        const int64_t taken = SumUnitRuns(runs.terms, s.first, s.first + s.passes - 1, limit, growth, shares);
        ASSERT_GE(taken, 0);
        ASSERT_LT(taken, s.passes);
        EXPECT_EQ(growth.Even(), before[taken]) << "limit " << limit;
        EXPECT_LE(before[taken], limit);
        EXPECT_GT(before[taken + 1], limit) << "limit " << limit;
    }
}

// The checking walk over hundreds of stretches across magnitudes, signs and band widths: every
// pass a run covers, and every pass the model decides alone, against its exact steps, every exact
// pass's m against the type's own steps and the walk's growth against its passes' in order.
// Across them runs decide most passes.
template <class X>
void CheckRandomRunStretches(RunWalk walk, uint64_t seed, int stretches)
{
    std::mt19937_64 rng(seed);
    RunCheck check;
    PassShares shares;
    int covered = 0;
    for (int k = 0; k < stretches; ++k) {
        const ::Stretch s = RandomRunStretch(rng, 20000);
        const int64_t before = check.mismatches;
        if (CheckRunStretch<X>(s, check, shares, walk)) ++covered;
        ASSERT_EQ(check.mismatches, before) << Describe(s);
    }
    EXPECT_GT(covered, stretches / 3);
    EXPECT_EQ(check.checked + check.beyondGrid, shares.runs + shares.filtered);
    EXPECT_GT(shares.runs, shares.filtered + shares.exact);
    EXPECT_GT(shares.exact, 0);
}

TEST_F(UnitRunsTest, EveryPassOfEveryRunIsTheExactSteps)
{
    CheckRandomRunStretches<ExactPassType>(RunWalk::kToLimit, 20261223, 300);
}

// The workers' walk, which gathers its exact passes (taken by the lanes for the software type).
TEST_F(UnitRunsTest, EveryPassOfEverySummaryIsTheExactSteps)
{
    CheckRandomRunStretches<ExactPassType>(RunWalk::kSummary, 20261223, 300);
    CheckRandomRunStretches<SoftExtended>(RunWalk::kSummary, 7130, 150);
}

}  // namespace

#endif
