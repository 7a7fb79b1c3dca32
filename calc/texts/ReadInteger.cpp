/*
 * Reads a 32-bit integer in one pass over the text: leading spaces, one optional sign, an optional
 * hexadecimal prefix, then digits up to the very end, so a trailing space fails. Errors quote the
 * text as it was given.
 */
#include <cstdint>
#include <string>

#include "base/Errors.h"
#include "calc/texts/NumberTexts.h"

namespace {

[[noreturn]] void Invalid(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t ReadInteger(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches an empty text and a bare sign or prefix, such as "-" or "$", which would otherwise
    // come out as 0.
    if (i == n) Invalid(text);

    // Accumulates with a ceiling just above each form's range, so that long texts cannot wrap.
    uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) Invalid(text);
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFull) Invalid(text);
    }

    if (hex) {
        // A 32-bit pattern; "-" negates it with wrap-around.
        uint32_t bits = static_cast<uint32_t>(value);
        // "-$1" gives 0xFFFFFFFF, which is -1, the same as "$FFFFFFFF" without a sign.
        if (negative) bits = 0u - bits;
        return static_cast<int32_t>(bits);
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not. That
    // magnitude has no positive int32_t, hence the negation in 64 bits.
    if (value > (negative ? 2147483648ull : 2147483647ull)) Invalid(text);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}
