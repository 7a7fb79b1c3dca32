#pragma once
// Number texts for testing the real reading, written with integer arithmetic only, independently of
// the code under test. The reading's tests and the x87 answers file draw from these same sources.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace decimal_texts {

// The decimal digits of (2m + 1) * 5^k: with "e-k" after them, the value halfway between the
// extended values m and m + 1 times 2^-k (for m with bit 63 set).
inline std::string OddTimesPowerOfFive(uint64_t m, int k)
{
    std::vector<int> d;  // least significant first
    for (uint64_t v = m; v != 0; v /= 10) d.push_back(static_cast<int>(v % 10));
    const auto multiplyAdd = [&d](int factor, int addend) {
        int carry = addend;
        for (int& x : d) {
            const int p = x * factor + carry;
            x = p % 10;
            carry = p / 10;
        }
        for (; carry != 0; carry /= 10) d.push_back(carry % 10);
    };
    multiplyAdd(2, 1);
    for (int i = 0; i < k; ++i) multiplyAdd(5, 0);
    std::string s;
    for (auto it = d.rbegin(); it != d.rend(); ++it) s += static_cast<char>('0' + *it);
    return s;
}

// A halfway point as OddTimesPowerOfFive writes it: m with bit 63 set, and k.
struct Halfway {
    uint64_t m;
    int k;
};

// Halfway points with k from 1 to 120.
inline std::vector<Halfway> HalfwayPoints(int count)
{
    std::mt19937_64 rng(20261222);
    std::vector<Halfway> points;
    for (int i = 0; i < count; ++i) {
        const uint64_t m = rng() | (uint64_t{1} << 63);
        const int k = 1 + static_cast<int>(rng() % 120);
        points.push_back({m, k});
    }
    return points;
}

// Texts with the full stop of any length (mostly up to 30 digits, every tenth 100 to 800) and of
// any magnitude over the whole extended range, subnormals and overflow included.
inline std::vector<std::string> RandomTexts(int count)
{
    std::mt19937_64 rng(4933);
    const auto digits = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        const size_t len = (i % 10 == 0) ? 100 + rng() % 700 : 1 + rng() % 30;
        std::string mant = digits(len);
        const size_t point = rng() % (len + 1);
        std::string text = (rng() % 2 ? "-" : "") + mant.substr(0, point) + "." + mant.substr(point);
        const int64_t magnitude = static_cast<int64_t>(rng() % 9920) - 4965;
        const int64_t exponent = std::clamp<int64_t>(magnitude - static_cast<int64_t>(point), -4999, 4999);
        text += "e" + std::to_string(exponent);
        texts.push_back(text);
    }
    return texts;
}

}  // namespace decimal_texts
