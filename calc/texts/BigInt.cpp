/*
 * Holds a number as base 2^32 limbs and changes it in place, carrying or borrowing from the lowest
 * limb up and dividing from the highest down. Decimal text goes in and out in groups of nine
 * digits through the single-limb operations. Steps that can leave high zero limbs end in Trim,
 * because the zero test, bit length and comparison rely on a nonzero top limb.
 */
#include "calc/texts/BigInt.h"

#include <algorithm>

BigInt::BigInt(uint64_t v)
{
    while (v != 0) {
        limbs_.push_back(static_cast<uint32_t>(v));
        v >>= 32;
    }
}

BigInt BigInt::FromDecimal(std::string_view digits)
{
    BigInt n;
    size_t i = 0;
    // Nine digits at a time: 10^9 fits a limb.
    const size_t head = digits.size() % 9;
    while (i < digits.size()) {
        // The short group comes first, so the later ones are full: 11 digits split into 2 and 9.
        const size_t len = (i == 0 && head != 0) ? head : 9;
        uint32_t chunk = 0, scale = 1;
        for (size_t j = 0; j < len; ++j) {
            chunk = chunk * 10 + static_cast<uint32_t>(digits[i + j] - '0');
            scale *= 10;
        }
        n.MulSmall(scale);
        n.AddSmall(chunk);
        i += len;
    }
    return n;
}

std::string BigInt::ToDecimal() const
{
    if (IsZero()) return "0";
    BigInt n = *this;
    std::vector<uint32_t> chunks;  // base 10^9, least significant first
    while (!n.IsZero()) chunks.push_back(n.DivSmall(1000000000u));
    std::string out = std::to_string(chunks.back());
    for (size_t k = chunks.size() - 1; k-- > 0;) {
        const std::string part = std::to_string(chunks[k]);
        // Lower chunks need their leading zeros back: 1000000005 gives chunks 5 and 1, written as
        // "1" then "000000005".
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

size_t BigInt::BitLength() const
{
    if (limbs_.empty()) return 0;
    // __builtin_clz is undefined for 0, so this needs the trimmed top limb.
    return 32 * (limbs_.size() - 1) + (32 - static_cast<size_t>(__builtin_clz(limbs_.back())));
}

void BigInt::MulSmall(uint32_t factor)
{
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
        const uint64_t p = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(p);
        carry = p >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    // A factor of 0 leaves all limbs zero, which must become the empty form.
    Trim();
}

void BigInt::AddSmall(uint32_t addend)
{
    uint64_t carry = addend;
    for (size_t k = 0; carry != 0; ++k) {
        if (k == limbs_.size()) limbs_.push_back(0);
        const uint64_t s = uint64_t{limbs_[k]} + carry;
        limbs_[k] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
}

void BigInt::MulPow5(unsigned exponent)
{
    constexpr uint32_t kPow5_13 = 1220703125u;  // the largest power of five in a limb
    for (; exponent >= 13; exponent -= 13) MulSmall(kPow5_13);
    uint32_t rest = 1;
    // At most 5^12, so it fits: exponent 30 takes 13 twice, then 5^4 = 625.
    for (; exponent > 0; --exponent) rest *= 5;
    MulSmall(rest);
}

void BigInt::ShiftLeft(size_t bits)
{
    if (IsZero() || bits == 0) return;
    const size_t limbShift = bits / 32;
    const unsigned bitShift = bits % 32;
    // With no bit shift, the right shift below would be by 32, which is undefined for a 32-bit
    // limb.
    if (bitShift != 0) {
        uint32_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint32_t next = limb >> (32 - bitShift);
            limb = (limb << bitShift) | carry;
            carry = next;
        }
        if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), limbShift, 0u);
}

void BigInt::Subtract(const BigInt& other)
{
    int64_t borrow = 0;
    for (size_t k = 0; k < limbs_.size(); ++k) {
        int64_t d = int64_t{limbs_[k]} - borrow - (k < other.limbs_.size() ? int64_t{other.limbs_[k]} : 0);
        borrow = d < 0 ? 1 : 0;
        // A negative d gets 2^32 back: for 2^32 - 1, the low limb becomes 0xFFFFFFFF and the
        // borrow clears the high one.
        limbs_[k] = static_cast<uint32_t>(d + (borrow << 32));
    }
    Trim();
}

uint32_t BigInt::DivSmall(uint32_t divisor)
{
    uint64_t rem = 0;
    for (size_t k = limbs_.size(); k-- > 0;) {
        // rem is below divisor, so the quotient fits one limb.
        const uint64_t cur = (rem << 32) | limbs_[k];
        limbs_[k] = static_cast<uint32_t>(cur / divisor);
        rem = cur % divisor;
    }
    Trim();
    return static_cast<uint32_t>(rem);
}

int Compare(const BigInt& a, const BigInt& b)
{
    // Without high zero limbs, more limbs means a larger value.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t k = a.limbs_.size(); k-- > 0;)
        if (a.limbs_[k] != b.limbs_[k]) return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
    return 0;
}

void BigInt::Trim()
{
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}
