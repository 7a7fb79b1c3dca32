// Feeds arbitrary texts to both readings and arbitrary doubles to the formatting. Crashes, hangs
// and leaks are found by the fuzzer's sanitizers; the checks below abort on a wrong answer.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "base/Errors.h"
#include "calc/texts/NumberTexts.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// The grammars, written again as regular expressions.
const std::regex& IntegerGrammar()
{
    static const std::regex re("^ *[+-]?([0-9]+|(\\$|x|X|0x|0X)[0-9A-Fa-f]+)$");
    return re;
}

bool RealGrammar(const std::string& text, char sep)
{
    static const auto make = [](const std::string& s) {
        return std::regex("^ *[+-]?([0-9]+(" + s + "[0-9]*)?|" + s + "[0-9]*)([eE][+-]?0*([0-9]{0,3}|[0-4][0-9]{3}))? *$");
    };
    static const std::regex fullStop = make("\\."), comma = make(",");
    return std::regex_match(text, sep == '.' ? fullStop : comma);
}

void FuzzInteger(const std::string& text)
{
    try {
        const int32_t v = ReadInteger(text);
        Check(std::regex_match(text, IntegerGrammar()));
        // A decimal text's value is the number written.
        if (text.find_first_of("$xX") == std::string::npos) Check(std::stoll(text) == v);
    } catch (const EConvertError& e) {
        Check(e.Message() == "'" + text + "' is not a valid integer value");
    }
}

void FuzzReal(const std::string& text, char sep)
{
    SetDecimalSeparator(sep);
    try {
        const Extended v = ReadReal(text);
        Check(text.size() < 2000 ? RealGrammar(text, sep) : true);
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
        // Short texts with a digit: the value is the one glibc's exact strtold gives, to the bit.
        const size_t end = text.find_first_of("eE");
        const bool digit = text.substr(0, end).find_first_of("0123456789") != std::string::npos;
        if (text.size() < 200 && sep == '.' && digit) {
            const long double want = std::strtold(text.c_str(), nullptr);
            unsigned char raw[sizeof want];
            std::memcpy(raw, &want, sizeof want);
            uint64_t significand;
            uint16_t top;
            std::memcpy(&significand, raw, 8);
            std::memcpy(&top, raw + 8, 2);
            const ExtendedBits got = v.Bits();
            Check(got.significand == significand && got.exponent == (top & 0x7FFF) && got.negative == (top >> 15 != 0));
        }
#else
        (void)v;
#endif
    } catch (const EConvertError& e) {
        Check(e.Message() == "'" + text + "' is not a valid floating point value");
    }
}

void FuzzFormat(const uint8_t* data, size_t size)
{
    if (size < 8) return;
    double v;
    std::memcpy(&v, data, 8);
    if (!std::isfinite(v)) return;
    for (char sep : {'.', ','}) {
        SetDecimalSeparator(sep);
        const std::string text = FormatResult(v);
        Check(text.size() <= 22);
        // The text reads back, with the same separator, to a value that writes the same text;
        // only the largest doubles write a figure that is rounded up beyond the double range.
        double back;
        if (!ReadReal(text).ToDouble(back)) {
            Check(std::fabs(v) > 1.797693134862315e308);
            continue;
        }
        Check(FormatResult(back) == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzInteger(text);
    FuzzReal(text, '.');
    FuzzReal(text, ',');
    FuzzFormat(data, size);
    return 0;
}
