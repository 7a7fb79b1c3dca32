#pragma once
// value * numerator / denominator, rounded to the nearest integer with halves away from zero, as
// integer scaling of layouts is done.

#include <cstdint>
#include <cstdlib>

constexpr int MulDiv(int value, int numerator, int denominator)
{
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t magnitude = (product < 0 ? -product : product);
    const std::int64_t d = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
    const std::int64_t rounded = (magnitude + d / 2) / d;
    const bool negative = (product < 0) != (denominator < 0);
    return static_cast<int>(negative ? -rounded : rounded);
}
