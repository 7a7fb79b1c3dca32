#pragma once
// Single x87 instructions the hand-made loops need, where the compiler's own forms cost more, and
// the x87 register as an extended type built on them for those loops.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "calc/extended/Extended.h"

#if CYLMASS_EXTENDED_IS_X87

#include <fpu_control.h>

// fsqrt itself: the library form adds a domain check (an x87 compare and branch) to every pass.
[[gnu::always_inline]] inline long double X87SquareRoot(long double x)
{
    asm("fsqrt" : "+t"(x));
    return x;
}

// The integer store, rounding by the control word (to nearest, ties to even, in this program).
// A value outside the 64-bit range gives the integer indefinite -2^63 (invalid operation masked).
[[gnu::always_inline]] inline int64_t X87RoundToInteger(long double y)
{
    int64_t m;
    asm("fistpll %0" : "=m"(m) : "t"(y) : "st");
    return m;
}

// sum = term + sum rounded to double (by the control word), the sum staying in memory that only
// the x87 unit stores and reloads. Left to the compiler, the sum goes through an SSE register and
// each pass crosses between the units twice, about four times as slow here.
[[gnu::always_inline]] inline void X87AddToDouble(long double term, double& sum)
{
    asm("faddl %0\n\tfstpl %0" : "+m"(sum) : "t"(term) : "st");
}

// The extended type of the hand-tuned loops: NativeExtended's arithmetic on the bare register,
// with the instructions above for the square root, the integer store and the step to double.
class X87Register {
public:
    X87Register() = default;
    [[gnu::always_inline]] explicit X87Register(long double v) : v_(v) {}

    static X87Register FromInt(int64_t v) { return X87Register(static_cast<long double>(v)); }
    static X87Register FromDouble(double v) { return X87Register(static_cast<long double>(v)); }
    static X87Register FromBits(const ExtendedBits& bits) { return X87Register(NativeExtended::FromBits(bits).Value()); }
    ExtendedBits Bits() const { return NativeExtended::FromValue(v_).Bits(); }
    long double Value() const { return v_; }

    bool IsZero() const { return v_ == 0.0L; }
    // The sign byte from memory: std::signbit's fxam makes the unit finish everything before it.
    bool IsNegative() const
    {
        unsigned char raw[sizeof v_];
        std::memcpy(raw, &v_, sizeof raw);
        return (raw[9] & 0x80) != 0;
    }

    // What the integer steps assume of the calling thread's x87 control word: 64-bit precision
    // and rounding to nearest, like the literal loop, and the invalid operation masked so that the
    // integer store of a term too large for the binade gives the integer indefinite instead of a
    // fault.
    static bool ControlWordReady()
    {
        fpu_control_t cw;
        _FPU_GETCW(cw);
        constexpr fpu_control_t kMask = _FPU_EXTENDED | _FPU_RC_ZERO | _FPU_MASK_IM;
        return (cw & kMask) == (_FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM);
    }

    [[gnu::always_inline]] friend X87Register operator+(X87Register a, X87Register b) { return X87Register(a.v_ + b.v_); }
    [[gnu::always_inline]] friend X87Register operator-(X87Register a, X87Register b) { return X87Register(a.v_ - b.v_); }
    [[gnu::always_inline]] friend X87Register operator*(X87Register a, X87Register b) { return X87Register(a.v_ * b.v_); }
    [[gnu::always_inline]] friend X87Register operator-(X87Register a) { return X87Register(-a.v_); }
    [[gnu::always_inline]] friend X87Register Sqrt(X87Register a) { return X87Register(X87SquareRoot(a.v_)); }
    [[gnu::always_inline]] friend int64_t RoundToInteger(X87Register a) { return X87RoundToInteger(a.v_); }
    // A comparison sets the flags directly; the sign bit (fxam) waits for the whole unit.
    [[gnu::always_inline]] friend bool operator<(X87Register a, X87Register b) { return a.v_ < b.v_; }
    // Infinite exactly when the magnitude was at least 2^1024 - 2^970.
    [[gnu::always_inline]] friend bool AddTermToSum(X87Register term, double& sum)
    {
        X87AddToDouble(term.v_, sum);
        return !std::isinf(sum);
    }

private:
    long double v_ = 0.0L;
};

#endif
