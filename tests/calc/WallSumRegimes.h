#pragma once
// Inputs of the wall sum aimed at each regime of the fast sum by construction, not by uniform
// magnitudes: a selector picks the regime and the rest of the input its parameters, derived
// backwards from what the regime needs (the sum's binade, the units a pass adds there, the pass
// where that happens), then H, t and R that give it. The same decoder reads a fuzz input's bytes
// and draws from a seeded generator: the fuzz target, the whole-sum soak and the soaks of the
// filter and of the runs share it.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/FastWallSum.h"

enum class Regime : uint8_t {
    kRaw,             // N, H, t, R as given: the catch-all, and the reproducers
    kRawTail,         // the same for far passes from a given sum
    kFewUnits,        // from pass 1, a sum on a small subnormal grid that a pass adds 1 to 3 units to
    kTail,            // far passes from a sum placed near a grid's top or bottom, p from 12 to 52
    kLargeTerms,      // far passes whose terms are about as large as the placed sum
    kCrossingZero,    // R and t of opposite signs: the terms change sign, the sum turns and crosses zero
    kOverflow,        // the sum overflows at a chosen pass: the first ones, midway, near N or just after
    kSquareDominant,  // t^2 large against 2R*sqrt(i)*t, down to R = 0 (constant terms)
    kThinWall,        // R*sqrt(N)/t from 10^8 to 10^20: the filter's band wide, then the filter off
    kMixed,           // each of H, t, R subnormal, tiny, everyday, huge or zero
    kCount
};

inline const char* RegimeName(Regime regime)
{
    static const char* const names[] = {"raw",           "raw-tail", "few-units",   "tail",      "large-terms",
                                        "crossing-zero", "overflow", "t2-dominant", "thin-wall", "mixed"};
    return names[static_cast<int>(regime)];
}

// A fuzz input's bytes as bits, zeros once they run out: every input decodes.
class InputBits {
public:
    InputBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Bits(int count)
    {
        uint64_t v = 0;
        for (int k = 0; k < count; k += 8) v |= uint64_t{pos_ < size_ ? data_[pos_++] : uint8_t{0}} << k;
        return count >= 64 ? v : v & ((uint64_t{1} << count) - 1);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class RandomBits {
public:
    explicit RandomBits(std::mt19937_64& rng) : rng_(rng) {}
    uint64_t Bits(int count) { return count == 0 ? 0 : rng_() >> (64 - count); }

private:
    std::mt19937_64& rng_;
};

// One of n (n <= 256) from a byte, a fraction in [0, 1) from two.
template <class Source>
int Pick(Source& s, int n)
{
    return static_cast<int>(s.Bits(8) % static_cast<uint64_t>(n));
}
template <class Source>
double Fraction(Source& s)
{
    return static_cast<double>(s.Bits(16)) / 65536;
}
template <class Source>
double Between(Source& s, double lo, double hi)
{
    return lo + (hi - lo) * Fraction(s);
}

// m * 2^e: the derivations' values leave the double range on the way (a unit of 2^-1074 against
// an H of 10^300), their results mostly do not.
struct Wide {
    double m = 0;
    int e = 0;
};
inline Wide WideOf(double x)
{
    Wide w;
    w.m = std::frexp(x, &w.e);
    return w;
}
inline Wide operator*(Wide a, Wide b)
{
    Wide w = WideOf(a.m * b.m);
    w.e += a.e + b.e;
    return w;
}
inline Wide operator/(Wide a, Wide b)
{
    Wide w = WideOf(a.m / b.m);
    w.e += a.e - b.e;
    return w;
}
inline Wide WideSqrt(Wide a)
{
    if (a.e & 1) {
        a.m *= 2;
        a.e -= 1;
    }
    Wide w = WideOf(std::sqrt(a.m));
    w.e += a.e / 2;
    return w;
}
// Rounded to double: 0 or infinity outside its range.
inline double ToDouble(Wide a) { return std::ldexp(a.m, std::clamp(a.e, -2200, 2200)); }

// The term aimed at: pass i adds about slope*sqrt(i) + offset units of 2^unitExponent, offset > 0
// (the t^2 part, k's sign) and slope of R*t's sign.
struct TermAim {
    double slope = 0;
    double offset = 0;
    int unitExponent = 0;
};

struct WallParameters {
    double h = 0, t = 0, r = 0;
};

// pi*H*(2*R*t*sqrt(i) + t^2) = (slope*sqrt(i) + offset) * 2^unitExponent, H > 0, for a given H:
// t = sqrt(offset / (k/u)), R = slope / (2 (k/u) t), k = pi*H, u = 2^unitExponent; R from the
// rounded t, so that the slope holds where t^2 is coarse.
inline WallParameters SolveForH(const TermAim& aim, double h, bool tNegative)
{
    Wide perUnit = WideOf(M_PI) * WideOf(h);
    perUnit.e -= aim.unitExponent;
    const double t = ToDouble(WideSqrt(WideOf(aim.offset) / perUnit)) * (tNegative ? -1 : 1);
    const double r = aim.slope == 0 ? 0 : ToDouble(WideOf(aim.slope) / (WideOf(2 * t) * perUnit));
    return {h, t, r};
}

// The same for a given t: H = offset * u / (pi t^2), then R from the rounded H (a subnormal H has
// few bits).
inline WallParameters SolveForT(const TermAim& aim, double t)
{
    Wide h = WideOf(aim.offset) / (WideOf(t) * WideOf(t) * WideOf(M_PI));
    h.e += aim.unitExponent;
    const double hd = ToDouble(h);
    Wide perUnit = WideOf(M_PI) * WideOf(hd);
    perUnit.e -= aim.unitExponent;
    const double r = aim.slope == 0 || hd == 0 ? 0 : ToDouble(WideOf(aim.slope) / (WideOf(2 * t) * perUnit));
    return {hd, t, r};
}

// The same for a given R: t = 2 R offset / slope, then H from t.
inline WallParameters SolveForR(const TermAim& aim, double r)
{
    if (aim.slope == 0) return {};
    const double t = ToDouble(WideOf(2 * aim.offset) * WideOf(r) / WideOf(aim.slope));
    Wide h = WideOf(aim.offset) / (WideOf(t) * WideOf(t) * WideOf(M_PI));
    h.e += aim.unitExponent;
    return {ToDouble(h), t, r};
}

inline bool Usable(const WallParameters& p)
{
    return std::isfinite(p.h) && std::isfinite(p.t) && std::isfinite(p.r) && p.h != 0 && p.t != 0;
}

// A random significand in [1, 2).
template <class Source>
double Significand(Source& s)
{
    return 1 + std::ldexp(static_cast<double>(s.Bits(52)), -52);
}

// H, t and R for the aim, with H, t or R free: H from a few units of 2^-1074 (the small subnormal
// heights) to 2^200, t from 2^-80 to 2^20, or R with R*sqrt(last) near the top of the double
// range (the literal steps' a = sqrt(i)*R beyond it, in extended). Where the free choice leaves
// the double range, a subnormal H, t = 2^-10, H = 1 in turn; what still does not fit is clamped
// (and is only another input).
template <class Source>
WallParameters Solve(Source& s, const TermAim& aim, double last)
{
    const bool tNegative = Pick(s, 2) == 1;
    const int way = Pick(s, 5);
    const double free = Significand(s);
    const double position = Fraction(s);
    WallParameters p;
    if (way == 0) {
        p = SolveForH(aim, std::ldexp(free, static_cast<int>(-1074 + 40 * position)), tNegative);
    } else if (way == 1) {
        p = SolveForH(aim, std::ldexp(free, static_cast<int>(-1074 + 1274 * position)), tNegative);
    } else if (way == 4) {
        const double top = 1024 - std::log2(std::sqrt(std::max(last, 1.0)));
        p = SolveForR(aim, std::ldexp(free, static_cast<int>(top - 6 + 8 * position)) * (tNegative ? -1 : 1));
    } else {
        p = SolveForT(aim, std::ldexp(free, static_cast<int>(-80 + 100 * position)) * (tNegative ? -1 : 1));
    }
    if (!Usable(p)) p = SolveForH(aim, std::ldexp(free, static_cast<int>(-1074 + 40 * position)), tNegative);
    if (!Usable(p)) p = SolveForT(aim, tNegative ? -0x1p-10 : 0x1p-10);
    if (!Usable(p)) p = SolveForH(aim, 1, tNegative);
    for (double* v : {&p.h, &p.t, &p.r}) {
        if (!std::isfinite(*v)) *v = std::copysign(DBL_MAX, *v);
    }
    return p;
}

// What the decoder may draw: N below 2^passBits (raw inputs: 2^rawPassBits), a far stretch's
// passes below 2^tailBits; with largeN, half the whole sums from 2^30 passes on.
struct CaseLimits {
    int passBits;
    int rawPassBits;
    int tailBits;
    bool largeN;
};
// Each input's literal loop in milliseconds (a few 10^5 passes; the raw reproducers, up to
// 1.3 million).
constexpr CaseLimits kFuzzLimits{19, 21, 18, false};
// Up to the largest N.
constexpr CaseLimits kSoakLimits{31, 31, 24, true};

// One input: the passes first .. n from the sum start (the whole loop: first = 1, start = +0), on
// `threads` threads with chunks of chunkPasses; and where the regime is aimed: the pass, the
// binade of the sum there (the biased exponent the block summaries take, TermsForBinade) and its
// sign (not for the raw and mixed inputs).
struct WallSumCase {
    Regime regime = Regime::kRaw;
    int32_t n = 0;
    double h = 0, t = 0, r = 0;
    int64_t first = 1;
    double start = 0;
    int threads = 1;
    int64_t chunkPasses = kWallSumChunkPasses;
    bool aimed = false;
    int64_t aimPass = 1;
    int aimExponent = 0;
    bool aimNegative = false;
};

inline bool WholeSum(const WallSumCase& c) { return c.first == 1 && c.start == 0 && !std::signbit(c.start); }

inline std::string Describe(const WallSumCase& c)
{
    std::ostringstream s;
    s << RegimeName(c.regime) << " n=" << c.n << std::hexfloat << " h=" << c.h << " t=" << c.t << " r=" << c.r;
    if (!WholeSum(c)) s << std::dec << " first=" << c.first << std::hexfloat << " start=" << c.start;
    s << std::dec << " threads=" << c.threads << " chunk=" << c.chunkPasses;
    if (c.aimed) {
        s << " aim: pass " << c.aimPass << ", " << (c.aimNegative ? "-" : "+") << "binade "
          << c.aimExponent;
        if (c.aimExponent <= 0) s << " (grid top p=" << c.aimExponent + 51 << ")";
    }
    return s.str();
}

// A number of passes: log-uniform below 2^bits, or a point where the scheme changes its way, give
// or take two passes: the warm-up's end (4 blocks), multiples of the block and chunk lengths, and
// SumWalls' switch-over: 2^13 a thread or alone, 2^15 a thread, 2^16 alone (between the builds'
// types), so multiples of 2^13 up to 2^18; and none or a few passes.
template <class Source>
int64_t DrawPasses(Source& s, int bits, int64_t chunkPasses)
{
    if (Pick(s, 8) < 6) {
        const int b = 1 + Pick(s, bits);
        return (int64_t{1} << (b - 1)) | static_cast<int64_t>(s.Bits(b - 1));
    }
    const int64_t block = std::clamp<int64_t>(chunkPasses, 1, kMaxBlockPasses);
    const int64_t k = 1 + Pick(s, 32);
    int64_t point = 0;
    switch (Pick(s, 5)) {
    case 0: point = 4 * block; break;
    case 1: point = k * block; break;
    case 2: point = (1 + k % 6) * chunkPasses; break;
    case 3: point = k << 13; break;
    default: break;
    }
    return point + Pick(s, 5) - 2;
}

// A binary exponent for a sum anywhere from the subnormal grids of top 12 up to overflow; a third
// of them on the subnormal grids.
template <class Source>
double SumExponentAnywhere(Source& s)
{
    return Pick(s, 3) == 0 ? Between(s, -1062, -1022) : Between(s, -1022, 1020);
}

// The biased exponent of the binade of a sum of about 2^e (a subnormal grid's top p: p - 51).
inline int BiasedExponent(double e) { return static_cast<int>(std::floor(e)) + 1023; }

namespace wall_sum_regimes {

// The parameters solved for an aim, with the sum's sign, and where the aim lies: the pass and the
// biased exponent of the binade it is to reach.
inline void Aim(WallSumCase& c, const WallParameters& w, bool negative, int64_t pass, int exponent)
{
    c.h = negative ? -w.h : w.h;
    c.t = w.t;
    c.r = w.r;
    c.aimPass = pass;
    c.aimExponent = exponent;
    c.aimNegative = negative;
    c.aimed = true;
}

template <class Source>
void FewUnits(Source& s, WallSumCase& c)
{
    // Every pass adds about y units of 2^-1074, y growing as sqrt(i): the sum reaches the top of the
    // grid of top p, 1.5 * 2^(p+1) units, near pass 1.5 * 2^(p+1) / y; p as large as N allows.
    const double y = 1 + Pick(s, 3) + Between(s, -0.45, 0.45);
    // N at least past the first grid's top.
    const double least = 1.5 * 0x1p13 / y;
    if (c.n < least) c.n = static_cast<int32_t>(least * Between(s, 1.02, 2));
    const double n = c.n;
    const int top = std::clamp(static_cast<int>(std::floor(std::log2(n * y / 1.5))) - 1, 12, 51);
    const int p = 12 + Pick(s, top - 11);
    const double crossing = 1.5 * std::ldexp(1.0, p + 1) / y;
    // The t^2 part a small share of the term.
    const double share = std::exp2(Between(s, -40, -2));
    const TermAim aim{y * (1 - share) / std::sqrt(crossing), y * share, -1074};
    const WallParameters w = Solve(s, aim, n);
    const bool negative = Pick(s, 2) == 1;
    Aim(c, w, negative, static_cast<int64_t>(crossing), p - 51);
}

// Far passes from a sum of M units on a grid of top p (p = 52: a normal binade), placed so that the
// pass's y units take it across the grid's top within a few passes, after many or never, or start
// it at the bottom, moving away from zero or towards it; y a few units, any number of them, or
// (largeTerms) 2^-14 to 4 times M, crossing a binade every few passes.
// A number of units, at most `most`.
inline int64_t ToUnits(double x, int64_t most) { return static_cast<int64_t>(std::min(x, static_cast<double>(most))); }

template <class Source>
void Tail(Source& s, WallSumCase& c, const CaseLimits& limits, bool largeTerms)
{
    const int64_t passes = std::max<int64_t>(1, DrawPasses(s, limits.tailBits, c.chunkPasses));
    const double firstLog = Between(s, 12, 31);
    c.first = std::clamp<int64_t>(static_cast<int64_t>(std::exp2(firstLog)), 2, int64_t{INT32_MAX} - passes + 1);
    c.n = static_cast<int32_t>(c.first + passes - 1);
    const int p = Pick(s, 4) == 0 ? 52 : 12 + Pick(s, 40);
    const int biased = p < 52 ? p - 51 : 1 + static_cast<int>(s.Bits(11) % 2046);
    const int unitExponent = p < 52 ? -1074 : biased - 1075;
    const int64_t low = int64_t{1} << p;
    const int64_t high = int64_t{1} << (p + 1);
    const int place = Pick(s, 4);
    const double jump = std::exp2(Between(s, 0, std::log2(static_cast<double>(passes)) + 0.5)) - 1;
    int64_t m = low + static_cast<int64_t>(s.Bits(p));
    double y;
    if (largeTerms) {
        y = static_cast<double>(m) * std::exp2(Between(s, -14, 2));
    } else if (Pick(s, 2) == 0) {
        y = 1 + Pick(s, 3) + Between(s, -0.45, 0.45);
    } else {
        y = std::exp2(Between(s, 0, p - 1));
    }
    bool away = true;
    switch (place) {
    case 0: m = high - 1 - ToUnits(jump * y, high); break;  // across the top after `jump` passes
    case 1: m = low + Pick(s, 4); break;                     // just entered from below
    case 2:                                                  // across the bottom towards zero
        m = low + ToUnits(jump * y, high);
        away = false;
        break;
    default: away = Pick(s, 2) == 0; break;
    }
    m = std::clamp(m, low, high - 1);
    const double share = Pick(s, 4) == 0 ? Between(s, 0.5, 1) : std::exp2(Between(s, -40, -1));
    const double root = std::sqrt(static_cast<double>(c.first));
    const TermAim aim{y * (1 - share) / root, y * share, unitExponent};
    const WallParameters w = Solve(s, aim, c.n);
    const bool negative = Pick(s, 2) == 1;
    c.h = negative == away ? -w.h : w.h;
    c.t = w.t;
    c.r = w.r;
    const uint64_t field = p < 52 ? 0 : static_cast<uint64_t>(biased);
    const uint64_t fraction = static_cast<uint64_t>(m) & ((uint64_t{1} << 52) - 1);
    c.start = std::bit_cast<double>((uint64_t{negative} << 63) | (field << 52) | fraction);
    c.aimPass = c.first;
    c.aimExponent = biased;
    c.aimNegative = negative;
    c.aimed = true;
}

template <class Source>
void CrossingZero(Source& s, WallSumCase& c)
{
    // The term y = slope*sqrt(i) + offset turns at i0 = (offset/slope)^2; the sum, about offset*i0/3
    // units there, is back at zero near 2.25 i0. i0 from a 64th of N to twice N.
    const double n = std::max<double>(c.n, 1);
    const double turn = std::max(1.0, n * std::exp2(-Between(s, -1, 6)));
    const double e = SumExponentAnywhere(s);
    const double offset = 3 * 0x1p50 / turn;
    const TermAim aim{-offset / std::sqrt(turn), offset, static_cast<int>(std::floor(e)) - 50};
    const WallParameters w = Solve(s, aim, n);
    const bool negative = Pick(s, 2) == 1;
    Aim(c, w, negative, static_cast<int64_t>(turn), BiasedExponent(e));
}

template <class Source>
void Overflow(Source& s, WallSumCase& c)
{
    // The sum slope*(2/3)*i^1.5 + offset*i reaches 2^1024 at the chosen pass, the t^2 part any
    // share of it; in units of 2^960 that is 2^64.
    const double n = std::max<double>(c.n, 1);
    double pass;
    switch (Pick(s, 3)) {
    case 0: pass = 1 + Pick(s, 16); break;
    case 1: pass = std::max(1.0, n * Fraction(s)); break;
    default: pass = std::max(1.0, n * Between(s, 0.8, 1.05)); break;
    }
    const double ratio = std::exp2(Between(s, -30, 30));
    const double offset = 0x1p64 * ratio / (1 + ratio) / pass;
    const double slope = 1.5 * 0x1p64 / (1 + ratio) / std::pow(pass, 1.5);
    const WallParameters w = Solve(s, {slope, offset, 960}, n);
    const bool negative = Pick(s, 2) == 1;
    Aim(c, w, negative, static_cast<int64_t>(pass), 2046);
}

template <class Source>
void SquareDominant(Source& s, WallSumCase& c)
{
    // offset*N puts the last sum near 2^e; the slope's part at the last pass a 2^-40 .. 1 share of
    // the offset, of either sign, or none (R = 0).
    const double n = std::max<double>(c.n, 1);
    const double e = SumExponentAnywhere(s);
    const double offset = 0x1p50 / n;
    double slope = 0;
    if (Pick(s, 4) != 0) slope = offset / std::sqrt(n) * std::exp2(-Between(s, 0, 40)) * (Pick(s, 2) == 0 ? 1 : -1);
    const WallParameters w = Solve(s, {slope, offset, static_cast<int>(std::floor(e)) - 50}, n);
    const bool negative = Pick(s, 2) == 1;
    Aim(c, w, negative, c.n, BiasedExponent(e));
    if (slope == 0) c.r = 0;
}

template <class Source>
void ThinWall(Source& s, WallSumCase& c)
{
    // slope*(2/3)*N^1.5 puts the last sum near 2^e; offset/slope = t/(2R) = sqrt(N)/(2w) for
    // w = R*sqrt(N)/t; R and t of one sign mostly.
    const double n = std::max<double>(c.n, 1);
    const double e = SumExponentAnywhere(s);
    const double thinness = std::pow(10.0, Between(s, 8, 20));
    const double slope = 1.5 * 0x1p50 / std::pow(n, 1.5);
    const double offset = slope * std::sqrt(n) / (2 * thinness);
    const WallParameters w =
        Solve(s, {Pick(s, 4) == 0 ? -slope : slope, offset, static_cast<int>(std::floor(e)) - 50}, n);
    const bool negative = Pick(s, 2) == 1;
    Aim(c, w, negative, c.n, BiasedExponent(e));
}

template <class Source>
double AnyMagnitude(Source& s)
{
    // Most of them everyday or small: a product with a subnormal or a zero is mostly a zero sum.
    static constexpr int8_t kKinds[] = {0, 1, 2, 2, 3, 3, 3, 4, 4, 5};
    const int kind = kKinds[Pick(s, 10)];
    const bool negative = Pick(s, 4) == 0;
    double v = 0;
    switch (kind) {
    case 0: v = std::bit_cast<double>(s.Bits(52)); break;                                    // subnormal
    case 1: v = std::ldexp(Significand(s), static_cast<int>(Between(s, -1022, -900))); break;  // tiny
    case 2: v = std::ldexp(Significand(s), static_cast<int>(Between(s, -60, -10))); break;     // small
    case 3: v = std::ldexp(Significand(s), static_cast<int>(Between(s, -14, 14))); break;      // everyday
    case 4: v = std::ldexp(Significand(s), static_cast<int>(Between(s, 100, 1023))); break;    // huge
    default: break;                                                                           // zero
    }
    return negative ? -v : v;
}

template <class Source>
double RawDouble(Source& s)
{
    return std::bit_cast<double>(s.Bits(64));
}

}  // namespace wall_sum_regimes

// Small chunks take a round per few passes: only for short runs.
inline void KeepChunksLong(WallSumCase& c)
{
    if (c.chunkPasses < kMaxBlockPasses && c.n - c.first > (int64_t{1} << 16)) c.chunkPasses = kWallSumChunkPasses;
}

// Decodes one input. False where the raw doubles are not finite (no text the program reads gives
// such a value).
//
// The raw inputs, which the regression inputs use, keep their layout whatever regimes come: the
// selector 0 (or an even one below 16), then threads - 1, the chunk's index (0: the default), the
// passes as DrawPasses reads them (mode 0, bit length - 1, the low bits little-endian), H, t, R as
// 8 bytes each, little-endian; for the selector 1 (an odd one below 16), threads, chunk, the first
// pass (31 bits, 4 bytes), the passes as for N (of tailBits), the sum before them, H, t, R.
template <class Source>
bool DecodeWallSumCase(Source& s, const CaseLimits& limits, WallSumCase& c)
{
    using namespace wall_sum_regimes;
    c = WallSumCase{};
    const int selector = Pick(s, 256);
    constexpr int kAimed = static_cast<int>(Regime::kCount) - 2;
    c.regime = selector < 16 ? (selector % 2 == 0 ? Regime::kRaw : Regime::kRawTail)
                             : static_cast<Regime>(2 + (selector - 16) % kAimed);
    c.threads = 1 + Pick(s, 5);
    static constexpr int64_t kChunks[] = {kWallSumChunkPasses, kWallSumChunkPasses, kWallSumChunkPasses,
                                          kWallSumChunkPasses, kWallSumChunkPasses, 4096, 1000, 16};
    c.chunkPasses = kChunks[Pick(s, 8)];
    if (c.regime == Regime::kRawTail) {
        c.first = std::max<int64_t>(1, static_cast<int64_t>(s.Bits(32) & 0x7FFFFFFF));
        const int64_t passes = std::max<int64_t>(1, DrawPasses(s, limits.tailBits, c.chunkPasses));
        c.n = static_cast<int32_t>(std::min<int64_t>(c.first + passes - 1, INT32_MAX));
        c.aimPass = c.first;
        c.start = RawDouble(s);
        c.h = RawDouble(s);
        c.t = RawDouble(s);
        c.r = RawDouble(s);
        KeepChunksLong(c);
        return std::isfinite(c.start) && std::isfinite(c.h) && std::isfinite(c.t) && std::isfinite(c.r);
    }
    if (c.regime == Regime::kTail || c.regime == Regime::kLargeTerms) {
        Tail(s, c, limits, c.regime == Regime::kLargeTerms);
    } else {
        const int bits = c.regime == Regime::kRaw ? limits.rawPassBits : limits.passBits;
        int64_t n = DrawPasses(s, bits, c.chunkPasses);
        if (limits.largeN && Pick(s, 2) == 0) n = (int64_t{1} << 30) | static_cast<int64_t>(s.Bits(30));
        c.n = static_cast<int32_t>(std::clamp<int64_t>(n, -2, INT32_MAX));
        switch (c.regime) {
        case Regime::kRaw:
            c.h = RawDouble(s);
            c.t = RawDouble(s);
            c.r = RawDouble(s);
            KeepChunksLong(c);
            return std::isfinite(c.h) && std::isfinite(c.t) && std::isfinite(c.r);
        case Regime::kFewUnits: FewUnits(s, c); break;
        case Regime::kCrossingZero: CrossingZero(s, c); break;
        case Regime::kOverflow: Overflow(s, c); break;
        case Regime::kSquareDominant: SquareDominant(s, c); break;
        case Regime::kThinWall: ThinWall(s, c); break;
        default:
            c.h = AnyMagnitude(s);
            c.t = AnyMagnitude(s);
            c.r = AnyMagnitude(s);
            break;
        }
    }
    // Zero and negative parameters: one of them a zero of either sign, or negated.
    const int change = Pick(s, 32);
    double* const values[] = {&c.h, &c.t, &c.r};
    if (change < 3) *values[change] = Pick(s, 2) == 0 ? 0.0 : -0.0;
    if (change >= 3 && change < 6) *values[change - 3] = -*values[change - 3];
    KeepChunksLong(c);
    return std::isfinite(c.h) && std::isfinite(c.t) && std::isfinite(c.r);
}
