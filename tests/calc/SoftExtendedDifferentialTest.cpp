// The software extended type against the x87 unit: the same operands through both, the bit
// patterns of the results compared. Operands are drawn over the whole format with a fixed seed, so
// a difference shows again on the next run.

#include <fpu_control.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "calc/extended/NativeExtended.h"
#include "calc/extended/SoftExtended.h"
#include "tests/calc/answers/ExtendedOperands.h"

namespace {

using extended_operands::OperandSource;

std::string Show(const ExtendedBits& b)
{
    std::ostringstream s;
    s << (b.negative ? '-' : '+') << std::hex << b.exponent << ':' << b.significand;
    return s.str();
}

bool Same(const ExtendedBits& x, const ExtendedBits& y)
{
    return x.negative == y.negative && x.exponent == y.exponent && x.significand == y.significand;
}

uint64_t DoubleBits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Collects the first differences of one operation and counts them all.
class Differences {
public:
    explicit Differences(std::string operation) : operation_(std::move(operation)) {}
    ~Differences()
    {
        EXPECT_EQ(count_, 0u) << operation_ << ": " << count_ << " of " << checked_ << " differ" << shown_;
    }
    void Check(bool same, const std::function<std::string()>& describe)
    {
        ++checked_;
        if (same) return;
        if (++count_ <= 10) shown_ += "\n  " + describe();
    }

private:
    std::string operation_;
    uint64_t checked_ = 0;
    uint64_t count_ = 0;
    std::string shown_;
};

class SoftExtendedDifferential : public ::testing::Test {
protected:
    // The unit in the state the calculation runs it in: 64-bit precision, nearest, all masked.
    void SetUp() override
    {
        fpu_control_t cw = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                           _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
        _FPU_SETCW(cw);
    }
    OperandSource source_;
};

using NativeBinary = NativeExtended (*)(NativeExtended, NativeExtended);
using SoftBinary = SoftExtended (*)(SoftExtended, SoftExtended);

struct BinaryOperation {
    const char* name;
    NativeBinary native;
    SoftBinary soft;
};

const BinaryOperation kBinaryOperations[] = {
    {"+", [](NativeExtended a, NativeExtended b) { return a + b; }, [](SoftExtended a, SoftExtended b) { return a + b; }},
    {"-", [](NativeExtended a, NativeExtended b) { return a - b; }, [](SoftExtended a, SoftExtended b) { return a - b; }},
    {"*", [](NativeExtended a, NativeExtended b) { return a * b; }, [](SoftExtended a, SoftExtended b) { return a * b; }},
};

TEST_F(SoftExtendedDifferential, AdditionSubtractionMultiplication)
{
    for (const BinaryOperation& op : kBinaryOperations) {
        Differences differences(op.name);
        for (int n = 0; n < 600000; ++n) {
            const ExtendedBits a = source_.Any();
            const ExtendedBits b = source_.Partner(a);
            const ExtendedBits native = op.native(NativeExtended::FromBits(a), NativeExtended::FromBits(b)).Bits();
            const ExtendedBits soft = op.soft(SoftExtended::FromBits(a), SoftExtended::FromBits(b)).Bits();
            differences.Check(Same(native, soft), [&] {
                return Show(a) + " " + op.name + " " + Show(b) + ": x87 " + Show(native) + ", soft " + Show(soft);
            });
        }
    }
}

TEST_F(SoftExtendedDifferential, Comparisons)
{
    Differences differences("comparison");
    for (int n = 0; n < 400000; ++n) {
        const ExtendedBits a = source_.Any();
        const ExtendedBits b = source_.ComparisonPartner(a);
        const NativeExtended na = NativeExtended::FromBits(a), nb = NativeExtended::FromBits(b);
        const SoftExtended sa = SoftExtended::FromBits(a), sb = SoftExtended::FromBits(b);
        const bool same = (na == nb) == (sa == sb) && (na < nb) == (sa < sb) && (nb < na) == (sb < sa) &&
                          na.IsZero() == sa.IsZero() && na.IsNegative() == sa.IsNegative();
        differences.Check(same, [&] { return Show(a) + " against " + Show(b); });
    }
}

// The fields as stored come back unchanged, and a sign change touches the sign only.
TEST_F(SoftExtendedDifferential, FieldsAndSignChange)
{
    Differences differences("fields and sign change");
    for (int n = 0; n < 100000; ++n) {
        const ExtendedBits a = source_.Any();
        const bool same = Same(NativeExtended::FromBits(a).Bits(), SoftExtended::FromBits(a).Bits()) &&
                          Same((-NativeExtended::FromBits(a)).Bits(), (-SoftExtended::FromBits(a)).Bits());
        differences.Check(same, [&] { return Show(a); });
    }
}

// Rounding to double, the overflow test included.
TEST_F(SoftExtendedDifferential, ToDouble)
{
    Differences differences("to double");
    for (int n = 0; n < 600000; ++n) {
        const ExtendedBits a = source_.ToDoubleOperand();
        double native = 1.5, soft = 1.5;
        const bool nativeFits = NativeExtended::FromBits(a).ToDouble(native);
        const bool softFits = SoftExtended::FromBits(a).ToDouble(soft);
        differences.Check(nativeFits == softFits && DoubleBits(native) == DoubleBits(soft), [&] {
            std::ostringstream s;
            s << Show(a) << ": x87 " << nativeFits << ' ' << std::hex << DoubleBits(native) << ", soft " << softFits << ' '
              << DoubleBits(soft);
            return s.str();
        });
    }
}

TEST_F(SoftExtendedDifferential, FromDoubleAndFromInt)
{
    Differences doubles("from double");
    for (int n = 0; n < 200000; ++n) {
        const uint64_t bits = source_.DoubleBits();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const ExtendedBits native = NativeExtended::FromDouble(d).Bits();
        const ExtendedBits soft = SoftExtended::FromDouble(d).Bits();
        doubles.Check(Same(native, soft), [&] {
            std::ostringstream s;
            s << std::hex << bits;
            return s.str();
        });
    }

    Differences integers("from int");
    for (int n = 0; n < 200000; ++n) {
        const int64_t v = source_.Integer(n);
        const ExtendedBits native = NativeExtended::FromInt(v).Bits();
        const ExtendedBits soft = SoftExtended::FromInt(v).Bits();
        integers.Check(Same(native, soft), [&] { return std::to_string(v); });
    }
}

void CheckSqrt(Differences& differences, const ExtendedBits& a)
{
    const ExtendedBits native = Sqrt(NativeExtended::FromBits(a)).Bits();
    const ExtendedBits soft = Sqrt(SoftExtended::FromBits(a)).Bits();
    differences.Check(Same(native, soft), [&] { return "sqrt " + Show(a) + ": x87 " + Show(native) + ", soft " + Show(soft); });
}

// The loop takes the root of every pass number: all of them up to 2^20, samples up to 2^31.
TEST_F(SoftExtendedDifferential, SqrtOfIntegers)
{
    Differences differences("sqrt of integers");
    for (int64_t i = 0; i <= (int64_t{1} << 20); ++i) CheckSqrt(differences, NativeExtended::FromInt(i).Bits());
    for (int n = 0; n < 500000; ++n) {
        const int64_t i = static_cast<int64_t>(source_.Below(uint64_t{1} << 31));
        CheckSqrt(differences, NativeExtended::FromInt(i).Bits());
    }
    CheckSqrt(differences, NativeExtended::FromInt(2147483647).Bits());
}

TEST_F(SoftExtendedDifferential, SqrtOverTheFormat)
{
    Differences differences("sqrt");
    for (int n = 0; n < 400000; ++n) {
        CheckSqrt(differences, source_.SqrtOperand());
    }
}

// Significands at both ends of the range, with odd and even exponents: the estimate of the root
// runs over the top or under the bottom there, and the exact fallback has to take over.
TEST_F(SoftExtendedDifferential, SqrtAtTheEndsOfTheSignificand)
{
    Differences differences("sqrt at the ends");
    for (const ExtendedBits& a : source_.SqrtEndOperands(4096)) CheckSqrt(differences, a);
}

// The integer store at rounding to nearest, which the fast sum's block kernel takes of every
// term: values around every integer size up to the edge of the 64-bit range and past it, exact
// halves (ties to even), and the special values, which give the integer indefinite.
TEST_F(SoftExtendedDifferential, RoundToInteger)
{
    Differences differences("round to integer");
    for (int n = 0; n < 400000; ++n) {
        const ExtendedBits a = source_.RoundToIntegerOperand();
        const int64_t native = RoundToInteger(NativeExtended::FromBits(a));
        const int64_t soft = RoundToInteger(SoftExtended::FromBits(a));
        differences.Check(native == soft, [&] {
            return Show(a) + ": x87 " + std::to_string(native) + ", soft " + std::to_string(soft);
        });
    }
}

}  // namespace
