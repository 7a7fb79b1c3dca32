// The integer exact pass and the lanes against the extended types' exact steps: the integer
// pass's operations on chosen operands (ties, carries to a power of two, cancellation), square
// roots at powers of two and nearest a rounding midpoint, chosen lanes at powers of two and at
// exact ties, chosen passes and parameters, the integer store's range, and many random stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/IntegerExactPass.h"
#include "calc/sum/LaneExactPass.h"
#include "tests/calc/ExactPassCheck.h"
#include "tests/calc/FilterCheck.h"

namespace {

using integer_pass::Value;

SoftExtended Soft(Value v) { return SoftExtended::FromBits({v.negative, static_cast<uint16_t>(v.exp + 16383), v.sig}); }

void ExpectSame(Value got, SoftExtended want, const char* what)
{
    const ExtendedBits w = want.Bits();
    EXPECT_EQ(got.sig, w.significand) << what << std::hex << " want " << w.significand << " exp " << w.exponent;
    EXPECT_EQ(got.exp + 16383, w.exponent) << what;
    EXPECT_EQ(got.negative, w.negative) << what;
}

constexpr uint64_t kTop = uint64_t{1} << 63;

struct OperandPair {
    const char* what;
    Value a, b;
};

// Products and sums whose rounding is an exact tie (both parities), just above and below one, that
// carry to the next power of two, that cancel, and whose small operand falls off entirely.
const OperandPair kPairs[] = {
    {"product tie, even kept", {kTop | 2, 0, false}, {kTop | (kTop >> 2), 0, false}},
    {"product tie, odd rounds up", {kTop | 1, 0, false}, {kTop | (kTop >> 1), 3, true}},
    {"product tie of 3 * 2^62 and an odd significand", {3 * (kTop >> 1), -5, false}, {kTop | 1, 7, false}},
    {"product just above a tie", {kTop | 2, 0, false}, {kTop | (kTop >> 2) | 1, 0, false}},
    {"product carries to a power of two", {~uint64_t{0}, 0, false}, {~uint64_t{0}, 0, false}},
    {"product of powers of two", {kTop, 10, false}, {kTop, -20, true}},
    {"product below 2^127", {kTop | 12345, 2, false}, {kTop | 99, 4, false}},
    {"sum tie, even kept", {kTop | 2, 64, false}, {kTop, 0, false}},
    {"sum tie, odd rounds up", {kTop | 3, 64, false}, {kTop, 0, false}},
    {"sum just above a tie", {kTop | 2, 64, false}, {kTop | 1, 0, false}},
    {"sum carries out of the top", {~uint64_t{0}, 5, false}, {~uint64_t{0}, 5, false}},
    {"sum rounds up to a power of two", {~uint64_t{0}, 70, false}, {kTop, 6, false}},
    {"difference tie below a power of two", {kTop, 64, false}, {kTop, 0, true}},
    {"difference far below", {kTop, 64, false}, {kTop | 5, -70, true}},
    {"difference cancels most bits", {kTop | 0xFFFF, 3, false}, {kTop | 0xFF00, 3, true}},
    {"difference of neighbours in one place", {kTop, 4, false}, {~uint64_t{0}, 3, true}},
    {"difference with sticky bits", {kTop | 1, 0, true}, {kTop | 12345, -100, false}},
    {"sum of a negative and a smaller negative", {kTop | 77, 9, true}, {kTop | 3, 2, true}},
};

TEST(IntegerExactPass, OperationsOnChosenOperands)
{
    for (const OperandPair& p : kPairs) {
        ExpectSame(integer_pass::Multiply(p.a, p.b), Soft(p.a) * Soft(p.b), p.what);
        bool zero = false;
        const Value sum = integer_pass::Add(p.a, p.b, zero);
        ASSERT_FALSE(zero) << p.what;
        ExpectSame(sum, Soft(p.a) + Soft(p.b), p.what);
    }
    bool zero = false;
    integer_pass::Add({kTop | 9, 4, false}, {kTop | 9, 4, true}, zero);
    EXPECT_TRUE(zero);
}

TEST(IntegerExactPass, OperationsOnRandomOperands)
{
    std::mt19937_64 rng(20260419);
    for (int k = 0; k < 200000; ++k) {
        // Few significant bits often, so that ties and exact results are common.
        const auto sig = [&] {
            const int bits = std::uniform_int_distribution<int>(1, 64)(rng);
            return kTop | (rng() >> (64 - bits) << (64 - bits) >> 1) | (bits == 64 ? rng() & 1 : 0);
        };
        const Value a{sig(), std::uniform_int_distribution<int32_t>(-140, 140)(rng), (rng() & 1) != 0};
        const Value b{sig(), std::uniform_int_distribution<int32_t>(-140, 140)(rng), (rng() & 1) != 0};
        ExpectSame(integer_pass::Multiply(a, b), Soft(a) * Soft(b), "random product");
        bool zero = false;
        const Value sum = integer_pass::Add(a, b, zero);
        if (zero) {
            EXPECT_TRUE((Soft(a) + Soft(b)).IsZero());
        } else {
            ExpectSame(sum, Soft(a) + Soft(b), "random sum");
        }
        EXPECT_EQ(integer_pass::ToInteger(a), RoundToInteger(Soft(a))) << a.sig << " " << a.exp;
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(IntegerExactPass, IntegerStoreAtTiesAndRangeEdges)
{
    const Value cases[] = {
        {kTop, -1, false},              // 1/2: to 0
        {3 * (kTop >> 1), 0, false},    // 3/2: to 2
        {5 * (kTop >> 2), 1, true},     // -5/2: to -2
        {kTop | 1, -1, false},          // just above 1/2
        {kTop, -2, false},              // 1/4
        {~uint64_t{0}, 62, false},      // 2^63 - 1/2: out of range
        {~uint64_t{0} << 1, 62, false},  // 2^63 - 1
        {kTop, 63, true},               // -2^63
        {kTop, 63, false},              // 2^63
        {kTop | 1, 63, true},           // beyond
        {kTop, 200, false},
    };
    for (const Value& v : cases) EXPECT_EQ(integer_pass::ToInteger(v), RoundToInteger(Soft(v))) << v.exp;
}

void ExpectRootOf(int64_t i)
{
    Value s;
    if (!integer_pass::SquareRoot(i, s)) return;  // left to the extended type: nothing to compare
    ExpectSame(s, Sqrt(SoftExtended::FromInt(i)), "square root");
}

TEST(IntegerExactPass, SquareRootsAtPowersOfTwo)
{
    for (int k = 0; k < 52; ++k) {
        const int64_t p = int64_t{1} << k;
        for (int64_t d = -2; d <= 2; ++d) {
            if (p + d >= 1) ExpectRootOf(p + d);
        }
    }
    for (int64_t j = 1; j < 3000; ++j) {
        for (int64_t d = -1; d <= 1; ++d) ExpectRootOf(j * j + d);
    }
    Value s;
    EXPECT_FALSE(integer_pass::SquareRoot(0, s));
    EXPECT_FALSE(integer_pass::SquareRoot(integer_pass::kMaxPass, s));
    EXPECT_TRUE(integer_pass::SquareRoot(integer_pass::kMaxPass - 1, s));
}

// The passes below 2^31 whose square root lies nearest a rounding midpoint of the 64-bit grid,
// found by a scan of them all (from 2^-34 of a last place on).
constexpr int64_t kNearestMidpoint[] = {1353961365, 1322123971, 765654153,  1903266539, 311652678,  1246610712,
                                        564098309,  675545382,  882365137,  717304131,  109881227,  439524908,
                                        1758099632, 1300980077, 1804378117, 1785789695};

// Each is left to the extended type, whose root is then the pass's. Every pass up to 2^22 is
// compared.
TEST(IntegerExactPass, SquareRootsNearestAMidpoint)
{
    for (int64_t i : kNearestMidpoint) {
        Value s;
        EXPECT_FALSE(integer_pass::SquareRoot(i, s)) << i;
        int64_t m = 0;
        const IntegerPassConstants c = IntegerConstantsFor(MakeWallPassConstants<SoftExtended>(1, 1, 1));
        EXPECT_FALSE(IntegerGridUnits(c, i, m)) << i;
    }
    for (int64_t i = 1; i < (int64_t{1} << 22); ++i) {
        Value s;
        if (integer_pass::SquareRoot(i, s) && s.sig != Sqrt(SoftExtended::FromInt(i)).Bits().significand) {
            ADD_FAILURE() << "pass " << i;
            return;
        }
    }
}

struct Parameters {
    const char* what;
    double h, t, r;
    int64_t first, count;
};

// Passes where the steps' roundings are exact ties or exact results: R with few significant bits
// (s R a tie one pass in four), t half a last place of a (b = a + t a tie in a whole binade), b
// with 33 significant bits (its square a tie), perfect squares, R = -t and R = -t/2 (b = 0 and
// b = -a), and the noise-dominated inputs far out.
const Parameters kParameters[] = {
    {"R = 3", 1, 1, 3, 1, 20000},
    {"R = 1000", 1e-3, 1e-6, 1e3, 1, 20000},
    {"t half a last place of a", 1, 0x1p-64, 1, 1, 3},
    {"t half a last place of a, binade 2^10", 1, 0x1p-54, 1, 1 << 20, 20000},
    {"b with 33 bits, its square a tie", 1, 0x1p-23, 1, 512 * 512 - 2, 5},
    {"b = 0", 1, 2, -1, 1, 100},
    {"b = -a", 1, -2, 1, 1, 100},
    {"R = -t/2", 1, 1, -0.5, 1, 100},
    {"powers of two", 0.25, 0x1p-10, 0x1p20, 1, 5000},
    {"R/t = 1e7", 1, 1, 1e7, 2147483647 - 20000, 20000},
    {"R/t = 1e12", 1, 1, 1e12, 1, 20000},
    {"R/t = 1e14, signs", -1, 1, -1e14, 1000000000, 20000},
    {"t^2 dominant", 2, 1e6, 1e-3, 1, 20000},
    {"t^2 dominant, opposite signs", 2, -1e6, 1e-3, 2000000000, 20000},
    {"(1, 0.001, 1000)", 1, 0.001, 1000, 100000000, 20000},
    {"subnormal R", 1, 1e-300, 5e-324, 1, 20000},
    {"huge k", 1e300, 1e-300, 1e-290, 1, 2000},
};

TEST(IntegerExactPass, ChosenParametersMatchTheExactSteps)
{
    for (const Parameters& p : kParameters) {
        for (int exponent : {1023 - 60, 1023, 1023 + 40, 1023 + 300, -10}) {
            for (bool negative : {false, true}) {
                ExactPassCheck check;
                CheckIntegerPasses(p.h, p.t, p.r, exponent, negative, p.first, p.count, check);
                EXPECT_EQ(check.mismatches, 0) << p.what << " exponent " << exponent << " first mismatch at "
                                               << check.firstMismatch;
            }
        }
    }
}

#if CYLMASS_EXTENDED_IS_X87
// The x87 register's fields as the software type's: either type's scaled constants give the
// integer pass the same operands, signs and subnormal R included.
TEST(IntegerExactPass, ConstantsAreTheSameFromEitherType)
{
    const auto same = [](const Value& a, const Value& b) {
        return a.sig == b.sig && a.exp == b.exp && a.negative == b.negative;
    };
    for (const Parameters& p : kParameters) {
        for (int exponent : {1023 - 60, 1023, 1023 + 300, -10}) {
            const IntegerPassConstants soft = IntegerConstantsFor(
                TermsForBinade(MakeWallPassConstants<SoftExtended>(p.h, p.t, p.r), exponent, true, false).scaled);
            const IntegerPassConstants x87 = IntegerConstantsFor(
                TermsForBinade(MakeWallPassConstants<X87Register>(p.h, p.t, p.r), exponent, true, false).scaled);
            EXPECT_TRUE(same(soft.radius, x87.radius) && same(soft.thickness, x87.thickness) && same(soft.k, x87.k))
                << p.what << " exponent " << exponent;
            EXPECT_EQ(soft.usable, x87.usable) << p.what << " exponent " << exponent;
        }
    }
}
#endif

// The grid the integer store can hold: m across the 64-bit range and beyond it.
TEST(IntegerExactPass, TermsAcrossTheIntegerRange)
{
    ExactPassCheck total;
    for (int exponent = 1023 - 80; exponent <= 1023 + 80; exponent += 3) {
        ExactPassCheck check;
        CheckIntegerPasses(1, 1, 1e7, exponent, false, 1000, 200, check);
        EXPECT_EQ(check.mismatches, 0) << exponent;
        total.Add(check);
    }
    EXPECT_GT(total.extremes[1], int64_t{1} << 60);
    EXPECT_EQ(total.extremes[0], INT64_MIN);  // beyond the range: the indefinite
    EXPECT_EQ(total.left, 0);
}

// 400 random stretches of up to 2000 passes, each by the integer pass or the lanes and compared
// pass by pass; stops at the first that fails. The counts of all the stretches checked.
ExactPassCheck CheckRandomStretches(ExactPassKind kind, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    ExactPassCheck total;
    for (int k = 0; k < 400; ++k) {
        const Stretch s = RandomStretch(rng, 2000);
        ExactPassCheck check;
        CheckExactPasses(kind, s.h, s.t, s.r, SumExponent(s), s.sumFactor < 0, s.first, s.passes, check);
        EXPECT_EQ(check.mismatches, 0) << Describe(s) << " first mismatch at " << check.firstMismatch;
        if (::testing::Test::HasFailure()) break;
        total.Add(check);
    }
    return total;
}

TEST(IntegerExactPass, RandomStretchesMatchTheExactSteps)
{
    const ExactPassCheck total = CheckRandomStretches(ExactPassKind::kInteger, 20260420);
    if (::testing::Test::HasFailure()) return;
    // Only the stretches with R = 0 are left whole; of the rest hardly a pass.
    EXPECT_LT(total.left, total.passes / 4);
}

}  // namespace

// ---- The lanes (LaneExactPass.h): the same passes, every lane they take compared.

TEST(LaneExactPass, ChosenParametersMatchTheExactSteps)
{
    ExactPassCheck total;
    for (const Parameters& p : kParameters) {
        for (int exponent : {1023 - 60, 1023, 1023 + 40, 1023 + 300, -10}) {
            for (bool negative : {false, true}) {
                ExactPassCheck check;
                CheckLanePasses(p.h, p.t, p.r, exponent, negative, p.first, p.count, check);
                EXPECT_EQ(check.mismatches, 0) << p.what << " exponent " << exponent << " first mismatch at "
                                               << check.firstMismatch;
                total.Add(check);
            }
        }
    }
    // Near i they are left (b's rest beyond 2^14 of its units): the passes farther off are taken.
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes);
    }
}

// The same passes in the lanes, whose margin is 2^-30 of a last place (their root's bound is far
// below): the four nearest, within it, are left, alone and among others; the others are taken,
// and match.
TEST(LaneExactPass, SquareRootsNearestAMidpoint)
{
    if (!LanePassAvailable()) GTEST_SKIP() << "no lanes on this processor";
    int64_t m[kLanePassBatch];
    int left[kLanePassBatch];
    // R = t (every lane's steps in full) and R/t = 1e7 (the first steps' binades known).
    for (double r : {1.0, 1e7}) {
        for (size_t k = 0; k < std::size(kNearestMidpoint); ++k) {
            const int64_t i = kNearestMidpoint[k];
            const int exponent = SumExponent(Stretch{1, 1, r, i, 1, 1});
            const auto scaled = TermsForBinade(MakeWallPassConstants<SoftExtended>(1, 1, r), exponent, false, true).scaled;
            LanePass c(MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true));
            const bool within = k < 4;
            EXPECT_EQ(LaneGridUnitsAt(c, &i, 1, m, left), within ? 1 : 0) << i;
            const int n = LaneGridUnitsRun(c, i - 100, 200, m, left);
            EXPECT_EQ(std::find(left, left + n, 100) != left + n, within) << i;
            EXPECT_LT(n, 10) << i;  // and hardly another
            ExactPassCheck check;
            CheckLanePasses(1, 1, r, exponent, false, i - 100, 200, check);
            EXPECT_EQ(check.mismatches, 0) << i;
        }
    }
}

// No passes at all: nothing taken, nothing read.
TEST(LaneExactPass, EmptyStretches)
{
    const auto scaled = MakeWallPassConstants<SoftExtended>(1, 1, 1e7);
    LanePass c(MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true));
    int64_t m[1];
    int left[1];
    const int64_t pass = 5;
    EXPECT_EQ(LaneGridUnitsAt(c, &pass + 1, 0, m, left), 0);
    EXPECT_EQ(LaneGridUnitsRun(c, 1000, 0, m, left), 0);
}

// Lanes whose exact steps lie at or next to a power of two: R near 1/sqrt(i) (a, inner and, with
// t tiny, b and outer next to 1 from either side), R and t powers of two, i powers of four.
TEST(LaneExactPass, LanesAtPowersOfTwo)
{
    ExactPassCheck total;
    for (int64_t i : {int64_t{3}, int64_t{1000}, int64_t{65535}, int64_t{1} << 26, int64_t{999999937}, int64_t{2147483646}}) {
        double r = 1 / std::sqrt(static_cast<double>(i));
        for (int k = 0; k < 40; ++k) {
            for (double t : {0x1p-70, -0x1p-70, 0x1p-40, 1.0}) {
                ExactPassCheck check;
                CheckLanePasses(1, t, r, SumExponent(Stretch{1, t, r, i - 3, 7, 1}), false, i - 3, 7, check);
                EXPECT_EQ(check.mismatches, 0) << "i " << i << " R " << std::hexfloat << r << " t " << t;
                total.Add(check);
            }
            r = std::nextafter(r, k % 2 == 0 ? 2.0 : 0.0) * (k % 2 == 0 ? 1 : 1 - 0x1p-52 * k);
        }
    }
    for (int k = 0; k < 26; ++k) {
        ExactPassCheck check;
        const int64_t first = (int64_t{1} << (2 * k)) - 2;
        CheckLanePasses(0.25, 0x1p-10, 0x1p20, SumExponent(Stretch{0.25, 0x1p-10, 0x1p20, first, 5, 1}), false, first,
                        5, check);
        EXPECT_EQ(check.mismatches, 0) << "4^" << k;
        total.Add(check);
    }
    // Most lanes next to 1 are left (that is the point); not all of the others.
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes);
    }
}

// Exact ties in the steps the lanes decide exactly: s R with R of few bits (a tie in many
// passes), b = a + t with t's last bit at half of b's unit, the difference where the squares'
// binades differ (its last bit dropped); each decided, to even, where the lanes take the pass.
// And b just off a tie, where an exact sum taken for it would round to even.
TEST(LaneExactPass, ExactTiesAreDecidedToEven)
{
    struct Tie {
        const char* what;
        double h, t, r;
        int64_t first;
        double leftShare;  // at most this share of the passes left
    };
    const Tie ties[] = {
        {"s R, R = 3", 1, 1, 3, 1000, 0.01},
        {"s R, R = 1000", 1, 1e-6, 1000, 100000000, 0.01},
        {"b, t's last bit at half of b's unit", 1, 0x1.8p-53, 1, 1 << 20, 0.01},
        {"b, t at half of b's unit, of either sign", 1, -0x1.8p-53, 1, 1 << 20, 0.01},
        {"the difference across a binade of the squares", 1, 0.5, 1, 1 << 10, 0.01},
        // b's rest 2^-47 of its unit off a tie (t's last bit far below b's unit): its sum with a's
        // rest, some 2^-10 units, is not exact, and these lanes are left.
        {"b 2^-47 of its unit above a tie", 1, 0x1p-54 + 0x1p-100, 1, 1 << 20, 1},
        {"b 2^-47 of its unit below a tie, negative t", 1, -(0x1.8p-53 - 0x1p-100), 1, 1 << 20, 1},
    };
    for (const Tie& tie : ties) {
        ExactPassCheck check;
        const Stretch stretch{tie.h, tie.t, tie.r, tie.first, 20000, 1};
        CheckLanePasses(tie.h, tie.t, tie.r, SumExponent(stretch), false, tie.first, 20000, check);
        EXPECT_EQ(check.mismatches, 0) << tie.what << " first mismatch at " << check.firstMismatch;
        if (LanePassAvailable()) {
            EXPECT_LE(static_cast<double>(check.left), tie.leftShare * static_cast<double>(check.passes)) << tie.what;
        }
    }
}

// The lanes' integer store across its range: m from 2^23 to the indefinite, and below 1/2.
TEST(LaneExactPass, TermsAcrossTheIntegerRange)
{
    ExactPassCheck total;
    for (int exponent = 1023 - 80; exponent <= 1023 + 80; exponent += 3) {
        ExactPassCheck check;
        CheckLanePasses(1, 1, 1e7, exponent, false, 1000, 200, check);
        EXPECT_EQ(check.mismatches, 0) << exponent;
        total.Add(check);
    }
    for (int exponent : {1023 + 200, 1023 + 900, 1, -40}) {
        ExactPassCheck check;
        CheckLanePasses(1, 1, 1e7, exponent, false, 1000, 200, check);
        EXPECT_EQ(check.mismatches, 0) << exponent;
    }
    if (LanePassAvailable()) {
        EXPECT_GT(total.extremes[1], int64_t{1} << 60);
        EXPECT_EQ(total.extremes[0], INT64_MIN);
        EXPECT_LT(total.left, total.passes / 4);
    }
}

// Batches that end on every pass around the one where the term reaches a power of two: where the
// squares' roundings dominate (R/t from 1e7 on) the terms of some hundreds of passes around it
// fall on either side, so a batch whose ends lie below the power of two can hold a term above it, which
// the lanes must see (or leave the batch to the per-lane tests). On grids where that power is
// 2^62 in units of m (the term's last bit then at 1/2 or 1 of m's unit), and 2^50 or 2^40.
TEST(LaneExactPass, TermsAcrossAPowerOfTwo)
{
    struct Across {
        double h, t, r;
        int64_t from;
    };
    const Across inputs[] = {{1, 1, 1e9, int64_t{1} << 26}, {1, 1, 1e7, int64_t{1} << 24}, {1, -1, 1e9, int64_t{1} << 28},
                             {1e-3, 1e-6, 1e3, int64_t{1} << 26}, {2, 0.01, 1, int64_t{1} << 20}};
    ExactPassCheck total;
    for (const Across& in : inputs) {
        for (const int power : {62, 50, 40}) {
            // The grid on which the term at `from` lies in [2^(power - 1), 2^power).
            const auto scaledOn = [&](int exponent) {
                return TermsForBinade(MakeWallPassConstants<SoftExtended>(in.h, in.t, in.r), exponent, false, false).scaled;
            };
            const int near = SumExponent(Stretch{in.h, in.t, in.r, in.from, 1, 1});
            const int atFrom = std::ilogb(static_cast<double>(ExactGridUnits(scaledOn(near), in.from)));
            const int exponent = near + atFrom + 1 - power;
            const auto scaled = scaledOn(exponent);
            const auto units = [&](int64_t i) { return std::abs(static_cast<double>(ExactGridUnits(scaled, i))); };
            // The first pass from `from` on whose term is 2^power or more (the term grows as the
            // root of the pass).
            int64_t low = in.from, high = 4 * in.from;
            ASSERT_LT(units(low), std::ldexp(1.0, power));
            ASSERT_GE(units(high), std::ldexp(1.0, power));
            while (high - low > 1) {
                const int64_t middle = low + (high - low) / 2;
                (units(middle) >= std::ldexp(1.0, power) ? high : low) = middle;
            }
            for (int64_t end = high - 600; end <= high + 600; end += 7) {
                ExactPassCheck check;
                CheckLanePasses(in.h, in.t, in.r, exponent, false, end - kLanePassBatch + 1, kLanePassBatch, check);
                EXPECT_EQ(check.mismatches, 0) << "R " << in.r << " t " << in.t << " 2^" << power << " batch ending at "
                                               << end << " (the power of two from " << high << ")";
                total.Add(check);
            }
        }
    }
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes / 4);
    }
}

// The bounds the lanes take a batch's term binade from (LaneDiffEnvelope) hold every pass's term:
// batches across the passes where the squares' roundings are most of the term and where they are
// nothing, each pass's exact m against k 2^S times the bounds (on a grid where m is some 2^55, so
// that the store's rounding and k's in doubles are far below the bounds' width).
TEST(LaneExactPass, TermsWithinTheirEnvelope)
{
    struct Input {
        double h, t, r;
    };
    const Input inputs[] = {{1, 1, 1e9}, {1, 1, 1e7}, {1, -1, 1e12}, {1e-3, 1e-6, 1e3}, {2, 0.01, 1}, {1, 1, 1e4}, {-3, 0.5, 7}};
    int batches = 0;
    for (const Input& in : inputs) {
        for (const int64_t from : {int64_t{1} << 20, int64_t{1} << 24, int64_t{1} << 28, int64_t{1} << 30}) {
            const auto scaledOn = [&](int exponent) {
                return TermsForBinade(MakeWallPassConstants<SoftExtended>(in.h, in.t, in.r), exponent, false, false).scaled;
            };
            const int near = SumExponent(Stretch{in.h, in.t, in.r, from, 1, 1});
            const int exponent = near + std::ilogb(static_cast<double>(ExactGridUnits(scaledOn(near), from))) - 55;
            const auto scaled = scaledOn(exponent);
            const LanePassConstants c =
                MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true);
            ASSERT_TRUE(c.usable);
            const double k = (std::fabs(c.kHigh) + std::fabs(c.kLow)) * c.kScale;
            for (int64_t first = from; first < from + 64 * kLanePassBatch; first += kLanePassBatch) {
                const int64_t last = first + kLanePassBatch - 1;
                int e[5];
                LaneDiffBounds diff;
                if (!LaneStepBinades(c, static_cast<double>(first), static_cast<double>(last), e) ||
                    !LaneDiffEnvelope(c, e, static_cast<double>(first), static_cast<double>(last), diff))
                    continue;
                ++batches;
                const double low = k * diff.low * (1 - 0x1p-45) - 1;
                const double high = k * diff.high * (1 + 0x1p-45) + 1;
                for (int64_t i = first; i <= last; ++i) {
                    const double m = std::fabs(static_cast<double>(ExactGridUnits(scaled, i)));
                    EXPECT_TRUE(m >= low && m <= high) << "R " << in.r << " t " << in.t << " pass " << i << std::hexfloat
                                                       << " m " << m << " bounds " << low << " " << high;
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
    EXPECT_GT(batches, 1000);
}

TEST(LaneExactPass, RandomStretchesMatchTheExactSteps)
{
    const ExactPassCheck total = CheckRandomStretches(ExactPassKind::kLanes, 20261225);
    if (::testing::Test::HasFailure()) return;
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes / 4);
    }
}

namespace {

WallPassConstants<SoftExtended> ScaledOn(double h, double t, double r, int exponent)
{
    return TermsForBinade(MakeWallPassConstants<SoftExtended>(h, t, r), exponent, false, false).scaled;
}

LanePassConstants LaneConstantsOn(double h, double t, double r, int exponent)
{
    const auto scaled = ScaledOn(h, t, r, exponent);
    return MakeLanePassConstants(scaled.radius.Bits(), scaled.thickness.Bits(), scaled.k.Bits(), true);
}

// The biased exponent of the lowest binade of the sum on whose grid pass i's |m| is below 2^bits
// (the indefinite counted as 2^63): |m| falls as the binade rises.
int GridWhere(double h, double t, double r, int64_t i, int bits)
{
    int low = 1, high = 2046;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        const double units = std::fabs(static_cast<double>(ExactGridUnits(ScaledOn(h, t, r, middle), i)));
        (units < std::ldexp(1.0, bits) ? high : low) = middle;
    }
    return high;
}

}  // namespace

// The kernel's shapes for |t| <= |R|/4 take b by Fast2Sum and the squares' difference as exact
// (LaneSterbenz): taken at |t| = |R|/4 and not a last place above it, where the batch finder
// refuses the known binades whatever the flag says; and across the ratios where the premise
// fails, from the first pass on (where b/a is farthest from 1), every lane taken matches (with
// the premise widened to |t| <= |R|/2, R/t near -2 does not).
TEST(LaneExactPass, ShapesForAQuarterOnlyWhereTheyHold)
{
    int accepted = 0;
    for (const double r : {4.0, -4.0, 4e3, 0x1.fffffffffffffp1}) {
        for (const double sign : {1.0, -1.0}) {
            const double quarter = sign * std::fabs(r) / 4;
            const double above = std::nextafter(quarter, 2 * quarter);
            const int exponent = SumExponent(Stretch{1, quarter, r, int64_t{1} << 30, 1, 1});
            const LanePassConstants at = LaneConstantsOn(1, quarter, r, exponent);
            LanePassConstants over = LaneConstantsOn(1, above, r, exponent);
            EXPECT_TRUE(at.sterbenz) << r;
            EXPECT_FALSE(over.sterbenz) << r;
            over.sterbenz = true;  // flagged wrongly: the finder looks at R and t themselves
            for (int64_t first = int64_t{1} << 30; first < (int64_t{1} << 30) + 64 * kLanePassBatch;
                 first += kLanePassBatch) {
                int e[5];
                const double from = static_cast<double>(first), to = static_cast<double>(first + kLanePassBatch - 1);
                if (!LaneStepBinades(at, from, to, e)) continue;
                ++accepted;
                EXPECT_FALSE(LaneStepBinades(over, from, to, e)) << "R " << r << " first " << first;
            }
        }
    }
    EXPECT_GT(accepted, 100);

    // R/t from 1/2 to 4 in steps of 1/16, of either sign, and a significand of many bits, on the
    // grid where the last pass's m is some 2^62, so that every bit of the term counts; from the
    // first pass on, and far out.
    ExactPassCheck total;
    for (int sixteenths = 8; sixteenths <= 64; ++sixteenths) {
        for (const double r : {sixteenths / 16.0, sixteenths / 16.0 * 1.1180339887498949}) {
            for (const double t : {1.0, -1.0}) {
                for (const int64_t first : {int64_t{1}, int64_t{1} << 40}) {
                    ExactPassCheck check;
                    CheckLanePasses(1, t, r, GridWhere(1, t, r, first + 255, 62), false, first, 256, check);
                    EXPECT_EQ(check.mismatches, 0) << "R/t " << r / t << " first mismatch at " << check.firstMismatch;
                    total.Add(check);
                }
            }
        }
    }
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes / 20);
    }
}

// a + t cancelling: t within a few last places of -a's high part at pass i (b's high part zero
// or a few of a's last places there), so that around i b's rest is many of its own units; R of
// either sign.
TEST(LaneExactPass, CancellingSums)
{
    ExactPassCheck total;
    for (const int64_t i : {int64_t{3}, int64_t{1000}, int64_t{999999937}, int64_t{1} << 41 | 1}) {
        for (const double r : {1.0, -3.0, 1e-5}) {
            const double a = std::sqrt(static_cast<double>(i)) * r;
            for (int j = -4; j <= 4; ++j) {
                double t = -a;
                for (int k = 0; k < std::abs(j); ++k) t = std::nextafter(t, j > 0 ? HUGE_VAL : -HUGE_VAL);
                const int64_t first = std::max<int64_t>(1, i - 64);
                ExactPassCheck check;
                CheckLanePasses(1, t, r, GridWhere(1, t, r, i + 64, 50), false, first, 128, check);
                EXPECT_EQ(check.mismatches, 0) << "pass " << i << " R " << r << " t " << std::hexfloat << t
                                               << " first mismatch at " << std::dec << check.firstMismatch;
                total.Add(check);
            }
        }
    }
    // Near i they are left (b's rest beyond 2^14 of its units): the passes farther off are taken.
    if (LanePassAvailable()) {
        EXPECT_LT(total.left, total.passes);
    }
}

// The integer store's top: m from below 2^63 - 2^19 (a term above it is at its binade's edge,
// left) to the indefinite, at passes near 2^50, where a smooth term grows by some 2^12 units a
// pass (positive terms).
TEST(LaneExactPass, TermsUpToTheIndefinite)
{
    struct Input {
        double h, t, r;
    };
    const Input inputs[] = {{1, 1, 1e-6}, {2, 0.01, 1}, {1, -1, -1e-3}, {3, 1e3, 1}};
    constexpr int64_t kFrom = int64_t{1} << 49;
    constexpr double kEdge = 0x1p63 - 0x1p19;
    for (const Input& in : inputs) {
        const int exponent = GridWhere(in.h, in.t, in.r, kFrom, 63);
        const auto scaled = ScaledOn(in.h, in.t, in.r, exponent);
        // |m| as a double, the indefinite as 2^63.
        const auto units = [&](int64_t i) { return std::fabs(static_cast<double>(ExactGridUnits(scaled, i))); };
        int64_t low = kFrom, high = 4 * kFrom;
        ASSERT_LT(units(low), kEdge);
        ASSERT_GE(units(high), kEdge);
        while (high - low > 1) {
            const int64_t middle = low + (high - low) / 2;
            (units(middle) >= kEdge ? high : low) = middle;
        }
        ExactPassCheck check;
        CheckLanePasses(in.h, in.t, in.r, exponent, false, high - 256, 1024, check);
        EXPECT_EQ(check.mismatches, 0) << "R " << in.r << " t " << in.t << " from " << high - 256
                                       << " first mismatch at " << check.firstMismatch;
        if (LanePassAvailable()) {
            // Both sides taken: the indefinite, and terms below the edge.
            EXPECT_EQ(check.extremes[0], INT64_MIN) << in.r;
            EXPECT_GT(static_cast<double>(check.extremes[1]), 0x1p62) << in.r;
        }
    }
}
