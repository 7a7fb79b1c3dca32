/*
 * Draws the set of questions and gives questions and replies their comparison and printed form.
 * DrawQuestions fills one vector in three stages: single operations on extended bits, readings of
 * number texts, and calculations from five texts. Hand-picked cases stand beside generated ones,
 * whose generators start from constant seeds, so that each run asks the same questions. The order
 * of draws is therefore part of the result: a draw added, dropped or moved changes what the same
 * generator gives afterwards.
 */
#include "tests/calc/answers/Questions.h"

#include <bit>
#include <random>
#include <sstream>

#include "tests/calc/answers/DecimalTexts.h"
#include "tests/calc/answers/ExtendedOperands.h"

namespace {

using extended_operands::OperandSource;

// How many of each; the differential test runs the same sets a hundred to two hundred times larger.
constexpr int kArithmetic = 3000;  // each of +, -, *
constexpr int kComparisons = 2000;
constexpr int kFields = 1000;
constexpr int kToDouble = 3000;
constexpr int kFromDouble = 1000;
constexpr int kFromInt = 1000;
// Inclusive, so zero to 1024 makes 1025 questions.
constexpr int64_t kSqrtAllIntegersUpTo = 1024;
constexpr int kSqrtIntegers = 1000;
constexpr int kSqrtOverTheFormat = 1500;
constexpr int kSqrtEndSteps = 64;  // eight operands each
constexpr int kRoundToInteger = 2000;
constexpr int kHalfwayPoints = 100;
constexpr int kRandomTexts = 600;
constexpr int kMutatedTexts = 300;
constexpr int kCalculations = 500;

// One-operand operations all get the same empty b, which matters because operator== compares b
// although the file does not store it for them.
Question Single(Operation operation, const ExtendedBits& a, const ExtendedBits& b = {})
{
    Question q;
    q.operation = operation;
    q.a = a;
    q.b = b;
    return q;
}

// The word is raw bits: ReplyTo copies them into a double for FromDouble and casts them to a
// signed integer for FromInt.
Question Word(Operation operation, uint64_t word)
{
    Question q;
    q.operation = operation;
    q.word = word;
    return q;
}

Question Reading(char separator, std::string text)
{
    Question q;
    q.operation = Operation::Reading;
    q.separator = separator;
    q.texts = {std::move(text)};
    return q;
}

// There must be five texts, in the order CalculateCylinderMass takes them: ReplyWithTheCalculation
// reads all five by index, and the file's layout resizes to five.
Question Calculation(char separator, std::vector<std::string> texts)
{
    Question q;
    q.operation = Operation::Calculation;
    q.separator = separator;
    q.texts = std::move(texts);
    return q;
}

// The fields of a nonnegative integer, exact in extended.
ExtendedBits IntegerBits(uint64_t i)
{
    // Zero has no leading one: countl_zero would give 64, and a shift by 64 is undefined.
    if (i == 0) return {};
    const int shift = std::countl_zero(i);
    // The leading one moves up to bit 63 and the exponent makes up for it. For 5 the shift is 61,
    // the significand 5 << 61 and the exponent 16385, which is 16383 + 2.
    return {false, static_cast<uint16_t>(16383 + 63 - shift), i << shift};
}

std::string WithSeparator(std::string s, char separator)
{
    // Every full stop changes, not just the first, so "1.5.5" becomes "1,5,5" and keeps its
    // doubled separator.
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

void DrawSingleOperations(std::vector<Question>& out)
{
    {
        // One source runs through all three operations, so they get different operands. The blocks
        // below each start their own, so a new count in one leaves the others' operands as they
        // were.
        OperandSource source;
        for (const Operation op : {Operation::Add, Operation::Subtract, Operation::Multiply}) {
            for (int n = 0; n < kArithmetic; ++n) {
                const ExtendedBits a = source.Any();
                out.push_back(Single(op, a, source.Partner(a)));
            }
        }
    }
    {
        OperandSource source;
        for (int n = 0; n < kComparisons; ++n) {
            const ExtendedBits a = source.Any();
            out.push_back(Single(Operation::Compare, a, source.ComparisonPartner(a)));
        }
    }
    {
        OperandSource source;
        for (int n = 0; n < kFields; ++n) out.push_back(Single(Operation::Fields, source.Any()));
    }
    {
        OperandSource source;
        for (int n = 0; n < kToDouble; ++n) out.push_back(Single(Operation::ToDouble, source.ToDoubleOperand()));
    }
    {
        OperandSource source;
        for (int n = 0; n < kFromDouble; ++n) out.push_back(Word(Operation::FromDouble, source.DoubleBits()));
        // These draws go on where the doubles stopped, so changing kFromDouble changes the
        // integers too. The first three are INT64_MIN, INT64_MAX and 0 whatever is drawn.
        for (int n = 0; n < kFromInt; ++n) {
            out.push_back(Word(Operation::FromInt, static_cast<uint64_t>(source.Integer(n))));
        }
    }
    {
        // The loop takes the root of every pass number.
        OperandSource source;
        for (int64_t i = 0; i <= kSqrtAllIntegersUpTo; ++i) {
            out.push_back(Single(Operation::Sqrt, IntegerBits(static_cast<uint64_t>(i))));
        }
        // Above the complete range only a sample is taken, from the integers below 2^31.
        for (int n = 0; n < kSqrtIntegers; ++n) {
            out.push_back(Single(Operation::Sqrt, IntegerBits(source.Below(uint64_t{1} << 31))));
        }
        // 2^31 - 1, the top of the sampled range, which a random draw would hardly hit.
        out.push_back(Single(Operation::Sqrt, IntegerBits(2147483647)));
    }
    {
        OperandSource source;
        for (int n = 0; n < kSqrtOverTheFormat; ++n) out.push_back(Single(Operation::Sqrt, source.SqrtOperand()));
    }
    {
        OperandSource source;
        for (const ExtendedBits& a : source.SqrtEndOperands(kSqrtEndSteps)) out.push_back(Single(Operation::Sqrt, a));
    }
    {
        OperandSource source;
        for (int n = 0; n < kRoundToInteger; ++n) {
            out.push_back(Single(Operation::RoundToInteger, source.RoundToIntegerOperand()));
        }
    }
}

// Fixed texts come first, then generated ones. The grammar cases are read with both separators,
// the limits and ties with the full stop alone, and the random and changed texts with the two in
// turn.
void DrawReadings(std::vector<Question>& out)
{
    // The grammar's cases, written with a full stop for the separator, read with either.
    const char* grammar[] = {
        "2.5", "  2.5  ", "-0.001", "+3", "5.", ".5", ".", "-.", "1e3", "2.5E-3", "2.5e+2", "1e", "1e+", "1e-",
        "1e0004999", "1e400", "1e-400", "1 000", "e5", "+", "-", "", "  ", "1 e5", "1e 5", "- 5", "1e5000",
        "1e-5000", "0x10", "$10", "-0e5", "0001.2500", "1E-4999", ".e5", "inf", "nan", "1.5.5", "1e5e5", "++1",
        "1e++5", "\t1", "1\t", "1e-0005000", "1.7976931348623157e308", "-1.8e308",
    };
    for (const char separator : {'.', ','}) {
        for (const char* text : grammar) out.push_back(Reading(separator, WithSeparator(text, separator)));
        // The other separator is not accepted.
        out.push_back(Reading(separator, separator == '.' ? "2,5" : "2.5"));
    }
    // The limits of extended and double.
    for (const char* text : {
             "1.18973149535723176502e4932", "1.18973149535723176508e4932",
             "1.1897314953572317650857593266280070162e4932", "1.1897314953572317650857593266280070163e4932",
             "3.36210314311209350626e-4932", "3.64519953188247460253e-4951", "1.82259976594123730126e-4951",
             "1.82259976594123730127e-4951", "5.46779929782371190379e-4951", "1e-4951", "1e-4952",
             "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",
             "4.9406564584124654e-324", "2.2250738585072014e-308", "123456789012345678901234567890", "0.1",
             "0.3", "3.14159265358979323846264338327950288", "9007199254740993", "18446744073709551615",
             "18446744073709551616", "18446744073709551617", "36893488147419103231",
         })
        out.push_back(Reading('.', text));
    // Up to 27 these powers are exact in extended: 10^27 is 5^27 * 2^27, and 5^27, about 7.45e18,
    // fits in 64 bits where 5^28 does not. The negative powers all need rounding.
    for (int p = -27; p <= 27; ++p) out.push_back(Reading('.', "1e" + std::to_string(p)));
    // Exact ties, just above them, and with trailing spaces.
    for (const auto& [m, k] : decimal_texts::HalfwayPoints(kHalfwayPoints)) {
        // With e-k after them the digits mean (2m + 1) / 2^k. The numerator is odd and 65 bits
        // long, one more than a significand holds, so the value lies exactly between two
        // neighbours.
        const std::string digits = decimal_texts::OddTimesPowerOfFive(m, k);
        out.push_back(Reading('.', digits + "e-" + std::to_string(k)));
        // The larger negative exponent makes up for the added digits, so the value grows only by
        // the final 1. A reading that ignored far digits would take it for the tie.
        out.push_back(Reading('.', digits + "0000000000000000000001e-" + std::to_string(k + 22)));
        out.push_back(Reading('.', digits + "e-" + std::to_string(k) + "    "));
    }
    // Any length and magnitude, every other one with the comma; then some of them with one character
    // changed, which mostly makes them invalid.
    const std::vector<std::string> texts = decimal_texts::RandomTexts(kRandomTexts);
    for (size_t i = 0; i < texts.size(); ++i) {
        const char separator = i % 2 == 0 ? '.' : ',';
        out.push_back(Reading(separator, WithSeparator(texts[i], separator)));
    }
    // The standard fixes this generator's sequence for a seed. The draws are reduced with %
    // because the library's distributions may differ from one implementation to another.
    std::mt19937_64 rng(1234);
    const std::string changes = " +-eE.,x\t0";
    for (int i = 0; i < kMutatedTexts; ++i) {
        // The cut keeps the change from landing deep in a text of hundreds of digits; a text
        // longer than 40 characters also loses some or all of its exponent.
        std::string text = texts[rng() % texts.size()].substr(0, 40);
        // One place more than there are characters: the last is the end, where only insertion is
        // possible.
        const size_t at = rng() % (text.size() + 1);
        const char c = changes[rng() % changes.size()];
        // The draw stands before the range check, so each round takes four draws whatever the
        // position is.
        if (rng() % 2 == 0 && at < text.size()) text[at] = c;
        else text.insert(at, 1, c);
        // The full stops are not converted here, so for odd i a text usually reaches the comma
        // reading with a full stop in it.
        out.push_back(Reading(i % 2 == 0 ? '.' : ',', text));
    }
}

// Texts for the calculation's inputs, drawn with integers only.
class InputTexts {
public:
    explicit InputTexts(uint64_t seed) : rng_(seed) {}

    // n must not be zero, since the remainder would be undefined.
    uint64_t Below(uint64_t n) { return rng_() % n; }

    std::string N()
    {
        // Of a hundred draws about 4 give 0 to -5, 87 give 1 to 2048 with small numbers favoured,
        // 8 give 4096 to 104095, and one gives 262144 to 322143.
        const uint64_t pick = Below(100);
        int64_t n;
        if (pick < 4) n = -static_cast<int64_t>(Below(6));
        else if (pick < 91) n = static_cast<int64_t>(Below(uint64_t{1} << Below(12))) + 1;
        else if (pick < 99) n = 4096 + static_cast<int64_t>(Below(100000));
        else n = (int64_t{1} << 18) + static_cast<int64_t>(Below(60000));  // the fast summation on the x87
        const uint64_t form = Below(20);
        // In hex a negative number would print as its two's complement pattern, so negative ones
        // fall through to decimal.
        if (form == 0 && n >= 0) {
            std::ostringstream s;
            s << (Below(2) == 0 ? "$" : "0x") << std::hex << n;
            return s.str();
        }
        if (form == 1) return " " + std::to_string(n);
        return std::to_string(n);
    }

    // A decimal text of about 10^exponent10 with `digits` significant digits.
    std::string Number(int64_t exponent10, unsigned digits, uint64_t negativePercent)
    {
        // Never zero, so that all the digits count as significant.
        std::string mantissa(1, static_cast<char>('1' + Below(9)));
        for (unsigned i = 1; i < digits; ++i) mantissa += static_cast<char>('0' + Below(10));
        const size_t point = Below(mantissa.size() + 1);
        std::string text = Below(100) < negativePercent ? "-" : "";
        text += mantissa.substr(0, point) + "." + mantissa.substr(point);
        // With point digits before the stop the mantissa is about 10^(point - 1), which is taken
        // off here. For exponent10 = 3 and 4711 split after two digits, the text is 47.11e2, that
        // is 4.711 * 10^3.
        const int64_t exponent = exponent10 - static_cast<int64_t>(point) + 1;
        // The draw happens only for a zero exponent, which is written as e0 half the time.
        if (exponent != 0 || Below(2) == 0) text += "e" + std::to_string(exponent);
        return text;
    }

    // H, the density, t or R: everyday sizes mostly, zeros, anywhere in the double range, near
    // overflow, and now and then a text that is not a number.
    std::string Quantity(int64_t& exponent10)
    {
        // Of twenty kinds, one each is 0 and -0, two span 10^-330 to 10^309, one lies from 10^280
        // to 10^308, one is invalid, and the other fourteen lie from 10^-4 to 10^4.
        const uint64_t kind = Below(20);
        // Set before the switch because the zeros and the invalid texts have no size of their own,
        // yet DrawCalculations may go on to use this value.
        exponent10 = 0;
        switch (kind) {
        case 0: return "0";
        case 1: return "-0";
        case 2:
        case 3:
            exponent10 = static_cast<int64_t>(Below(640)) - 330;
            return Number(exponent10, 1 + static_cast<unsigned>(Below(17)), 30);
        case 4:
            exponent10 = 280 + static_cast<int64_t>(Below(29));
            return Number(exponent10, 1 + static_cast<unsigned>(Below(17)), 30);
        case 5: {
            const char* invalid[] = {"", "abc", "1e5000", "1,5.5", " ", "1e400"};
            // The bound must equal the number of entries above.
            return invalid[Below(6)];
        }
        default:
            exponent10 = static_cast<int64_t>(Below(9)) - 4;
            return Number(exponent10, 1 + static_cast<unsigned>(Below(6)), 15);
        }
    }

private:
    std::mt19937_64 rng_;
};

void DrawCalculations(std::vector<Question>& out)
{
    // The order of the readings' errors, overflow at each step, and no pass at all.
    const std::vector<std::vector<std::string>> chosen = {
        {"", "", "", "", ""},           {"3", "", "7800", "0.01", "1"},      {"0", "2", "x", "0.01", "1"},
        {"abc", "1e400", "", "", ""},   {"3", "1e400", "x", "0.01", "1"},    {"3", "2", "7800", "0.01", "1e5000"},
        {"1", "1e308", "1", "1", "1"},  {"1", "1e300", "1e10", "1", "1"},    {"3", "1e-400", "7800", "0.01", "1"},
        {"7 ", "2", "7800", "0.01", "1"}, {"2147483648", "1", "1", "1", "1"}, {"-$80000000", "1", "1", "1", "1"},
        {"300000", "1e290", "1e30", "1", "1"},
    };
    for (const auto& texts : chosen) {
        out.push_back(Calculation('.', texts));
        // The first text is an integer and goes in unchanged; the other four get the comma.
        out.push_back(Calculation(',', {texts[0], WithSeparator(texts[1], ','), WithSeparator(texts[2], ','),
                                        WithSeparator(texts[3], ','), WithSeparator(texts[4], ',')}));
    }

    // Where the literal steps' own roundings fill the filter's band (R sqrt(i) / t from 10^6 to
    // 10^14), so that the fast sum takes almost every pass by its exact steps, with each sign;
    // and the t^2 term dominant.
    const char* noisy[][3] = {
        {"1", "1", "1e6"},       {"1", "1", "1e7"},        {"1e-3", "1e-6", "1e3"}, {"2", "3e-5", "7e3"},
        {"1", "1e-4", "1e6"},    {"1", "1e-7", "1e5"},     {"-1", "1", "1e9"},      {"1", "-1", "1e10"},
        {"1", "1", "-1e12"},     {"-1", "-1e-6", "1e8"},   {"1", "1e-10", "-1e4"},  {"7", "-3e-9", "-1e5"},
        {"1", "1", "1e-6"},      {"1", "5", "1e-8"},       {"-2", "1e3", "1e-5"},   {"1", "-1e2", "3e-9"},
    };
    for (size_t k = 0; k < std::size(noisy); ++k) {
        // A row supplies the second, fourth and fifth texts while the third stays 1. Even rows run
        // with 70000 and odd ones with 150000.
        const std::vector<std::string> texts{k % 2 == 0 ? "70000" : "150000", noisy[k][0], "1", noisy[k][1],
                                             noisy[k][2]};
        out.push_back(Calculation('.', texts));
    }

    InputTexts input(20261222);
    for (int i = 0; i < kCalculations; ++i) {
        std::vector<std::string> texts{input.N()};
        int64_t exponents[4];
        for (int64_t& e : exponents) texts.push_back(input.Quantity(e));
        // Thin walls on large radii: outer and inner agree in most of their bits.
        // (One draw per statement: the order of a call's arguments is not fixed.)
        if (input.Below(5) == 0) {
            // exponents[2] belongs to texts[3], so the new texts[4] is 3 to 20 powers of ten above
            // it: with -2 there and a draw of 5, it is about 10^6.
            const int64_t exponent10 = exponents[2] + 3 + static_cast<int64_t>(input.Below(18));
            const unsigned digits = 1 + static_cast<unsigned>(input.Below(17));
            texts[4] = input.Number(exponent10, digits, 30);
        }
        const char separator = input.Below(2) == 0 ? '.' : ',';
        for (size_t k = 1; k < texts.size(); ++k) texts[k] = WithSeparator(texts[k], separator);
        out.push_back(Calculation(separator, texts));
    }
}

}  // namespace

const char* OperationName(Operation operation)
{
    // Without a default, compilers that check switches over enumerations can report an operation
    // that has no name here.
    switch (operation) {
    case Operation::Add: return "+";
    case Operation::Subtract: return "-";
    case Operation::Multiply: return "*";
    case Operation::Compare: return "comparison";
    case Operation::Fields: return "fields and sign change";
    case Operation::ToDouble: return "to double";
    case Operation::FromDouble: return "from double";
    case Operation::FromInt: return "from integer";
    case Operation::Sqrt: return "square root";
    case Operation::RoundToInteger: return "round to integer";
    case Operation::Reading: return "reading";
    case Operation::Calculation: return "calculation";
    }
    return "?";
}

// Compares encodings and not values: the two zeros differ, and a NaN equals another with the same
// bits.
bool SameBits(const ExtendedBits& x, const ExtendedBits& y)
{
    return x.negative == y.negative && x.exponent == y.exponent && x.significand == y.significand;
}

bool operator==(const Question& x, const Question& y)
{
    return x.operation == y.operation && SameBits(x.a, y.a) && SameBits(x.b, y.b) && x.word == y.word &&
           x.separator == y.separator && x.texts == y.texts;
}

bool operator==(const Reply& x, const Reply& y)
{
    // Fields the operation does not use count as well, so two replies match only if those agree
    // too.
    return SameBits(x.value, y.value) && SameBits(x.second, y.second) && x.word == y.word && x.flags == y.flags &&
           x.text == y.text;
}

namespace {

std::string Show(const ExtendedBits& b)
{
    std::ostringstream s;
    // Hexadecimal without leading zeros, exponent first: 1.0 shows as +3fff:8000000000000000.
    s << (b.negative ? '-' : '+') << std::hex << b.exponent << ':' << b.significand;
    return s.str();
}

}  // namespace

std::string Describe(const Question& q)
{
    std::ostringstream s;
    s << OperationName(q.operation);
    switch (q.operation) {
    case Operation::FromDouble:
    case Operation::FromInt: s << ' ' << std::hex << q.word; break;
    case Operation::Reading:
    case Operation::Calculation:
        s << " with '" << q.separator << "':";
        // Random texts can run to hundreds of digits, so only the first 60 characters are shown.
        for (const std::string& t : q.texts) s << " \"" << (t.size() > 60 ? t.substr(0, 60) + "..." : t) << '"';
        break;
    default:
        s << ' ' << Show(q.a);
        // Counts on the operations with two operands standing first in the enumeration, up to
        // Compare.
        if (q.operation <= Operation::Compare) s << ", " << Show(q.b);
        break;
    }
    return s.str();
}

std::string Describe(const Reply& r)
{
    std::ostringstream s;
    // The flags would print as a character without the conversion to int. The hex setting from the
    // word still holds, so they come out in hexadecimal.
    s << Show(r.value) << ' ' << Show(r.second) << " word " << std::hex << r.word << " flags " << int{r.flags};
    if (!r.text.empty()) s << " \"" << r.text << '"';
    return s.str();
}

std::vector<Question> DrawQuestions()
{
    std::vector<Question> questions;
    // The stages leave the questions grouped by operation, so answers kept in this order make just
    // twelve runs in EncodeAnswers.
    DrawSingleOperations(questions);
    DrawReadings(questions);
    DrawCalculations(questions);
    return questions;
}
