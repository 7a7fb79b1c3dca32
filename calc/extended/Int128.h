#pragma once
// 128-bit integers for the software extended type and the real reading: the compiler's own where
// it has them (64-bit targets), else two 64-bit words with the same operations (32-bit targets).
// CMake checks which (cmake/Int128.cmake) and defines CYLMASS_PORTABLE_INT128 for the words.
// Also the normalisation of a 128-bit value held in two words, for the software type and the
// integer exact pass.

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

// A 128-bit two's complement integer in two words. Behaves as the built-in type of the same
// signedness: conversions from narrower integers sign- or zero-extend, arithmetic wraps modulo
// 2^128, shifts take counts 0 to 127, right shifts and comparisons follow the signedness.
template <bool Signed>
class PortableInteger128 {
public:
    constexpr PortableInteger128() = default;
    template <std::integral T>
    constexpr PortableInteger128(T v) : lo_(static_cast<uint64_t>(v)), hi_(Extension(v))  // NOLINT: as the built-in
    {
    }
    // The same bits with the other signedness, as a cast between the built-in types gives.
    constexpr explicit PortableInteger128(PortableInteger128<!Signed> v) : lo_(v.Low()), hi_(v.High()) {}
    static constexpr PortableInteger128 FromWords(uint64_t high, uint64_t low)
    {
        PortableInteger128 x;
        x.hi_ = high;
        x.lo_ = low;
        return x;
    }

    // The low bits, as a narrowing cast of the built-in type gives.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr explicit operator T() const
    {
        return static_cast<T>(lo_);
    }
    constexpr uint64_t Low() const { return lo_; }
    constexpr uint64_t High() const { return hi_; }

    // The full product of two words.
    static constexpr PortableInteger128 Product(uint64_t a, uint64_t b)
    {
        constexpr uint64_t kHalf = 0xFFFFFFFFu;
        const uint64_t a0 = a & kHalf, a1 = a >> 32, b0 = b & kHalf, b1 = b >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // At most 3 * (2^32 - 1): no carry lost.
        const uint64_t middle = (p00 >> 32) + (p01 & kHalf) + (p10 & kHalf);
        return FromWords(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kHalf));
    }

    friend constexpr PortableInteger128 operator+(PortableInteger128 a, PortableInteger128 b)
    {
        const uint64_t low = a.lo_ + b.lo_;
        return FromWords(a.hi_ + b.hi_ + static_cast<uint64_t>(low < a.lo_), low);
    }
    friend constexpr PortableInteger128 operator-(PortableInteger128 a, PortableInteger128 b)
    {
        return FromWords(a.hi_ - b.hi_ - static_cast<uint64_t>(a.lo_ < b.lo_), a.lo_ - b.lo_);
    }
    friend constexpr PortableInteger128 operator-(PortableInteger128 a) { return PortableInteger128() - a; }
    friend constexpr PortableInteger128 operator~(PortableInteger128 a) { return FromWords(~a.hi_, ~a.lo_); }
    // Modulo 2^128, which is the exact product for signed operands that fit 64 bits.
    friend constexpr PortableInteger128 operator*(PortableInteger128 a, PortableInteger128 b)
    {
        const PortableInteger128 low = Product(a.lo_, b.lo_);
        return FromWords(low.hi_ + a.lo_ * b.hi_ + a.hi_ * b.lo_, low.lo_);
    }
    friend constexpr PortableInteger128 operator&(PortableInteger128 a, PortableInteger128 b)
    {
        return FromWords(a.hi_ & b.hi_, a.lo_ & b.lo_);
    }
    friend constexpr PortableInteger128 operator|(PortableInteger128 a, PortableInteger128 b)
    {
        return FromWords(a.hi_ | b.hi_, a.lo_ | b.lo_);
    }
    friend constexpr PortableInteger128 operator^(PortableInteger128 a, PortableInteger128 b)
    {
        return FromWords(a.hi_ ^ b.hi_, a.lo_ ^ b.lo_);
    }
    friend constexpr PortableInteger128 operator<<(PortableInteger128 a, int n)
    {
        if (n == 0) return a;
        if (n >= 64) return FromWords(a.lo_ << (n - 64), 0);
        return FromWords((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr PortableInteger128 operator>>(PortableInteger128 a, int n)
    {
        // The words the top word's sign fills in from the left; arithmetic for the signed type.
        const uint64_t fill = Signed && (a.hi_ >> 63) != 0 ? ~uint64_t{0} : 0;
        if (n == 0) return a;
        if (n >= 64) return FromWords(fill, n == 64 ? a.hi_ : (a.hi_ >> (n - 64)) | (fill << (128 - n)));
        return FromWords((a.hi_ >> n) | (fill << (64 - n)), (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }
    // Unsigned division only, by shifting and subtracting: the software type divides only while
    // building its tables at compile time.
    friend constexpr PortableInteger128 operator/(PortableInteger128 a, PortableInteger128 b)
        requires(!Signed)
    {
        return DivideWithRemainder(a, b).quotient;
    }
    friend constexpr PortableInteger128 operator%(PortableInteger128 a, PortableInteger128 b)
        requires(!Signed)
    {
        return DivideWithRemainder(a, b).remainder;
    }

    friend constexpr bool operator==(PortableInteger128 a, PortableInteger128 b)
    {
        return a.hi_ == b.hi_ && a.lo_ == b.lo_;
    }
    friend constexpr std::strong_ordering operator<=>(PortableInteger128 a, PortableInteger128 b)
    {
        if (a.hi_ != b.hi_) {
            if constexpr (Signed) return static_cast<int64_t>(a.hi_) <=> static_cast<int64_t>(b.hi_);
            return a.hi_ <=> b.hi_;
        }
        return a.lo_ <=> b.lo_;
    }

    constexpr PortableInteger128& operator+=(PortableInteger128 b) { return *this = *this + b; }
    constexpr PortableInteger128& operator-=(PortableInteger128 b) { return *this = *this - b; }
    constexpr PortableInteger128& operator*=(PortableInteger128 b) { return *this = *this * b; }
    constexpr PortableInteger128& operator&=(PortableInteger128 b) { return *this = *this & b; }
    constexpr PortableInteger128& operator|=(PortableInteger128 b) { return *this = *this | b; }
    constexpr PortableInteger128& operator<<=(int n) { return *this = *this << n; }
    constexpr PortableInteger128& operator>>=(int n) { return *this = *this >> n; }
    constexpr PortableInteger128& operator++() { return *this = *this + 1; }
    constexpr PortableInteger128& operator--() { return *this = *this - 1; }

private:
    template <std::integral T>
    static constexpr uint64_t Extension(T v)
    {
        if constexpr (std::is_signed_v<T>) return v < 0 ? ~uint64_t{0} : 0;
        return 0;
    }

    struct Division {
        PortableInteger128 quotient, remainder;
    };
    // b must not be zero.
    static constexpr Division DivideWithRemainder(PortableInteger128 a, PortableInteger128 b)
    {
        Division d{0, a};
        if (a < b) return d;
        const int shift = LeadingZeros(b) - LeadingZeros(a);
        for (int bit = shift; bit >= 0; --bit) {
            const PortableInteger128 shifted = b << bit;
            if (!(d.remainder < shifted)) {
                d.remainder -= shifted;
                d.quotient |= PortableInteger128(1) << bit;
            }
        }
        return d;
    }
    static constexpr int LeadingZeros(PortableInteger128 a)
    {
        return a.hi_ != 0 ? std::countl_zero(a.hi_) : 64 + std::countl_zero(a.lo_);
    }

    uint64_t lo_ = 0;
    uint64_t hi_ = 0;
};

using PortableUInt128 = PortableInteger128<false>;
using PortableInt128 = PortableInteger128<true>;

#if defined(CYLMASS_PORTABLE_INT128)
using UInt128 = PortableUInt128;
using Int128 = PortableInt128;
#elif defined(__SIZEOF_INT128__)
using UInt128 = unsigned __int128;
using Int128 = __int128;
#else
#error "This compiler has no unsigned __int128: build with CMake, whose check then defines CYLMASS_PORTABLE_INT128"
#endif

// Shifts the 128-bit value hi:lo, not zero, left until bit 63 of hi is set: the normalisation
// after a cancellation. Returns the places shifted, for the caller's exponent.
[[gnu::always_inline]] inline int NormaliseWords(uint64_t& hi, uint64_t& lo)
{
    const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
    if (shift >= 64) {
        hi = lo << (shift - 64);
        lo = 0;
    } else if (shift != 0) {
        hi = (hi << shift) | (lo >> (64 - shift));
        lo <<= shift;
    }
    return shift;
}
