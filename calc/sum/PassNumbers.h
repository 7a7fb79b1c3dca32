#pragma once
// The pass numbers i = first, first + 1, ... as values of an extended type, for the loops that
// take one pass after another. The x87 register counts in itself, exactly far beyond 2^31, so
// that the number never leaves the x87 registers; other types convert each one.

#include <cstdint>

#include "calc/extended/X87Instructions.h"

template <class X>
class PassNumbers {
public:
    explicit PassNumbers(int64_t first) : i_(first) {}
    X Value() const { return X::FromInt(i_); }
    void Next() { ++i_; }

private:
    int64_t i_;
};

#if CYLMASS_EXTENDED_IS_X87
template <>
class PassNumbers<X87Register> {
public:
    explicit PassNumbers(int64_t first) : i_(static_cast<long double>(first)) {}
    X87Register Value() const { return X87Register(i_); }
    void Next() { i_ += 1.0L; }

private:
    long double i_;
};
#endif
