#pragma once
// Unsigned integers of any size, just the operations exact decimal conversion needs. Limbs are
// 32 bits, least significant first, with no high zero limbs (zero has none).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BigInt {
public:
    BigInt() = default;
    explicit BigInt(uint64_t v);

    // The value of a string of decimal digits (no other characters).
    static BigInt FromDecimal(std::string_view digits);
    // The decimal digits of the value, without leading zeros ("0" for zero).
    std::string ToDecimal() const;

    bool IsZero() const { return limbs_.empty(); }
    size_t BitLength() const;

    void MulSmall(uint32_t factor);
    void AddSmall(uint32_t addend);
    void MulPow5(unsigned exponent);
    void ShiftLeft(size_t bits);
    // Requires *this >= other.
    void Subtract(const BigInt& other);
    // Divides by `divisor` (not zero) and returns the remainder.
    uint32_t DivSmall(uint32_t divisor);

    friend int Compare(const BigInt& a, const BigInt& b);
    friend bool operator<(const BigInt& a, const BigInt& b) { return Compare(a, b) < 0; }

private:
    void Trim();
    std::vector<uint32_t> limbs_;
};
