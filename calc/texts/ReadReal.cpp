#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "calc/extended/Int128.h"
#include "calc/texts/BigInt.h"
#include "calc/texts/NumberTexts.h"

namespace {

constexpr int kMaxExponentText = 4999;
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMaxBiased = 0x7FFE;
constexpr int kSubnormalLsb = 1 - kExtendedBias - 63;  // the weight of a subnormal's last bit
// Any value of 10^4933 or more exceeds the largest extended (about 1.19e4932); any value below
// 10^-4952 is less than half the smallest subnormal (about 3.6e-4951) and rounds to zero.
constexpr int64_t kDecimalMaxDigits = 4933;
constexpr int64_t kDecimalZeroBelow = -4952;

[[noreturn]] void Invalid(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number a text writes: (-1)^negative * digits * 10^scale, digits without leading zeros.
struct DecimalNumber {
    bool negative = false;
    std::string digits;
    int64_t scale = 0;
};

// Checks the whole text against the grammar; false when it does not match.
bool Parse(const std::string& text, char separator, DecimalNumber& out)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';

    bool mantissa = false;
    int64_t fractionDigits = 0;
    const auto takeDigits = [&](bool fraction) {
        for (; i < n && IsDigit(text[i]); ++i) {
            mantissa = true;
            if (fraction) ++fractionDigits;
            if (!out.digits.empty() || text[i] != '0') out.digits += text[i];
        }
    };
    takeDigits(false);
    if (i < n && text[i] == separator) {
        ++i;
        mantissa = true;
        takeDigits(true);
    }
    if (!mantissa) return false;

    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        for (; i < n && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > kMaxExponentText) return false;
        }
        if (negativeExponent) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return false;

    out.scale = exponent - fractionDigits;
    return true;
}

// The largest finite extended value, (2^64 - 1) * 2^16320.
const BigInt& MaxExtended()
{
    static const BigInt max = [] {
        BigInt m(~uint64_t{0});
        m.ShiftLeft(kExtendedMaxBiased - kExtendedBias - 63);
        return m;
    }();
    return max;
}

// Rounds num / den (both nonzero) to the nearest extended value, ties to even, subnormals
// included. Returns false when the rounded magnitude exceeds the largest finite extended value.
bool RoundQuotient(bool negative, BigInt num, BigInt den, Extended& out)
{
    // Scale so that the integer quotient q has 67 or 68 bits; then num/den = (q + f) * 2^scale2
    // with 0 <= f < 1, and f != 0 exactly when a remainder is left.
    const int64_t scale2 = static_cast<int64_t>(num.BitLength()) - static_cast<int64_t>(den.BitLength()) - 67;
    if (scale2 >= 0) den.ShiftLeft(static_cast<size_t>(scale2));
    else num.ShiftLeft(static_cast<size_t>(-scale2));

    UInt128 q = 0;
    for (int j = 68; j >= 0; --j) {
        BigInt shifted = den;
        shifted.ShiftLeft(static_cast<size_t>(j));
        if (!(num < shifted)) {
            num.Subtract(shifted);
            q |= static_cast<UInt128>(1) << j;
        }
    }
    const bool sticky = !num.IsZero();

    int qBits = 0;
    for (UInt128 v = q; v != 0; v >>= 1) ++qBits;
    const int64_t log2 = qBits - 1 + scale2;  // floor(log2(num/den))
    const int64_t lsb = std::max<int64_t>(log2 - 63, kSubnormalLsb);
    const int64_t shift = lsb - scale2;  // at least 3: q has 67 bits or more

    // Round half to even on q's bits below `lsb`, with the remainder as a sticky bit. A shift past
    // q's 68 bits leaves less than half of the smallest subnormal: zero.
    UInt128 r = 0;
    int64_t weight = lsb;
    if (shift <= 69) {
        const UInt128 one = 1;
        const UInt128 rest = q & ((one << shift) - 1);
        const UInt128 half = one << (shift - 1);
        r = q >> shift;
        if (rest > half || (rest == half && (sticky || (r & 1) != 0))) ++r;
        if ((r >> 64) != 0) {  // carried into the next binade
            r >>= 1;
            ++weight;
        }
    }
    const uint64_t significand = static_cast<uint64_t>(r);
    if (significand >> 63 == 0) {  // subnormal or zero: weight is the subnormal weight here
        out = Extended::FromBits({negative, 0, significand});
        return true;
    }
    const int64_t biased = weight + 63 + kExtendedBias;
    if (biased > kExtendedMaxBiased) return false;
    out = Extended::FromBits({negative, static_cast<uint16_t>(biased), significand});
    return true;
}

}  // namespace

Extended ReadReal(const std::string& text)
{
    DecimalNumber number;
    if (!Parse(text, DecimalSeparator(), number)) Invalid(text);

    const Extended zero = Extended::FromBits({number.negative, 0, 0});
    if (number.digits.empty()) return zero;

    // The digits taken as one whole number must be an extended value themselves.
    const int64_t digitCount = static_cast<int64_t>(number.digits.size());
    if (digitCount > kDecimalMaxDigits) Invalid(text);
    if (digitCount == kDecimalMaxDigits && MaxExtended() < BigInt::FromDecimal(number.digits)) Invalid(text);

    // Trailing zeros only scale.
    size_t end = number.digits.size();
    while (number.digits[end - 1] == '0') --end;
    number.scale += static_cast<int64_t>(number.digits.size() - end);
    number.digits.resize(end);

    const int64_t magnitude = static_cast<int64_t>(number.digits.size()) + number.scale;  // value < 10^magnitude
    if (magnitude - 1 >= kDecimalMaxDigits) Invalid(text);
    if (magnitude < kDecimalZeroBelow) return zero;

    BigInt num = BigInt::FromDecimal(number.digits);
    BigInt den(1);
    if (number.scale >= 0) {
        num.MulPow5(static_cast<unsigned>(number.scale));
        num.ShiftLeft(static_cast<size_t>(number.scale));
    } else {
        den.MulPow5(static_cast<unsigned>(-number.scale));
        den.ShiftLeft(static_cast<size_t>(-number.scale));
    }
    Extended value;
    if (!RoundQuotient(number.negative, std::move(num), std::move(den), value)) Invalid(text);
    return value;
}
