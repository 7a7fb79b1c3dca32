// The software extended type against the x87 unit: the same operands through both, the bit
// patterns of the results compared. Operands are drawn over the whole format with a fixed seed, so
// a difference shows again on the next run.

#include <fpu_control.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "calc/extended/NativeExtended.h"
#include "calc/extended/SoftExtended.h"

namespace {

constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint16_t kDoubleTopExponent = 16383 + 1023;  // of the largest doubles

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

// Operands over the whole format, weighted towards the places where rounding goes wrong.
class OperandSource {
public:
    explicit OperandSource(uint64_t seed) : random_(seed) {}

    uint64_t Bits64() { return random_(); }
    uint64_t Below(uint64_t n) { return random_() % n; }

    // A significand whose low bits are cut off, so that sums and products come out exact or
    // exactly halfway more often than random bits would.
    uint64_t Significand()
    {
        uint64_t sig = random_() | kIntegerBit;
        switch (Below(6)) {
        case 0: return sig & ~((uint64_t{1} << Below(64)) - 1);  // few significant bits
        case 1: return ~uint64_t{0} << Below(12);                // runs of ones: carries
        case 2: return kIntegerBit | (uint64_t{1} << Below(63)); // a power of two and a bit
        default: return sig;
        }
    }

    ExtendedBits Normal(uint16_t low, uint16_t high)
    {
        return {Below(2) == 0, static_cast<uint16_t>(low + Below(uint64_t{high} - low + 1)), Significand()};
    }

    ExtendedBits Subnormal()
    {
        return {Below(2) == 0, 0, (Significand() >> 1) >> Below(64)};
    }

    // Not numbers, infinities, and the encodings the unit refuses or treats specially.
    ExtendedBits Special()
    {
        const bool negative = Below(2) == 0;
        switch (Below(7)) {
        case 0: return {negative, 0x7FFF, kIntegerBit};                                   // infinity
        case 1: return {negative, 0x7FFF, kIntegerBit | (uint64_t{1} << 62) | (Bits64() >> 2)};  // quiet NaN
        case 2: return {negative, 0x7FFF, kIntegerBit | ((Bits64() >> 2) | 1)};            // signalling NaN
        case 3: return {negative, 0, kIntegerBit | Bits64()};                              // pseudo-subnormal
        case 4: return {negative, static_cast<uint16_t>(1 + Below(0x7FFE)), Bits64() >> 1};  // unnormal
        case 5: return {negative, 0x7FFF, Bits64() >> 1};                                  // pseudo-NaN/infinity
        default: return {negative, 0, 0};                                                  // zero
        }
    }

    // Any operand: mostly normal numbers anywhere, many near the double range, some subnormal,
    // a few special.
    ExtendedBits Any()
    {
        const uint64_t pick = Below(100);
        if (pick < 40) return Normal(1, 0x7FFE);
        if (pick < 70) return Normal(16383 - 1100, kDoubleTopExponent + 1);
        if (pick < 80) return Normal(1, 80);  // results fall into the subnormals
        if (pick < 90) return Subnormal();
        if (pick < 96) return Normal(0x7FFE - 70, 0x7FFE);  // results overflow
        return Special();
    }

    // A second operand near the first in size, so that sums cancel, round at every distance and
    // carry; or anything at all.
    ExtendedBits Partner(const ExtendedBits& a)
    {
        switch (Below(6)) {
        case 0: return Any();
        case 4:
        case 5: {
            // A product at the bottom of the subnormals, at the top of the format or anywhere;
            // half the time with a significand that puts the product next to a power of two,
            // where rounding carries or hangs on the sticky bits alone.
            const uint64_t where = Below(3);
            const int64_t target = where == 0   ? static_cast<int64_t>(Below(70)) - 67
                                   : where == 1 ? 0x7FFE + static_cast<int64_t>(Below(3)) - 1
                                                : static_cast<int64_t>(Below(0x7FFE)) + 1;
            const int64_t exp = target + 16383 - int64_t{a.exponent};
            if (exp < 1 || exp > 0x7FFE || (a.significand & kIntegerBit) == 0) return Any();
            uint64_t sig = Significand();
            if (Below(2) == 0) {
                const unsigned __int128 q = (static_cast<unsigned __int128>(1) << 127) / a.significand;
                sig = (q >> 64) != 0 ? ~uint64_t{0} : static_cast<uint64_t>(q);
                sig = sig + Below(3) - 1;
                if ((sig & kIntegerBit) == 0) sig = kIntegerBit;
            }
            return {Below(2) == 0, static_cast<uint16_t>(exp), sig};
        }
        case 1: {
            ExtendedBits b = a;
            b.negative = Below(2) == 0;
            b.significand ^= Bits64() >> Below(64);
            b.significand |= a.exponent != 0 ? kIntegerBit : 0;
            return b;
        }
        default: {
            const int64_t exp = int64_t{a.exponent} + static_cast<int64_t>(Below(141)) - 70;
            if (exp < 1 || exp > 0x7FFE) return Any();
            return {Below(2) == 0, static_cast<uint16_t>(exp), Significand()};
        }
        }
    }

private:
    std::mt19937_64 random_;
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
    OperandSource source_{20261222};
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
        // Equal values in other encodings and of the other sign of zero must compare alike.
        const ExtendedBits b = source_.Below(8) == 0 ? a : source_.Partner(a);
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
        ExtendedBits a = source_.Any();
        switch (source_.Below(4)) {
        case 0:
            // Halfway and next to halfway between two doubles, normal or subnormal.
            a = source_.Normal(16383 - 1077, kDoubleTopExponent);
            a.significand = (a.significand & ~((uint64_t{1} << 11) - 1)) | (uint64_t{1} << 10);
            if (source_.Below(2) == 0) a.significand += source_.Below(3) - 1;
            if (a.exponent < 16383 - 1022) {
                const unsigned drop = 11 + (16383 - 1022 - a.exponent);
                if (drop < 64) a.significand = (a.significand & ~((uint64_t{1} << drop) - 1)) | (uint64_t{1} << (drop - 1));
                else if (drop == 64) a.significand = kIntegerBit;  // half the smallest subnormal
            }
            break;
        case 1:
            // At the edge of overflow: 2^1024 - 2^970 and its neighbours.
            a = {source_.Below(2) == 0, kDoubleTopExponent, 0xFFFFFFFFFFFFFC00ull + source_.Below(5) - 2};
            if (source_.Below(2) == 0) a.significand = ~uint64_t{0} << source_.Below(12);
            break;
        default:
            break;
        }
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
        uint64_t bits = source_.Bits64();
        if (source_.Below(4) == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormal
        if (source_.Below(8) == 0) bits |= 0x7FF0000000000000ull;  // infinity or NaN
        if (source_.Below(16) == 0) bits &= 0xFFF0000000000000ull; // zero or infinity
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
        int64_t v = static_cast<int64_t>(source_.Bits64() >> source_.Below(64));
        if (source_.Below(2) == 0) v = -v;
        if (n < 3) v = n == 0 ? INT64_MIN : n == 1 ? INT64_MAX : 0;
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
        ExtendedBits a = source_.Any();
        if (source_.Below(4) != 0) a.negative = false;
        if (source_.Below(4) == 0) {
            // Squares of 32-bit numbers and their neighbours: roots just off a representable value.
            const uint64_t root = (source_.Bits64() >> 32) | (uint64_t{1} << 31);
            a.significand = root * root + source_.Below(3) - 1;
            a.significand <<= std::countl_zero(a.significand);
        }
        CheckSqrt(differences, a);
    }
}

// Significands at both ends of the range, with odd and even exponents: the estimate of the root
// runs over the top or under the bottom there, and the exact fallback has to take over.
TEST_F(SoftExtendedDifferential, SqrtAtTheEndsOfTheSignificand)
{
    Differences differences("sqrt at the ends");
    for (uint64_t k = 0; k < 4096; ++k) {
        const uint64_t spread = k < 2048 ? k : (k - 2048) << 20 | source_.Below(uint64_t{1} << 20);
        for (const uint64_t sig : {~uint64_t{0} - spread, kIntegerBit + spread}) {
            for (const uint16_t exponent : {uint16_t{16383}, uint16_t{16384}, uint16_t{1}, uint16_t{0x7FFE}}) {
                CheckSqrt(differences, {false, exponent, sig});
            }
        }
    }
}

// The integer store at rounding to nearest, which the fast sum's block kernel takes of every
// term: values around every integer size up to the edge of the 64-bit range and past it, exact
// halves (ties to even), and the special values, which give the integer indefinite.
TEST_F(SoftExtendedDifferential, RoundToInteger)
{
    Differences differences("round to integer");
    for (int n = 0; n < 400000; ++n) {
        ExtendedBits a;
        switch (source_.Below(4)) {
        case 0: {
            // An exact half or a neighbour of one, below 2^63.
            a = source_.Normal(16383 - 1, 16383 + 62);
            const unsigned fraction = 62 - (a.exponent - 16383);  // bits below the half's place
            a.significand = (a.significand & ~((uint64_t{2} << fraction) - 1)) | (uint64_t{1} << fraction);
            a.significand += source_.Below(3) - 1;
            a.significand |= kIntegerBit;
            break;
        }
        case 1:
            // Next to 2^63 on either side, and to -2^63.
            a = {source_.Below(2) == 0, static_cast<uint16_t>(16383 + 62 + source_.Below(2)),
                 source_.Below(2) == 0 ? ~uint64_t{0} - source_.Below(4) : kIntegerBit + source_.Below(4)};
            break;
        case 2:
            a = source_.Normal(16383 - 70, 16383 + 70);
            break;
        default:
            a = source_.Any();
            break;
        }
        const int64_t native = RoundToInteger(NativeExtended::FromBits(a));
        const int64_t soft = RoundToInteger(SoftExtended::FromBits(a));
        differences.Check(native == soft, [&] {
            return Show(a) + ": x87 " + std::to_string(native) + ", soft " + std::to_string(soft);
        });
    }
}

}  // namespace
