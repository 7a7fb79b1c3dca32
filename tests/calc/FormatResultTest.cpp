/*
 * Compares the text FormatResult writes for a double with a table of worked examples, run once per
 * decimal separator, and with figures derived from printf for random bit patterns. The random test
 * brings both sides to one form, at most fifteen digits without trailing zeros and a decimal
 * exponent: Expected gets it from the value, Figure from the text. The separator outlives a single
 * call, so the fixture restores the full stop that Figure needs to read a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "calc/texts/NumberTexts.h"

namespace {

class FormatResultWith : public testing::TestWithParam<char> {
protected:
    void SetUp() override { SetDecimalSeparator(GetParam()); }
    void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_P(FormatResultWith, Examples)
{
    const struct {
        double value;
        const char* text;  // with the full stop
    } cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1, "1"}, {-0.5, "-0.5"}, {0.1, "0.1"}, {2.0 / 3.0, "0.666666666666667"},
        {12345678.9, "12345678.9"}, {123456789012345.6, "123456789012346"}, {999999999999999.9, "1E15"},
        {1e15, "1E15"}, {0.0001, "0.0001"}, {0.00009999999999999999, "0.0001"}, {0.00001, "1E-5"},
        {0.000015, "1.5E-5"}, {1.25e20, "1.25E20"}, {1234567890123456789.0, "1.23456789012346E18"},
        {1e100, "1E100"}, {DBL_MAX, "1.79769313486232E308"}, {4.9406564584124654e-324, "4.94065645841247E-324"},
        {-DBL_MAX, "-1.79769313486232E308"}, {100, "100"}, {123456789012345.0, "123456789012345"},
        {0.001, "0.001"}, {0.00012345, "0.00012345"}, {-1e-300, "-1E-300"}, {9.42477796076938e-9, "9.42477796076938E-9"},
        {DBL_MIN, "2.2250738585072E-308"}, {0.3, "0.3"},
        {-123.456, "-123.456"}, {1e-4 * 0.99999999999999, "9.9999999999999E-5"},
    };
    for (const auto& c : cases) {
        std::string want = c.text;
        for (char& ch : want)
            if (ch == '.') ch = GetParam();
        EXPECT_EQ(FormatResult(c.value), want) << c.text;
    }
}

// Test names cannot hold punctuation, so the separators are spelled out.
INSTANTIATE_TEST_SUITE_P(Separators, FormatResultWith, testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "FullStop" : "Comma"; });

// The 15-digit figure and decimal exponent, derived independently from glibc's exact printf (18
// significant digits, round to nearest), then cut to 15 by the 16th digit.
std::string Expected(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    // Skips buf[1], the decimal point, which leaves 18 digits.
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 17);
    int exp10 = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // value = 0.digits * 10^exp10
    std::string d15 = digits.substr(0, 15);
    // 999999999999999.9 gives fifteen nines and then an 8: the carry runs off the front, the
    // digits become 1 and zeros, and the exponent goes from 15 to 16, as for 1E15.
    if (digits[15] >= '5') {
        int k = 14;
        while (k >= 0 && d15[k] == '9') d15[k--] = '0';
        if (k < 0) {
            d15 = "1" + std::string(14, '0');
            ++exp10;
        } else {
            ++d15[k];
        }
    }
    d15.erase(d15.find_last_not_of('0') + 1);
    return d15 + " " + std::to_string(exp10);
}

// Reads the figure and exponent back from a result text written with the full stop.
std::string Figure(const std::string& text)
{
    std::string mant = text[0] == '-' ? text.substr(1) : text;
    if (const auto e = mant.find('E'); e != std::string::npos) {
        const int exp10 = std::stoi(mant.substr(e + 1)) + 1;  // d1.d2... * 10^x = 0.d1d2... * 10^(x+1)
        // The exponent has to be read before this cuts it off.
        mant.resize(e);
        mant.erase(std::remove(mant.begin(), mant.end(), '.'), mant.end());
        return mant + " " + std::to_string(exp10);
    }
    const auto point = mant.find('.');
    const std::string intPart = point == std::string::npos ? mant : mant.substr(0, point);
    std::string all = intPart + (point == std::string::npos ? "" : mant.substr(point + 1));
    const auto first = all.find_first_not_of('0');
    // Leading zeros count against the integer digits: 0.00012345 gives 1 - 4 = -3, and 123.456
    // gives 3 - 0 = 3.
    const int exp10 = static_cast<int>(intPart.size()) - static_cast<int>(first);
    all = all.substr(first);
    all.erase(all.find_last_not_of('0') + 1);
    return all + " " + std::to_string(exp10);
}

TEST(FormatResult, RandomDoublesAgainstExactPrintf)
{
    std::mt19937_64 rng(15);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        // Keeps the sign and fraction but draws the exponent from 2^-15 to 2^48, so that fixed
        // notation comes up often; uniform bits would rarely give it.
        if (i % 4 == 0) bits = (bits & 0x800FFFFFFFFFFFFFull) | ((0x3F0ull + rng() % 0x40) << 52);  // near 1
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Zero has no nonzero digit for Figure to find.
        if (!std::isfinite(v) || v == 0) continue;
        const std::string text = FormatResult(v);
        SCOPED_TRACE(text);
        EXPECT_EQ(Figure(text), Expected(v));
        EXPECT_EQ(text[0] == '-', v < 0);
        // Fixed notation exactly for 1E-4 <= |v| < 1E15 after the cut; at most 22 characters.
        const int exp10 = std::stoi(Expected(v).substr(Expected(v).find(' ') + 1));
        EXPECT_EQ(text.find('E') == std::string::npos, exp10 >= -3 && exp10 <= 15);
        // The longest form is a sign, 15 digits, a separator and an exponent such as E-308: 1 + 15
        // + 1 + 5 = 22.
        EXPECT_LE(text.size(), 22u);
    }
}

}  // namespace
