#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/NumericEnvironment.h"
#include "calc/CylinderMass.h"
#include "calc/extended/Extended.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/FloatFields.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UnitRuns.h"
#include "calc/sum/UsableCpus.h"
#include "calc/sum/WallSum.h"
#include "calc/texts/NumberTexts.h"
#include "tests/calc/WallSumReach.h"

#if CYLMASS_EXTENDED_IS_X87
#include <fpu_control.h>
#endif
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

struct Input {
    int32_t n;
    double h;
    double t;
    double r;
};

std::string Describe(const Input& in)
{
    std::ostringstream s;
    s << "n=" << in.n << std::hexfloat << " h=" << in.h << " t=" << in.t << " r=" << in.r;
    return s.str();
}

struct Config {
    int threads;
    int64_t chunkPasses;
};

// Same sum bits (so also the sign of a zero) or the same overflow pass.
void ExpectSame(const WallSum& literal, const WallSum& fast)
{
    EXPECT_EQ(fast.overflowPass, literal.overflowPass);
    if (literal.overflowPass == 0 && fast.overflowPass == 0) {
        EXPECT_EQ(std::bit_cast<uint64_t>(fast.sum), std::bit_cast<uint64_t>(literal.sum))
            << std::hexfloat << "fast " << fast.sum << " literal " << literal.sum;
    }
}

int ManyThreads() { return std::max(4, UsableCpuCount()); }

// Several thread counts and chunk lengths; the small chunks make blocks short, so that more of
// them straddle a binade crossing and take the literal step. Rounds of small chunks cost a
// synchronisation each, so long runs get longer chunks. More threads than CPUs start each other
// in a deeper tree and get held back mid-chunk, so the calling thread waits for chunks and
// rounds stop while chunks are still being summarised.
std::vector<Config> ConfigsFor(int32_t n)
{
    std::vector<Config> configs = {{1, 1 << 18}, {2, 1000}, {ManyThreads(), 1 << 14}, {2 * ManyThreads() + 3, 1 << 10}};
    if (n <= (1 << 18)) {
        configs.push_back({ManyThreads(), 16});
        configs.push_back({3, 1});
    }
    return configs;
}

void ExpectFastMatchesLiteral(const Input& in, const std::vector<Config>& configs)
{
    SCOPED_TRACE(Describe(in));
    const WallSum literal = SumWallsLiteral(in.n, in.h, in.t, in.r);
    for (const Config& c : configs) {
        SCOPED_TRACE("threads " + std::to_string(c.threads) + " chunk " + std::to_string(c.chunkPasses));
        ExpectSame(literal, SumWallsFast(in.n, in.h, in.t, in.r, c.threads, c.chunkPasses));
    }
}

// With R = 0 every term is pi*H*t^2. These thicknesses make that term, in units u of the binade
// the sum reaches after about 2^(52-k) passes, K + 1/2 (rounding to double ties) or K + 1/2 in
// units of u/2048 (rounding to extended ties), for K of k + 1 bits: there, every pass is a tie.
constexpr double kDoubleTie32 = 0x1.000000001377p+0;
constexpr double kDoubleTie40 = 0x1.00000000012cp+0;
constexpr double kExtendedTie32 = 0x1.00000000dc44cp+0;
constexpr double kExtendedTie40 = 0x1.00000000013d4p+0;

// The fraction of the constant term pi*t^2 (H = 1, R = 0) below its top `bits` bits, as a
// share of the unit there: 1/2 is a tie.
double TermFraction(double t, int bits)
{
    const Extended term = ExtendedPi() * (Extended::FromDouble(t) * Extended::FromDouble(t));
    const uint64_t significand = term.Bits().significand;
    const int shift = 63 - bits;
    const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
    return std::ldexp(static_cast<double>(rest), -shift);
}

TEST(FastWallSum, TieInputsTieEveryPassInTheirBinade)
{
    // Within 2^-13 of the half: rounding to extended keeps the tie.
    EXPECT_NEAR(TermFraction(kDoubleTie32, 32), 0.5, 0x1p-13);
    EXPECT_NEAR(TermFraction(kDoubleTie40, 40), 0.5, 0x1p-13);
    EXPECT_EQ(TermFraction(kExtendedTie32, 32 + 11), 0.5);
    EXPECT_EQ(TermFraction(kExtendedTie40, 40 + 11), 0.5);
}

TEST(FastWallSum, MatchesLiteralOnChosenInputs)
{
    const Input inputs[] = {
        // No pass, one, two.
        {0, 1, 1, 1},
        {-7, 1, 1, 1},
        {1, 1, 1, 1},
        {2, 1, 1, 1},
        {5, 2, 0.01, 1},
        // Ordinary runs, long enough for many binade crossings and rounds.
        {3000000, 1, 1, 1},
        {2500000, 1.5, 0.005, 0.5},
        {1000000, 10, 0.01, 2},
        {262144, 2, 0.01, 1},
        {262145, 2, 0.01, 1},
        // Signed zeros: the terms are zeros of either sign and the sum stays a zero.
        {100000, -0.0, 1, 1},
        {100000, 1, -0.0, 1},
        {100000, 1, 1, -0.0},
        {100000, -1, 0, 1},
        {100000, -1, -0.0, -0.0},
        {100000, 0, 0, 0},
        // Tiny negative terms round the sum to -0, then exact -0 terms keep it so.
        {100000, -1e-300, 1e-30, 1e-12},
        // Terms too small for any double, of either sign: the sum stays the zero it is.
        {300000, 1e-323, 1e-10, 1},
        {300000, -1e-323, 1e-10, 1},
        {300000, 1e-320, 1e-12, -1e-3},
        {2000000, 1, 0.001, 1e20},
        // t tiny against R: outer and inner share most of their bits, down to no difference.
        {300000, 1, 0.001, 1e8},
        {100000, 1, 0.001, 1e20},
        {300000, 1, 1e-3, 1e12},
        {300000, 1, -1e-3, 1e12},
        {300000, -2, 1e-7, -3e11},
        // Terms change sign mid-loop (R and t of opposite signs): the sum rises, falls through zero
        // near pass 562500 and grows negative.
        {2000000, 1, 1, -0.001},
        {1500000, 1, -1, 0.001},
        {1000000, -3, 1, -0.002},
        // Subnormal sums, staying subnormal or crossing 2^-1022 mid-loop, then binades whose unit is
        // subnormal.
        {300000, 1e-316, 1, 1},
        {100000, 1e-323, 1, 1},
        {100000, 5e-324, 1, 0},
        {20000, 1e-310, -1, 1},
        {200000, 1e-300, 1, 1},
        // Overflow at pass 1 and mid-loop, of either sign.
        {10, 1e308, 1, 1},
        {10, -1e308, 1, 1},
        {3000000, 1e298, 1, 1},
        {3000000, -1e298, 1, 1},
        {2000000, 1, 1e150, 1e150},
        // The largest N, ended early by an overflow near pass 2.6 million: n + 1 must not wrap.
        {2147483647, 1e298, 1, 1},
        // Constant terms (R = 0); with these thicknesses every pass of one binade is an exact tie.
        {1500000, 1, kDoubleTie32, 0},
        {1500000, -1, kDoubleTie32, 0},
        {1500000, 1, kExtendedTie32, 0},
        {10000, 1, kDoubleTie40, 0},
        {10000, 1, kExtendedTie40, 0},
        {2000000, 2, 1, 0},
        // A term as large as the sum for many passes: constant terms from a tiny sum.
        {100000, 1, 1, 1e-300},
    };
    for (const Input& in : inputs) ExpectFastMatchesLiteral(in, ConfigsFor(in.n));
#if CYLMASS_EXTENDED_IS_X87
    // The scheme with the software type's exact steps against the x87 unit's literal loop; the
    // long runs only repeat what the short ones show, at the software type's cost.
    for (const Input& in : inputs) {
        if (in.n > 300000 && in.n != 2147483647) continue;
        SCOPED_TRACE(Describe(in) + " software steps");
        ExpectSame(SumWallsLiteral(in.n, in.h, in.t, in.r), SumWallsFastSoft(in.n, in.h, in.t, in.r, ManyThreads(), 1 << 12));
    }
#endif
}

// Far out, where the units change every few hundred passes and runs of equal units take the
// passes: tails of the loop from sums placed so that the binade ends after the first passes, in
// the middle or near the end (inside a run, mostly), or not at all, and from the very bottom of
// a binade. The chunks are short, so that runs span their boundaries.
TEST(FastWallSum, TailsFarOutMatchLiteral)
{
    struct Tail {
        double h, t, r;
        double term;  // about one pass's term there
        int top;      // the binade below 2^top
    };
    const Tail tails[] = {
        {2, 0.01, 1, 3974.6, 42},
        {-2, 0.01, 1, 3974.6, 42},
        {-1, -0.01, 1, 1987.3, 41},  // a positive sum, the t^2 term negative
        {1, 0.001, 1000, 198692, 47},  // a band of a tenth of the passes
        {7, 3, 0.5, 2.086e6, 51},
    };
    constexpr int32_t kFirst = 1000000000;
    constexpr int32_t kPasses = 1000000;
    for (const Tail& tail : tails) {
        for (const double crossAfter : {500.0, 5e5, 9.99e5, 1e9, 0.0}) {
            double start = std::ldexp(1.0, tail.top) - crossAfter * tail.term;
            if (crossAfter == 0) start = std::ldexp(1.0, tail.top - 1);  // M = 2^52 exactly
            if (tail.h * tail.t * tail.r < 0) start = -start;
            SCOPED_TRACE(::testing::Message() << "h " << tail.h << " r " << tail.r << " from " << std::hexfloat << start);
            WallSum literal;
            literal.sum = start;
            literal.overflowPass = LiteralPasses(MakeWallPassConstants<Extended>(tail.h, tail.t, tail.r), kFirst, kPasses,
                                                 literal.sum);
            for (const Config& c : ConfigsFor(kPasses)) {
                SCOPED_TRACE(::testing::Message() << "threads " << c.threads << " chunk " << c.chunkPasses);
                ExpectSame(literal, SumWallsFastFrom(kFirst, start, kFirst + kPasses - 1, tail.h, tail.t, tail.r,
                                                     c.threads, c.chunkPasses));
            }
        }
    }
}

// A double of random significand with a magnitude of about 10^(exponent10) and a random sign.
double RandomValue(std::mt19937_64& rng, double lowExp10, double highExp10, double negativeShare)
{
    std::uniform_real_distribution<double> exp10(lowExp10, highExp10);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double v = std::pow(10.0, exp10(rng));
    if (!std::isfinite(v)) v = 1e308;
    if (unit(rng) < negativeShare) v = -v;
    return v;
}

double RandomQuantity(std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> kind(0, 19);
    switch (kind(rng)) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
    case 3:
        return RandomValue(rng, -320, 308, 0.3);  // anywhere, subnormal to overflowing
    case 4:
        return RandomValue(rng, 280, 308, 0.3);  // near overflow
    default:
        return RandomValue(rng, -4, 4, 0.15);  // everyday sizes
    }
}

Input RandomInput(std::mt19937_64& rng, double maxLogN)
{
    std::uniform_real_distribution<double> logN(0.0, maxLogN);
    Input in;
    in.n = static_cast<int32_t>(std::exp(logN(rng)));
    in.h = RandomQuantity(rng);
    in.t = RandomQuantity(rng);
    in.r = RandomQuantity(rng);
    // Thin walls on large radii: the cancellation between outer and inner.
    std::uniform_int_distribution<int> thin(0, 4);
    if (thin(rng) == 0) in.r = in.t * RandomValue(rng, 3, 20, 0.3);
    return in;
}

// Across the double-precision filter's range: R*sqrt(i)/t from 10^3 to 10^21 at the last pass
// (the band from almost empty to every pass), t tiny against R, both signs of the terms and of the
// sum, and runs whose chunks cross the pass where the filter starts to decide (near 50,000 for
// (2, 0.01, 1), 500,000 for (1, 0.01, 1000), 200,000 for (1, 1, 1e5)).
TEST(FastWallSum, MatchesLiteralAcrossTheFiltersRange)
{
    const Input inputs[] = {
        {1000000, 1, 1, 1},
        {1000000, 1, 1, 1e3},
        {1000000, 1, 1, 1e6},
        {1000000, 1, 1, 1e9},
        {1000000, 1, 1, 1e12},
        {1000000, 1, 1, 1e15},
        {1000000, 1, 1, 1e18},
        {1000000, -3, 1e-12, 1e6},
        {1000000, 1, -1e-9, -1e3},
        {1000000, 2.5, 1e-3, -1e7},
        {1000000, 2, 0.01, 1},
        {1500000, 1, 0.01, 1000},
        {1000000, 1, 1, 1e5},
        {1000000, 1e-3, 1e-6, 1e3},
        {1000000, 7, 3, 0.5},
        {1000000, -1.5, 0.3, -7},
        // R*sqrt(i) beyond the double range from pass 2^18 (2^15) on: a = sqrt(i)*R is a number
        // only in extended. R*sqrt(N)/t from 10^6 to 10^13, the sums near the top of the range.
        {524288, 0x0.014cccccccccdp-1022, 0x1p996, 0x1p1015},
        {524288, 0x0.014cccccccccdp-1022, 0x1p1004, 0x1p1015},
        {524288, 0x1.8p-1040, 0x1p988, 0x1p1015},
        {65535, -0x0.00000219c0cc5p-1022, 0x1.2ddcb5f97de98p+980, -0x1.8acb0be6736cep+1016},
    };
    for (const Input& in : inputs) ExpectFastMatchesLiteral(in, ConfigsFor(in.n));
}

// A sum that stays in the subnormal range for the whole run, and one that leaves it: the filter
// on the grid of unit 2^-1074, its binades counted inside the range.
TEST(FastWallSum, MatchesLiteralOnTheSubnormalGrid)
{
    const Input inputs[] = {
        {1000000, 1e-323, 1, 1},
        {1000000, -1e-323, 1, 1},
        {1000000, 5e-324, 0.5, 3},
        {1000000, 1e-320, 1, 1e-3},
        {3000000, 3e-318, 1, 1},
    };
    for (const Input& in : inputs) ExpectFastMatchesLiteral(in, ConfigsFor(in.n));
}

TEST(FastWallSum, MatchesLiteralOnRandomInputs)
{
    std::mt19937_64 rng(20261222);
    std::uniform_int_distribution<int> pick(0, 2);
    const int64_t chunks[] = {1, 5, 64, 1024, 4096};
    // Many short runs with every kind of chunk, then a few long ones.
    for (int k = 0; k < 3000; ++k) {
        const Input in = RandomInput(rng, std::log(20000.0));
        const int threads[] = {1, 2, ManyThreads()};
        const Config config{threads[pick(rng)], chunks[std::uniform_int_distribution<int>(0, 4)(rng)]};
        ExpectFastMatchesLiteral(in, {config});
        if (HasFailure()) return;
    }
    for (int k = 0; k < 30; ++k) {
        const Input in = RandomInput(rng, std::log(3000000.0));
        ExpectFastMatchesLiteral(in, {{2, 1 << 12}, {ManyThreads(), 1 << 16}});
        if (HasFailure()) return;
    }
}

// SumWalls chooses the literal loop, the scheme on one thread or on several by N and the usable
// CPUs: on one CPU and on all of them, around the points where its choice changes.
TEST(FastWallSum, SumWallsMatchesLiteralAroundItsSwitch)
{
    const Input inputs[] = {
        {(1 << 10) - 1, 1, 1, 1},
        {1 << 10, 1, 1, 1},
        {(1 << 12) - 1, 1, 1, 1e7},
        {1 << 12, 1, 1, 1e7},
        {(1 << 17) - 1, 2, 0.01, 1},
        {1 << 17, 2, 0.01, 1},
        {(1 << 17) - 1, 1e-3, 1e-6, 1e3},
        {1 << 17, 1e-3, 1e-6, 1e3},
        {(1 << 21) - 1, 2, 0.01, 1},
        {1 << 21, 2, 0.01, 1},
        {(1 << 18) - 1, 1, 1, 1},
        {1 << 18, 1, 1, 1},
        {1000003, 2, 0.01, 1},
        {1000003, 1, kDoubleTie32, 0},
        {3000000, 1e298, 1, 1},
    };
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    for (const cpu_set_t* cpus : {&one, &saved}) {
        ASSERT_EQ(sched_setaffinity(0, sizeof *cpus, cpus), 0);
        SCOPED_TRACE("usable CPUs " + std::to_string(UsableCpuCount()));
        for (const Input& in : inputs) {
            SCOPED_TRACE(Describe(in));
            ExpectSame(SumWallsLiteral(in.n, in.h, in.t, in.r), SumWalls(in.n, in.h, in.t, in.r));
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// Where SumWalls takes the fast sum and on how many threads: on one CPU, every input past the
// literal warm-up takes the fast sum, in either build (the software type's once went to its
// literal loop wherever the filter was off); never more threads than CPUs, and threads only where
// a thread gets enough passes.
TEST(FastWallSum, SumWallsTakesTheFastSumWhereItPays)
{
    struct Choice {
        Input in;
        int cpus;
        int atLeast;  // threads
        int atMost;
        // Where the filter cannot run (doubles not rounding as doubles, as on i686's x87), its
        // input's passes are all exact ones, and threads come as for the every-pass-exact inputs.
        int unfilteredAtLeast = -1;
        int unfilteredAtMost = -1;
    };
    const Choice choices[] = {
        {{1 << 12, 1, 1, 1e7}, 1, 1, 1},
        {{1 << 12, 1e-3, 1e-6, 1e3}, 1, 1, 1},
        {{1 << 12, 2, 0.01, 1}, 1, 1, 1},
        {{2147483647, 1, 1, 1e7}, 1, 1, 1},
        {{1 << 12, 1, 1, 1e7}, 8, 1, 1},
        {{1 << 20, 1, 1, 1e7}, 4, 4, 4},
        {{1 << 20, 1e-3, 1e-6, 1e3}, 15, 15, 15},
        {{1 << 20, 2, 0.01, 1}, 4, 1, 1, 4, 4},
        {{1 << 22, 2, 0.01, 1}, 4, 2, 4, 4, 4},
        {{2147483647, 2, 0.01, 1}, 15, 15, 15},
        {{100, 1, 1, 1}, 1, 0, 0},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(Describe(c.in) + " on " + std::to_string(c.cpus) + " CPUs");
        const int threads = SumWallsThreads(c.in.n, c.in.h, c.in.t, c.in.r, c.cpus);
        const bool filtered = c.unfilteredAtLeast < 0 || FilterExpectedFor<ExactPassType>(c.in.n, c.in.h, c.in.t, c.in.r);
        EXPECT_GE(threads, filtered ? c.atLeast : c.unfilteredAtLeast);
        EXPECT_LE(threads, filtered ? c.atMost : c.unfilteredAtMost);
    }
}

std::string Outcome(const std::string& n, const std::string& h, const std::string& density, const std::string& t,
                    const std::string& r)
{
    try {
        return CalculateCylinderMass(n, h, density, t, r);
    } catch (const EOverflow& e) {
        return "EOverflow: " + e.Message();
    }
}

// The whole operation on a long run: the same text as the literal loop gives, and the overflow
// at the mass after a sum that did not overflow.
TEST(FastWallSum, CylinderMassOnLongRuns)
{
    const WallSum literal = SumWallsLiteral(2000000, 2, 0.01, 1);
    const Extended mass = Extended::FromDouble(literal.sum) * Extended::FromDouble(7800);
    double expected = 0;
    ASSERT_TRUE(mass.ToDouble(expected));
    EXPECT_EQ(Outcome("2000000", "2", "7800", "0.01", "1"), FormatResult(expected));

    ASSERT_EQ(SumWallsLiteral(300000, 1e290, 1, 1).overflowPass, 0);
    EXPECT_EQ(Outcome("300000", "1e290", "1e30", "1", "1"), "EOverflow: Floating point overflow");
    EXPECT_EQ(Outcome("3000000", "1e298", "1", "1", "1"), "EOverflow: Floating point overflow");
}

// Where a pass adds one to three units of a small grid of the subnormal range, the fast sum must
// end, with the literal bits: it once stood still at the grid's top, each turn taking a pass back.
// These tests have a time limit of their own (tests/calc/CMakeLists.txt), so a hang fails them.
// The fast sum with either type's exact steps, on one and several threads; SumWalls as chosen.
void ExpectEveryWayEndsWithLiteralBits(const Input& in, const WallSum& literal)
{
    SCOPED_TRACE(Describe(in));
    for (const int threads : {1, 2, 5, ManyThreads()}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ExpectSame(literal, SumWallsFast(in.n, in.h, in.t, in.r, threads, kWallSumChunkPasses));
        ExpectSame(literal, SumWallsFastSoft(in.n, in.h, in.t, in.r, threads, kWallSumChunkPasses));
    }
    ExpectSame(literal, SumWalls(in.n, in.h, in.t, in.r));
}

TEST(FastWallSumEnds, OnTheReportedInputs)
{
    constexpr double kH = -0x0.0000000000003p-1022, kT = -0x1.7a433f70f148fp-10, kR = -0x1.039c06de10e5ep-1;
    const struct {
        Input in;
        uint64_t literalBits;  // as an independent literal loop gave them
    } reproducers[] = {
        // Stuck with the x87 type, on 1 or 5 CPUs; one pass fewer ended.
        {{9505, kH, kT, kR}, 0x8000000000001fff},
        // Stuck with the software type on 5 CPUs.
        {{16384, kH, kT, kR}, 0x8000000000004ca9},
        // Stuck with both.
        {{1301586, -0x0.0000000007f12p-1022, 0x1.86c674c2c356fp-32, -0x1.83572cf90372bp+2}, 0x0000000000001fff},
    };
    for (const auto& r : reproducers) {
        const WallSum literal = SumWallsLiteral(r.in.n, r.in.h, r.in.t, r.in.r);
        ASSERT_EQ(literal.overflowPass, 0);
        ASSERT_EQ(std::bit_cast<uint64_t>(literal.sum), r.literalBits) << Describe(r.in);
        ExpectEveryWayEndsWithLiteralBits(r.in, literal);
    }
    const Input before{9504, kH, kT, kR};
    ExpectEveryWayEndsWithLiteralBits(before, SumWallsLiteral(before.n, before.h, before.t, before.r));
}

// The same as typed into the window, through the calculation's entry.
TEST(FastWallSumEnds, OnTheTypedInput)
{
    double h = 0, t = 0, r = 0;
    ASSERT_TRUE(ReadReal("8e-322").ToDouble(h));
    ASSERT_TRUE(ReadReal("13e-5").ToDouble(t));
    ASSERT_TRUE(ReadReal("146e-3").ToDouble(r));
    const Input in{342093, h, t, r};
    const WallSum literal = SumWallsLiteral(in.n, h, t, r);
    ASSERT_EQ(literal.overflowPass, 0);
    double mass = 0;
    ASSERT_TRUE((Extended::FromDouble(literal.sum) * Extended::FromDouble(1)).ToDouble(mass));
    EXPECT_EQ(Outcome("342093", "8e-322", "1", "13e-5", "146e-3"), FormatResult(mass));
    ExpectEveryWayEndsWithLiteralBits(in, literal);
}

// A sum of m units of 2^-1074 (m below 2^52), of the given sign.
double SubnormalUnits(bool negative, int64_t m)
{
    return std::bit_cast<double>((uint64_t{negative} << 63) | static_cast<uint64_t>(m));
}

// Terms of about y units of 2^-1074 near pass `near` (R*sqrt(i) large against t, H subnormal),
// of the given sign.
Input FewUnitsTerms(int32_t n, double y, double near, bool negative)
{
    constexpr double kT = 0x1p-30, kR = 0x1p-20;
    const double h = std::ldexp(y / (M_PI * 2 * kR * kT * std::sqrt(near)), -1074);
    return {n, negative ? -h : h, kT, kR};
}

// From pass 1, terms that grow to about q units as the sum reaches the top of the grid of top p:
// across it by q units a pass, as the literal passes show.
TEST(FastWallSumEnds, FromPassOneAcrossTheTopOfSmallGrids)
{
    for (const int p : {12, 13, 14, 16, 17}) {
        for (const int q : {1, 2, 3}) {
            for (const bool negative : {false, true}) {
                const double y = q + 0.25;
                const double crossing = 1.5 * std::ldexp(1.0, p + 1) / y;
                const Input in = FewUnitsTerms(static_cast<int32_t>(crossing * 1.1), y, crossing, negative);
                const WallSumReach reach = ReachOf(1, 0.0, in.n, in.h, in.t, in.r);
                ASSERT_NE(reach.fewUnitTops >> p & 1, 0u) << Describe(in) << ": no crossing of p = " << p << " by 1 to 3 units";
                const WallSum literal = SumWallsLiteral(in.n, in.h, in.t, in.r);
                ASSERT_EQ(std::bit_cast<uint64_t>(reach.sum), std::bit_cast<uint64_t>(literal.sum));
                ExpectEveryWayEndsWithLiteralBits(in, literal);
            }
        }
    }
}

// Far out, from sums placed at the top of a small grid, j passes of q units from crossing it (the
// runs start at the binade's last passes), at its bottom moving towards zero (down through the
// smaller grids, through zero, and up again on the other side), and just inside its bottom moving
// away. Each case is checked to cross the grid where it claims to, by q units, with terms the runs
// take (where doubles may stand in for exact steps).
TEST(FastWallSumEnds, FarOutAtTheTopAndBottomOfSmallGrids)
{
    constexpr int32_t kPasses = 1 << 16;
    enum class Place { kTop, kBottomTowardsZero, kBottomAway };
    for (const int p : {12, 13, 15, 18, 21, 24, 28, 31}) {
        const int64_t first = p % 2 == 0 ? (int64_t{1} << 20) + 3 : (int64_t{1} << 30) + 7;
        const int64_t last = first + kPasses - 1;
        const int64_t low = int64_t{1} << p, high = int64_t{1} << (p + 1);
        for (const int q : {1, 2, 3}) {
            const struct {
                Place place;
                int64_t j;
            } starts[] = {{Place::kTop, 0}, {Place::kTop, 1},   {Place::kTop, 2},
                          {Place::kTop, 7}, {Place::kTop, 300}, {Place::kBottomTowardsZero, 0},
                          {Place::kBottomTowardsZero, 1}, {Place::kBottomTowardsZero, 5}, {Place::kBottomAway, 0},
                          {Place::kBottomAway, 1}};
            for (const auto& start : starts) {
                const bool negative = (p + q) % 2 == 1;
                const bool away = start.place != Place::kBottomTowardsZero;
                const Input in = FewUnitsTerms(static_cast<int32_t>(last), q + 0.25, static_cast<double>(first),
                                               negative == away);
                int64_t m = low + start.j;
                if (start.place == Place::kTop) m = high - 1 - start.j * q;
                if (start.place == Place::kBottomTowardsZero) m = low + start.j * q;
                const double sum = SubnormalUnits(negative, m);
                SCOPED_TRACE(::testing::Message() << Describe(in) << " from pass " << first << " at " << m << " units");

                const WallSumReach reach = ReachOf(first, sum, last, in.h, in.t, in.r);
                if (start.place != Place::kBottomAway) {
                    // Across the top or the bottom, by q units, on the pass j + 1.
                    ASSERT_EQ(reach.firstCrossing, first + start.j);
                    ASSERT_EQ(reach.firstCrossingTop, p);
                    ASSERT_EQ(reach.firstCrossingUnits, q);
                    ASSERT_EQ(reach.firstCrossingAway, away);
                }
                if (start.place == Place::kTop) {
                    if (DoublesRoundToNearest()) {
                        const TermParameters parameters = MakeTermParameters(in.h, in.t, in.r);
                        const BinadeTerms<ExactPassType> terms =
                            TermsForBinade(MakeWallPassConstants<ExactPassType>(in.h, in.t, in.r), p - 51, negative,
                                           true, &parameters);
                        EXPECT_TRUE(RunsCover(terms.model, MakeRunTerms(terms, last).band, first, last));
                    }
                } else if (start.place == Place::kBottomTowardsZero) {
                    if (m / q < kPasses / 2) {
                        ASSERT_TRUE(reach.positiveSum && reach.negativeSum) << "no crossing of zero";
                    }
                }
                WallSum literal;
                literal.sum = sum;
                literal.overflowPass = LiteralPasses(MakeWallPassConstants<Extended>(in.h, in.t, in.r), first, kPasses,
                                                     literal.sum);
                ASSERT_EQ(std::bit_cast<uint64_t>(reach.sum), std::bit_cast<uint64_t>(literal.sum));
                for (const int threads : {1, 3, ManyThreads()}) {
                    SCOPED_TRACE("threads " + std::to_string(threads));
                    ExpectSame(literal, SumWallsFastFrom(first, sum, in.n, in.h, in.t, in.r, threads, kWallSumChunkPasses));
                }
            }
        }
    }
}

// The literal passes from a given sum; false once the sum leaves the binade.
bool LiteralStaysInBinade(double h, double t, double r, int64_t first, int64_t passes, double& sum)
{
    const Extended height = Extended::FromDouble(h), thickness = Extended::FromDouble(t), radius = Extended::FromDouble(r);
    const uint64_t binade = std::bit_cast<uint64_t>(sum) >> 52;
    for (int64_t i = first; i < first + passes; ++i) {
        const Extended a = Sqrt(Extended::FromInt(i)) * radius;
        const Extended b = a + thickness;
        const Extended term = (ExtendedPi() * height) * (b * b - a * a);
        if (!(term + Extended::FromDouble(sum)).ToDouble(sum)) return false;
        if (!std::isnormal(sum) || std::bit_cast<uint64_t>(sum) >> 52 != binade) return false;
    }
    return true;
}

// Whenever a block summary says it fits a start sum, the literal passes from that sum stay in the
// binade and end where the summary says. The start sums are put at and near the binade's edges,
// from where the block's growth (or, for terms changing sign, its turning point) reaches them.
TEST(BinadeBlocks, SummaryThatFitsIsExact)
{
    std::mt19937_64 rng(5);
    struct Case {
        double h, t, r;
        int64_t first;
    };
    const Case cases[] = {
        {1, 1, 1, 1000},           {2, 0.01, 1, 123456789},     {1, 1, -0.001, 249990},
        {1, -1, 0.001, 249900},    {-1.5, 0.3, 7, 2147480000},  {1, kDoubleTie32, 0, 100},
        {1, kExtendedTie40, 0, 5}, {1, 0.001, 1e8, 1000000},    {3, 1, -0.002, 62490},
    };
    constexpr int64_t kLow = int64_t{1} << 52;
    constexpr int64_t kHigh = int64_t{1} << 53;
    int fitted = 0, checked = 0;
    for (const Case& c : cases) {
        for (int trial = 0; trial < 300; ++trial) {
            std::uniform_int_distribution<int64_t> lengths(1, kMaxBlockPasses);
            const int64_t passes = lengths(rng);
            const bool negative = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            // A binade in which a term is 2^0 .. 2^45 units: from growth in every pass to growth
            // in few.
            const int unitsPerTerm = std::uniform_int_distribution<int>(0, 45)(rng);
            const double termSize = std::fabs(c.h) * (std::fabs(c.t) * std::fabs(c.t) +
                                                      2 * std::fabs(c.t * c.r) * std::sqrt(double(c.first)));
            const int exponent = std::ilogb(termSize) - unitsPerTerm + 52 + 1023;
            if (exponent < 1 || exponent > 2046) continue;

            const BinadeTerms<ExactPassType> terms = TermsForBinade(
                MakeWallPassConstants<ExactPassType>(c.h, c.t, c.r), exponent, negative, DoublesRoundToNearest());
            BinadeBlock block;
            SummariseBinadeBlocks(terms, c.first, passes, passes, &block);

            // Start so that the end lands d units from an edge, or anywhere near one.
            const int64_t d = std::uniform_int_distribution<int64_t>(-3, 3)(rng);
            const int64_t spread = int64_t{1} << std::uniform_int_distribution<int>(0, 40)(rng);
            const int64_t jitter = std::uniform_int_distribution<int64_t>(0, spread)(rng);
            int64_t m;
            switch (trial % 4) {
            case 0: m = kHigh - 1 - d - block.growth[0]; break;
            case 1: m = kLow + d - block.growth[0]; break;
            case 2: m = kHigh - 1 - jitter; break;
            default: m = kLow + jitter; break;
            }
            m = std::clamp(m, kLow, kHigh - 1);
            for (const int64_t start : {m, std::clamp<int64_t>(m + 1, kLow, kHigh - 1)}) {
                ++checked;
                if (!BlockFits(block, start)) continue;
                ++fitted;
                SCOPED_TRACE(::testing::Message() << "first " << c.first << " passes " << passes << " exponent "
                                                  << exponent << " start " << start);
                double sum = FromFields({negative, exponent, static_cast<uint64_t>(start)});
                ASSERT_TRUE(LiteralStaysInBinade(c.h, c.t, c.r, c.first, passes, sum));
                const int64_t end = start + block.growth[start & 1];
                EXPECT_EQ(std::bit_cast<uint64_t>(sum), std::bit_cast<uint64_t>(FromFields({negative, exponent, static_cast<uint64_t>(end)})));
            }
        }
    }
    // Many starts fit (not those of blocks where the terms change sign); the edges are what is
    // tested.
    EXPECT_GT(fitted, checked / 8);
}

#if CYLMASS_EXTENDED_IS_X87

// A unit left at double precision is not what the integer steps assume: the fast sum then takes
// the literal loop, whatever bits that gives.
TEST(FastWallSum, FollowsLiteralWhenUnitIsNotAtExtendedPrecision)
{
    fpu_control_t saved;
    _FPU_GETCW(saved);
    const fpu_control_t doublePrecision = (saved & ~_FPU_EXTENDED) | _FPU_DOUBLE;
    _FPU_SETCW(doublePrecision);
    const WallSum literal = SumWallsLiteral(300000, 1, 0.001, 1e8);
    const WallSum fast = SumWallsFast(300000, 1, 0.001, 1e8, 2, 1024);
    _FPU_SETCW(saved);
    ExpectSame(literal, fast);
}

#endif

#if defined(__x86_64__)

// Doubles may stand in for exact steps only with double arithmetic rounding to nearest with
// gradual underflow. In any other state (set on the calling thread; the workers start from it)
// the check says so and the fast sum still gives the literal bits.
TEST(FastWallSum, FollowsLiteralWhenDoublesDoNotRoundToNearest)
{
    const unsigned saved = _mm_getcsr();
    ASSERT_TRUE(DoublesRoundToNearest());
    const Input inputs[] = {{300000, 2, 0.01, 1}, {300000, 1, 0.001, 1e8}, {300000, 1e-316, 1, 1}};
    const struct {
        const char* name;
        unsigned bits;
    } modes[] = {
        {"downward", 1u << 13}, {"upward", 2u << 13}, {"toward zero", 3u << 13},
        {"flush to zero", 1u << 15}, {"denormals are zero", 1u << 6},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(Describe(in));
        const WallSum literal = SumWallsLiteral(in.n, in.h, in.t, in.r);
        for (const auto& mode : modes) {
            SCOPED_TRACE(mode.name);
            _mm_setcsr((saved & ~(3u << 13)) | mode.bits);
            const bool nearest = DoublesRoundToNearest();
            const WallSum fast = SumWallsFast(in.n, in.h, in.t, in.r, 3, 1 << 12);
            _mm_setcsr(saved);
            EXPECT_FALSE(nearest);
            ExpectSame(literal, fast);
        }
    }
}

#endif

// The affinity mask, not the machine, bounds the threads worth starting.
TEST(UsableCpus, FollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableCpuCount(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
