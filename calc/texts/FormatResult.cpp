#include <cstdint>
#include <cstring>
#include <string>

#include "calc/texts/BigInt.h"
#include "calc/texts/NumberTexts.h"

namespace {

constexpr size_t kIntermediateDigits = 18;
constexpr size_t kShownDigits = 15;

// Decimal digits d1 d2 ... dn (d1 not 0) and exponent e with value 0.d1d2...dn * 10^e.
struct Decimal {
    std::string digits;
    int64_t exponent = 0;
};

// The exact decimal expansion of a finite, nonzero magnitude given by its double bits.
Decimal ExactDecimal(uint64_t bits)
{
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent2 = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) mantissa |= uint64_t{1} << 52;

    // m * 2^e2 is m * 2^e2 for e2 >= 0, and m * 5^-e2 * 10^e2 otherwise.
    BigInt n(mantissa);
    int64_t scale10 = 0;
    if (exponent2 >= 0) {
        n.ShiftLeft(static_cast<size_t>(exponent2));
    } else {
        n.MulPow5(static_cast<unsigned>(-exponent2));
        scale10 = exponent2;
    }
    Decimal d;
    d.digits = n.ToDecimal();
    d.exponent = static_cast<int64_t>(d.digits.size()) + scale10;
    return d;
}

// Adds one unit in the last place of d.digits; a carry through all nines gives "1" one decade up.
void Increment(Decimal& d)
{
    size_t k = d.digits.size();
    while (k > 0 && d.digits[k - 1] == '9') d.digits[--k] = '0';
    if (k == 0) {
        d.digits = "1";
        ++d.exponent;
    } else {
        ++d.digits[k - 1];
    }
}

// Keeps `count` significant digits, rounding to nearest, ties to even.
void RoundToNearest(Decimal& d, size_t count)
{
    if (d.digits.size() <= count) return;
    const char next = d.digits[count];
    const bool beyond = d.digits.find_first_not_of('0', count + 1) != std::string::npos;
    const bool odd = ((d.digits[count - 1] - '0') & 1) != 0;
    d.digits.resize(count);
    if (next > '5' || (next == '5' && (beyond || odd))) Increment(d);
}

// Keeps `count` significant digits, rounding up when the next digit is 5 or more.
void RoundHalfUp(Decimal& d, size_t count)
{
    if (d.digits.size() <= count) return;
    const char next = d.digits[count];
    d.digits.resize(count);
    if (next >= '5') Increment(d);
}

}  // namespace

std::string FormatResult(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    bits &= ~(uint64_t{1} << 63);
    if (bits == 0) return "0";

    Decimal d = ExactDecimal(bits);
    RoundToNearest(d, kIntermediateDigits);
    RoundHalfUp(d, kShownDigits);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);

    const char separator = DecimalSeparator();
    const int64_t e = d.exponent;
    const int64_t n = static_cast<int64_t>(d.digits.size());
    std::string out = negative ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += '0';
            out += separator;
            out.append(static_cast<size_t>(-e), '0');
            out += d.digits;
        } else if (n <= e) {
            out += d.digits;
            out.append(static_cast<size_t>(e - n), '0');
        } else {
            out.append(d.digits, 0, static_cast<size_t>(e));
            out += separator;
            out.append(d.digits, static_cast<size_t>(e), std::string::npos);
        }
    } else {
        out += d.digits[0];
        if (n > 1) {
            out += separator;
            out.append(d.digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return out;
}
