// The portable 128-bit integers (what 32-bit targets use) against the compiler's own, where it has
// them: the same expressions on both, results compared bit for bit. And the normalisation of a
// value in two words against the built-in shift.
#include <gtest/gtest.h>

#include "calc/extended/Int128.h"

#if defined(__SIZEOF_INT128__)

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BuiltInU = unsigned __int128;
using BuiltInS = __int128;

struct Words {
    uint64_t high, low;
};

BuiltInU Join(Words w) { return (static_cast<BuiltInU>(w.high) << 64) | w.low; }
template <bool Signed>
BuiltInU Join(PortableInteger128<Signed> v) { return Join({v.High(), v.Low()}); }
BuiltInU Join(BuiltInU v) { return v; }
BuiltInU Join(BuiltInS v) { return static_cast<BuiltInU>(v); }

std::string Show(Words w)
{
    std::ostringstream s;
    s << std::hex << w.high << ':' << w.low;
    return s.str();
}

// Words where carries, borrows, sign bits and shifts go wrong: small values, all ones, powers of two
// and their neighbours, the sign boundary, and random bits.
uint64_t Word(std::mt19937_64& rng)
{
    const uint64_t bits = rng();
    switch (rng() % 8) {
    case 0: return rng() % 4;
    case 1: return ~uint64_t{0} - rng() % 3;
    case 2: return (uint64_t{1} << (rng() % 64)) + rng() % 3 - 1;
    case 3: return (uint64_t{1} << 63) + rng() % 3 - 1;
    case 4: return bits >> (rng() % 64);
    default: return bits;
    }
}

std::vector<std::pair<Words, Words>> OperandPairs()
{
    std::mt19937_64 rng(128);
    std::vector<std::pair<Words, Words>> pairs;
    for (int n = 0; n < 100000; ++n) {
        Words a{Word(rng), Word(rng)}, b{Word(rng), Word(rng)};
        // Operands that fit one word, signed or not, as the software type's products take them.
        if (n % 4 == 0) a.high = (a.low >> 63) != 0 && n % 8 == 0 ? ~uint64_t{0} : 0;
        if (n % 5 == 0) b.high = (b.low >> 63) != 0 && n % 10 == 0 ? ~uint64_t{0} : 0;
        pairs.push_back({a, b});
    }
    return pairs;
}

// How the signed portable type is checked: against the signed built-in type, or, for arithmetic
// that may wrap (undefined for the built-in signed type), against the unsigned built-in one, whose
// bits two's complement wrapping gives.
enum class SignedReference { None, Signed, Unsigned };

// f on both forms of each signedness.
template <SignedReference Reference = SignedReference::Signed, class F>
void ExpectSame(const char* name, F f)
{
    SCOPED_TRACE(name);
    int failures = 0;
    for (const auto& [a, b] : OperandPairs()) {
        const BuiltInU ua = Join(a), ub = Join(b);
        const PortableUInt128 pa = PortableUInt128::FromWords(a.high, a.low);
        const PortableUInt128 pb = PortableUInt128::FromWords(b.high, b.low);
        bool same = Join(f(pa, pb)) == Join(f(ua, ub));
        if constexpr (Reference == SignedReference::Signed) {
            same = same && Join(f(PortableInt128(pa), PortableInt128(pb))) ==
                               Join(f(static_cast<BuiltInS>(ua), static_cast<BuiltInS>(ub)));
        } else if constexpr (Reference == SignedReference::Unsigned) {
            same = same && Join(f(PortableInt128(pa), PortableInt128(pb))) == Join(f(ua, ub));
        }
        EXPECT_TRUE(same) << Show(a) << " and " << Show(b);
        if (!same && ++failures == 10) return;
    }
}

TEST(PortableInt128, ArithmeticMatchesTheBuiltInType)
{
    constexpr SignedReference kWraps = SignedReference::Unsigned;
    ExpectSame<kWraps>("+", [](auto x, auto y) { return x + y; });
    ExpectSame<kWraps>("-", [](auto x, auto y) { return x - y; });
    ExpectSame<kWraps>("*", [](auto x, auto y) { return x * y; });
    ExpectSame<kWraps>("negation", [](auto x, auto) { return -x; });
    ExpectSame("&, |, ^, ~", [](auto x, auto y) { return ((x & y) | ~y) ^ (x | y); });
    ExpectSame<kWraps>("compound", [](auto x, auto y) {
        auto z = x;
        z += y;
        z *= x;
        z -= y;
        z |= x;
        z &= y | 1;
        ++z;
        --z;
        return z;
    });
    constexpr SignedReference kUnsignedOnly = SignedReference::None;
    ExpectSame<kUnsignedOnly>("/", [](auto x, auto y) { return y == 0 ? x : x / y; });
    ExpectSame<kUnsignedOnly>("%", [](auto x, auto y) { return y == 0 ? x : x % y; });
    // Divisors of one word, as the tables are built with.
    ExpectSame<kUnsignedOnly>("/ by a word", [](auto x, auto y) { return x / (static_cast<uint64_t>(y) | 1); });
}

TEST(PortableInt128, ShiftsMatchTheBuiltInType)
{
    // Every count, for both directions; the signed right shift is arithmetic.
    ExpectSame("<<", [](auto x, auto y) { return x << static_cast<int>(static_cast<uint64_t>(y) % 128); });
    ExpectSame(">>", [](auto x, auto y) { return x >> static_cast<int>(static_cast<uint64_t>(y) % 128); });
    ExpectSame("<<=, >>=", [](auto x, auto y) {
        x <<= static_cast<int>(static_cast<uint64_t>(y) % 128);
        x >>= static_cast<int>(static_cast<uint64_t>(y >> 64) % 128);
        return x;
    });
}

TEST(PortableInt128, ComparisonsAndConversionsMatchTheBuiltInType)
{
    ExpectSame("<, <=, ==", [](auto x, auto y) {
        return static_cast<decltype(x)>((x < y) * 1 + (x <= y) * 2 + (x == y) * 4 + (x > y) * 8 + (x != y) * 16);
    });
    ExpectSame("narrowing", [](auto x, auto) {
        return static_cast<decltype(x)>(static_cast<uint64_t>(static_cast<int64_t>(x)) ^
                                        (uint64_t{static_cast<uint32_t>(x)} << 7) ^
                                        static_cast<uint64_t>(int64_t{static_cast<int8_t>(x)}));
    });
    // From narrower integers: signed ones extend their sign, unsigned ones zeros.
    ExpectSame("widening", [](auto x, auto) {
        using T = decltype(x);
        return T(static_cast<int64_t>(x)) + T(static_cast<uint64_t>(x)) * 3 + T(static_cast<int32_t>(x)) * 5 +
               T(static_cast<uint32_t>(x)) * 7;
    });
    // The same bits across signedness.
    const PortableInt128 minusOne = -1;
    EXPECT_EQ(Join(PortableUInt128(minusOne)), ~BuiltInU{0});
    EXPECT_LT(minusOne, PortableInt128(0));
    EXPECT_GT(PortableUInt128(minusOne), PortableUInt128(0));
}

TEST(PortableInt128, ProductOfTwoWords)
{
    int failures = 0;
    for (const auto& [a, b] : OperandPairs()) {
        const bool same = Join(PortableUInt128::Product(a.low, b.high)) == static_cast<BuiltInU>(a.low) * b.high;
        EXPECT_TRUE(same) << std::hex << a.low << " * " << b.high;
        if (!same && ++failures == 10) return;
    }
}

// The leading one at every place, below it all zeros, all ones or the test words' bits, which
// must move along with it across the word boundary.
TEST(NormaliseWords, SetsTheTopBitLosingNothing)
{
    std::mt19937_64 rng(127);
    for (int top = 0; top < 128; ++top) {
        const BuiltInU mask = (BuiltInU{1} << top) - 1;
        for (int n = 0; n < 40; ++n) {
            const BuiltInU below = n == 0 ? 0 : n == 1 ? mask : Join(Words{Word(rng), Word(rng)}) & mask;
            const BuiltInU v = (BuiltInU{1} << top) | below;
            uint64_t high = static_cast<uint64_t>(v >> 64), low = static_cast<uint64_t>(v);
            const int shift = NormaliseWords(high, low);
            EXPECT_EQ(shift, 127 - top);
            EXPECT_TRUE(Join(Words{high, low}) == v << shift)
                << Show({static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v)}) << " gave " << Show({high, low});
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace

#endif
