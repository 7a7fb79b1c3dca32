/*
 * Tests CalculateCylinderMass from input texts to result text, running the same cases with a full
 * stop and with a comma as the separator. Expected values are written once with the full stop and
 * translated to the separator under test, while failures are compared as one string holding the
 * exception's type and message. A last test checks the numeric environment the calculation runs
 * in.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Errors.h"
#include "base/NumericEnvironment.h"
#include "calc/CylinderMass.h"
#include "calc/texts/NumberTexts.h"

namespace {

// The inputs stay texts, in the order CalculateCylinderMass takes them, so that a row can also
// exercise the reading: "$A", "." or "1e-400" would be lost in numeric fields.
struct Example {
    const char* n;
    const char* h;
    const char* density;
    const char* t;
    const char* r;
    const char* result;  // with the full stop
};

// Worked examples; each was computed step by step in 80-bit arithmetic.
const Example kExamples[] = {
    {"1", "1", "1", "1", "1", "9.42477796076938"},
    {"3", "2", "7800", "0.01", "1", "4078.77524316745"},
    {"10", "1.5", "7850", "0.005", "0.5", "4165.00927478978"},
    {"100", "10", "7850", "0.01", "2", "6626180.16421285"},
    {"1000", "1", "1", "1", "1", "135700.817504678"},
    {"2", "1", "1", "1", "0", "6.28318530717959"},
    {"2", "-1", "1", "1", "1", "-21.4521364906759"},
    {"4", "1", "1", "1", "-1", "-26.0517473689016"},
    {"1", "0.001", "1", "0.001", "0.001", "9.42477796076938E-9"},
    {"1", "1", "1", "0.001", "100000000", "628318.527649997"},
    {"1", "1", "1", "0.001", "1e20", "0"},
    {"5", "2", "7800", "0", "1", "0"},
    {"1", "1e-200", "1e-200", "1", "1", "0"},
    {"0", "2", "-7800", "0.01", "1", "0"},
    // Hexadecimal N counts as its value; a separator alone reads as zero.
    {"$A", "1.5", "7850", "0.005", "0.5", "4165.00927478978"},
    {"0xA", "1.5", "7850", "0.005", "0.5", "4165.00927478978"},
    {"xA", "1.5", "7850", "0.005", "0.5", "4165.00927478978"},
    {"3", ".", "7800", "0.01", "1", "0"},
    {"3", "1e-400", "7800", "0.01", "1", "0"},
    {"-5", "2", "-7800", "0.01", "1", "0"},
};

// Works on its own copy; a text without a full stop, such as "$A" or "1e20", comes back unchanged.
std::string WithSeparator(std::string s, char separator)
{
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

class CylinderMass : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { SetDecimalSeparator(GetParam()); }
    // The separator is process-wide: a comma left behind would make "0.001" unreadable in the
    // NumericEnvironment test.
    void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_P(CylinderMass, WorkedExamples)
{
    const char sep = GetParam();
    for (const Example& e : kExamples) {
        // Names the failing row by its inputs, with the full stop even in the comma run.
        SCOPED_TRACE(std::string(e.n) + " " + e.h + " " + e.density + " " + e.t + " " + e.r);
        EXPECT_EQ(CalculateCylinderMass(WithSeparator(e.n, sep), WithSeparator(e.h, sep),
                                        WithSeparator(e.density, sep), WithSeparator(e.t, sep),
                                        WithSeparator(e.r, sep)),
                  WithSeparator(e.result, sep));
    }
}

// The message of the first failure, in the order the texts are read.
std::string Failure(const std::string& n, const std::string& h, const std::string& density, const std::string& t,
                    const std::string& r)
{
    // Only these two exception types become text; another type leaves the function and fails the
    // test.
    try {
        CalculateCylinderMass(n, h, density, t, r);
    } catch (const EOverflow& e) {
        return "EOverflow: " + e.Message();
    } catch (const EConvertError& e) {
        return "EConvertError: " + e.Message();
    }
    return "no error";
}

TEST_P(CylinderMass, FirstFailureWins)
{
    const std::string s(1, GetParam());
    // The separator not in force, which the real reading must reject.
    const std::string other = GetParam() == '.' ? "," : ".";
    const std::string overflow = "EOverflow: Floating point overflow";
    EXPECT_EQ(Failure("", "", "", "", ""), "EConvertError: '' is not a valid integer value");
    EXPECT_EQ(Failure("abc", "x", "y", "z", "w"), "EConvertError: 'abc' is not a valid integer value");
    // "0" is a good N, so the failure moves on to the second text.
    EXPECT_EQ(Failure("0", "", "", "", ""), "EConvertError: '' is not a valid floating point value");
    EXPECT_EQ(Failure("1" + s + "5", "1", "1", "1", "1"), "EConvertError: '1" + s + "5' is not a valid integer value");
    // The integer reading skips leading spaces only, whereas the real reading also accepts
    // trailing ones.
    EXPECT_EQ(Failure("3 ", "1", "1", "1", "1"), "EConvertError: '3 ' is not a valid integer value");
    // H too large for a double is read before the density, which is not a number.
    EXPECT_EQ(Failure("1", "1e400", "abc", "1", "1"), overflow);
    // Exponents above 4999 are refused by the real reading itself, so this is a conversion error;
    // 1e400 still fits an extended value and overflows only as a double.
    EXPECT_EQ(Failure("1", "1e5000", "1", "1", "1"), "EConvertError: '1e5000' is not a valid floating point value");
    EXPECT_EQ(Failure("1", "2" + other + "5", "1", "1", "1"),
              "EConvertError: '2" + other + "5' is not a valid floating point value");
    // Spaces are accepted around the number but not inside it: after "1 " the rest, "e5", is left
    // over.
    EXPECT_EQ(Failure("1", "1", "1", "1", " 1 e5"), "EConvertError: ' 1 e5' is not a valid floating point value");
    EXPECT_EQ(Failure("1", "1", "1e309", "x", "1"), overflow);
    EXPECT_EQ(Failure("1", "1", "1", "1", "-1e400"), overflow);
    // A value overflows exactly from 2^1024 - 2^970 up, the tie between the largest double and 2^1024;
    // `below` reads as the extended value just under it.
    const std::string limit = "1" + s + "7976931348623158079372897140530341507993413271003782693617377898044496829276475e308";
    const std::string below = "1" + s + "797693134862315807839836573939034159995e308";
    // N is 0 so that the reading alone decides the outcome; with N = 1 a height this large would
    // overflow in the loop even when it reads well.
    EXPECT_EQ(Failure("0", limit, "1", "1", "1"), overflow);
    EXPECT_EQ(Failure("0", "-" + limit, "1", "1", "1"), overflow);
    EXPECT_EQ(Failure("0", below, "1", "1", "1"), "no error");
    EXPECT_EQ(Failure("0", "1", "1", "1", "-" + below), "no error");
    // Overflow in the loop and at the mass.
    EXPECT_EQ(Failure("1", "1e308", "1", "1", "1"), overflow);
    // With N, t and r all 1 the sum is about 9.42 times H: 9.42e300 still fits a double, and only
    // the density of 1e10 takes it past the range. With H = 1e308 the sum itself is already too
    // large.
    EXPECT_EQ(Failure("1", "1e300", "1e10", "1", "1"), overflow);
    // N = 0 passes nothing, but every text is still read.
    EXPECT_EQ(Failure("0", "2", "1e400", "1", "1"), overflow);
    EXPECT_EQ(Failure("0", "2", "1", "1", "q"), "EConvertError: 'q' is not a valid floating point value");
}

// Test names may hold only letters, digits and underscores, so the separators are spelled out.
INSTANTIATE_TEST_SUITE_P(Separators, CylinderMass, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "FullStop" : "Comma"; });

TEST(NumericEnvironment, RunsAtExtendedPrecisionRoundingToNearest)
{
    // The environment must be in force before this test sets it, and setting it again must leave
    // it so. The calculation afterwards repeats a row of the examples, where a thin wall on a huge
    // radius gives the same digits as before.
    EXPECT_TRUE(NumericEnvironmentIsSet());
    SetNumericEnvironment();
    EXPECT_TRUE(NumericEnvironmentIsSet());
    EXPECT_EQ(CalculateCylinderMass("1", "1", "1", "0.001", "100000000"), "628318.527649997");
}

}  // namespace
