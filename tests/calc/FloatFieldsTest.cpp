// The formats' fields read and built, at the edges where the hidden bit and the subnormal grid
// make them differ from plain arithmetic.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calc/extended/Extended.h"
#include "calc/sum/FloatFields.h"

namespace {

TEST(FloatFields, PowersOfTwoOfBothFormats)
{
    for (int e = -1074; e <= 1023; ++e) {
        SCOPED_TRACE(e);
        const double expected = std::ldexp(1.0, e);
        ASSERT_EQ(DoublePowerOfTwo(e), expected);
        ASSERT_EQ(DoublePowerOfTwo(e, true), -expected);
        double got = 0;
        ASSERT_TRUE(ExtendedPowerOfTwo<Extended>(e, e % 2 != 0).ToDouble(got));
        ASSERT_EQ(got, e % 2 != 0 ? -expected : expected);
    }
    // Beyond the double range, where only the extended format holds them.
    EXPECT_TRUE((ExtendedPowerOfTwo<Extended>(1074) * ExtendedPowerOfTwo<Extended>(-2000) ==
                 ExtendedPowerOfTwo<Extended>(-926)));
    EXPECT_EQ(ExtendedPowerOfTwoBits(-16382).exponent, 1);
    EXPECT_EQ(ExtendedPowerOfTwoBits(16383).exponent, 0x7FFE);
}

TEST(FloatFields, DoubleFieldsAndBinades)
{
    const double kMin = DBL_MIN, kTrue = std::numeric_limits<double>::denorm_min();
    const struct {
        double x;
        int exponent;           // the field
        uint64_t significand;   // with the hidden bit where there is one
        int binade;             // BinadeExponentOf
    } cases[] = {
        {1.0, 1023, uint64_t{1} << 52, 1023},
        {-1.5, 1023, uint64_t{3} << 51, 1023},
        {DBL_MAX, 2046, (uint64_t{1} << 53) - 1, 2046},
        {kMin, 1, uint64_t{1} << 52, 1},
        {std::nextafter(kMin, 0.0), 0, (uint64_t{1} << 52) - 1, 0},  // the highest subnormal binade
        {kMin / 2, 0, uint64_t{1} << 51, 0},
        {kMin / 4, 0, uint64_t{1} << 50, -1},
        {kTrue, 0, 1, -51},
        {-3 * kTrue, 0, 3, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const DoubleFields f = FieldsOf(c.x);
        EXPECT_EQ(f.negative, std::signbit(c.x));
        EXPECT_EQ(f.exponent, c.exponent);
        EXPECT_EQ(SignificandOf(c.x), c.significand);
        EXPECT_EQ(BinadeExponentOf(c.x), c.binade);
        // 2^(b - 1023) <= |x| < 2^(b - 1022), the binades below 1 on the subnormal grid.
        EXPECT_EQ(std::ilogb(c.x), c.binade - 1023);
        EXPECT_EQ(std::bit_cast<uint64_t>(FromFields(f)), std::bit_cast<uint64_t>(c.x));
        // A significand passed whole keeps the value: the hidden bit is dropped.
        EXPECT_EQ(FromFields({f.negative, f.exponent, SignificandOf(c.x)}), c.x);
    }
}

TEST(FloatFields, LastIntegerBelow)
{
    const struct {
        double x;
        int64_t low, high, expected;
    } cases[] = {
        {5.0, 0, 100, 4},       // strictly below an integer
        {5.5, 0, 100, 5},       // a tie rounds to even first
        {6.5, 0, 100, 6},
        {4.9999999999999991, 0, 100, 4},
        {5.0000000000000009, 0, 100, 5},
        {-3.0, -10, 10, -4},
        {0.0, 0, 100, 0},       // nothing above low
        {-1e300, 0, 100, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 100, 0},
        {1e300, 0, 100, 100},  // beyond high
        {100.5, 0, 100, 100},
        {101.0, 0, 100, 100},
        {100.0, 0, 100, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(LastBelow(c.x, c.low, c.high), c.expected);
    }
}

}  // namespace
