/*
 * Checks ReadReal's grammar, its refusals and its rounding to the 64-bit significand of the x87
 * extended format. The parameterised tests run the same texts with a comma and with a full stop as
 * the separator; the plain tests write full stops and rely on that setting being restored.
 * Rounding is judged bit for bit: ExpectCorrectlyRounded reads a text with both strtold and
 * ReadReal, and where strtold overflows ReadReal must throw. Without an x87 long double those
 * comparisons are skipped.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Errors.h"
#include "calc/texts/NumberTexts.h"
#include "tests/calc/answers/DecimalTexts.h"

namespace {

// The oracle is the platform's long double, where that is the x87 format.
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define CYLMASS_X87_ORACLE 1
#else
#define CYLMASS_X87_ORACLE 0
#endif

#if CYLMASS_X87_ORACLE
// glibc's strtold rounds every decimal text correctly to the x87 format (subnormals included);
// the tests never change the C locale, so it reads a full stop.
ExtendedBits OracleBits(const std::string& dotText, bool& overflow)
{
    const long double v = std::strtold(dotText.c_str(), nullptr);
    overflow = std::isinf(v);
    // The ten bytes in use are the significand and then a word of sign and biased exponent; the
    // rest of the long double is padding and is not compared. 1.0 gives exponent 16383 and
    // significand 2^63.
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    ExtendedBits b;
    uint16_t top;
    std::memcpy(&b.significand, raw, 8);
    std::memcpy(&top, raw + 8, 2);
    b.negative = (top & 0x8000) != 0;
    b.exponent = top & 0x7FFF;
    return b;
}

testing::AssertionResult SameBits(const ExtendedBits& a, const ExtendedBits& b)
{
    if (a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "got " << a.negative << " " << a.exponent << " "
                                       << a.significand << ", want " << b.negative << " " << b.exponent << " "
                                       << b.significand;
}

// Reads with the full stop and compares with the oracle, overflow included.
void ExpectCorrectlyRounded(const std::string& text)
{
    SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
    bool overflow;
    const ExtendedBits want = OracleBits(text, overflow);
    if (overflow) {
        EXPECT_THROW(ReadReal(text), EConvertError);
        return;
    }
    EXPECT_TRUE(SameBits(ReadReal(text).Bits(), want));
}
#else
void ExpectCorrectlyRounded(const std::string&)
{
    // The skip leaves this helper only, so the caller goes on to its other checks.
    GTEST_SKIP() << "no x87 long double to compare with";
}
#endif

std::string Replace(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

class ReadRealWith : public testing::TestWithParam<char> {
protected:
    void SetUp() override { SetDecimalSeparator(GetParam()); }
    // The separator outlives the test, so it goes back to the full stop that the plain tests
    // write.
    void TearDown() override { SetDecimalSeparator('.'); }
    std::string T(const char* commaText) const { return Replace(commaText, ',', GetParam()); }
};

TEST_P(ReadRealWith, AcceptedTexts)
{
    // An exponent mark without digits counts as exponent 0, and a lone separator is 0. Tiny values
    // go to zero rather than fail, but only down to an exponent of -4999: 1e-5000 is among the
    // rejected texts.
    const struct {
        const char* text;  // with a comma for the separator
        double value;
    } cases[] = {
        {"2,5", 2.5}, {"  2,5  ", 2.5}, {"-0,001", -0.001}, {"+3", 3}, {"5,", 5}, {",5", 0.5}, {",", 0},
        {"1e3", 1000}, {"2,5E-3", 0.0025}, {"2,5e+2", 250}, {"1e", 1}, {"1e+", 1}, {"1e-", 1}, {"1e-400", 0},
        {"0001,2500", 1.25}, {"1E-4999", 0}, {",e5", 0}, {"1e-0004999", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a zero result must really have been written.
        double d = -1;
        ASSERT_TRUE(ReadReal(T(c.text)).ToDouble(d)) << c.text;
        EXPECT_EQ(d, c.value) << c.text;
    }
    // Signed zeros.
    EXPECT_FALSE(ReadReal(T(",")).IsNegative());
    // -0 equals 0 in the table's comparison, so the sign needs its own check.
    EXPECT_TRUE(ReadReal(T("-,")).IsNegative());
    EXPECT_TRUE(ReadReal(T("-0e5")).IsNegative());
    // Valid, but too large for a double: an error only when rounded.
    double d;
    EXPECT_FALSE(ReadReal(T("1e400")).ToDouble(d));
    EXPECT_FALSE(ReadReal(T("-1,8e308")).ToDouble(d));
    ASSERT_TRUE(ReadReal(T("1,7976931348623157e308")).ToDouble(d));
    EXPECT_EQ(d, DBL_MAX);
}

TEST_P(ReadRealWith, RejectedTextsNameThemselves)
{
    const char* cases[] = {
        "1e0004999", "2.5", "1 000", "e5", "+", "-", "", "  ", "1 e5", "1e 5", "- 5", "1e5000", "1e-5000",
        "0x10", "$10", "inf", "nan", "INF", "1,5,5", "1e5e5", "++1", "+-1", "1e++5", "1e5 x", "\t1", "1\t",
        "1,5.", "1e5,", "1_000", "١", "1e-0005000",
    };
    const char other = GetParam() == ',' ? '.' : ',';
    for (const char* c : cases) {
        std::string text = T(c);
        // This case needs the separator that is not in force: under the full stop T would leave
        // 2.5, which is valid, so it becomes 2,5.
        if (std::strcmp(c, "2.5") == 0) text = std::string("2") + other + "5";
        try {
            ReadReal(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, ReadRealWith, testing::Values(',', '.'),
                         [](const auto& info) { return info.param == '.' ? "FullStop" : "Comma"; });

TEST(ReadReal, LimitsOfExtendedAndDouble)
{
    // Whole numbers past 64 bits test the ties: 2^64 + 1 lies halfway between 2^64 and 2^64 + 2
    // and goes to 2^64, while 2^65 - 1 goes up to 2^65.
    for (const char* text : {
             "1.18973149535723176502e4932",   // the largest extended, rounded to 21 digits
             "1.18973149535723176508e4932",   // just above the rounding boundary to infinity
             "1.1897314953572317650857593266280070162e4932", "1.1897314953572317650857593266280070163e4932",
             "3.36210314311209350626e-4932",  // the smallest normal
             "3.64519953188247460253e-4951",  // the smallest subnormal
             "1.82259976594123730126e-4951",  // half of it: a tie to zero
             "1.82259976594123730127e-4951", "5.46779929782371190379e-4951", "1e-4951", "1e-4952",
             "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",
             "4.9406564584124654e-324", "2.2250738585072014e-308", "123456789012345678901234567890",
             "0.1", "0.2", "0.3", "3.14159265358979323846264338327950288", "9007199254740993",
             "18446744073709551615", "18446744073709551616", "18446744073709551617", "36893488147419103231",
         })
        ExpectCorrectlyRounded(text);
    // 5^27 still fits 64 bits, so the powers from 10^0 to 10^27 are exact; the negative ones need
    // rounding.
    for (int p = -27; p <= 27; ++p) ExpectCorrectlyRounded("1e" + std::to_string(p));
}

TEST(ReadReal, ExactHalfwayPointsRoundToEven)
{
    for (const auto& [m, k] : decimal_texts::HalfwayPoints(300)) {
        const std::string digits = decimal_texts::OddTimesPowerOfFive(m, k);
        const std::string text = digits + "e-" + std::to_string(k);
        ExpectCorrectlyRounded(text);
        // The tie goes to the even neighbour: significand m or m + 1, whichever is even.
        const uint64_t even = (m & 1) == 0 ? m : m + 1;
        EXPECT_EQ(ReadReal(text).Bits().significand, even) << text;
        // A 1 placed 22 digits further on lifts the value just above the tie, so it must round up
        // even where m is even; dropping far digits would lose that.
        ExpectCorrectlyRounded(digits + "0000000000000000000001e-" + std::to_string(k + 22));
        ExpectCorrectlyRounded(digits + "e-" + std::to_string(k) + "    ");
    }
}

TEST(ReadReal, RandomTextsAgainstExactRounding)
{
    for (const std::string& text : decimal_texts::RandomTexts(4000)) ExpectCorrectlyRounded(text);
}

TEST(ReadReal, MantissaAsWholeNumberMustBeAnExtended)
{
    // 10^4932 is below the largest extended, 2 * 10^4932 above it, whatever the exponent says.
    EXPECT_NO_THROW(ReadReal("1" + std::string(4932, '0') + "e-4999"));
    // The value, 2e-67, would fit easily; the digits read without the exponent do not.
    EXPECT_THROW(ReadReal("2" + std::string(4932, '0') + "e-4999"), EConvertError);
    // Nearly 1, yet as a whole number 4,933 nines pass the limit; 4,932 nines stay below 10^4932.
    EXPECT_THROW(ReadReal("." + std::string(4933, '9')), EConvertError);
    EXPECT_NO_THROW(ReadReal("." + std::string(4932, '9')));
    ExpectCorrectlyRounded("." + std::string(4932, '9'));
    ExpectCorrectlyRounded("1" + std::string(4931, '0') + "e-4999");
}

TEST(ReadReal, TextsAsLongAsAFieldHolds)
{
    const size_t n = 32767;
    // Leading zeros do not count towards the whole-number limit: here the digits make 1, and the
    // value 10^-32765 goes to zero.
    EXPECT_TRUE(ReadReal("0." + std::string(n - 3, '0') + "1").IsZero());
    EXPECT_TRUE(ReadReal(std::string(n - 1, ' ') + "1").Bits().exponent == 16383);
    EXPECT_TRUE(ReadReal("1" + std::string(n - 1, ' ')).Bits().exponent == 16383);
    EXPECT_THROW(ReadReal(std::string(n, '9')), EConvertError);
    EXPECT_THROW(ReadReal(std::string(n, ' ')), EConvertError);
    EXPECT_THROW(ReadReal(std::string(n - 1, '1') + "x"), EConvertError);
    EXPECT_THROW(ReadReal("." + std::string(n - 1, '7')), EConvertError);
    ExpectCorrectlyRounded("0." + std::string(4000, '0') + std::string(900, '3'));
}

}  // namespace
