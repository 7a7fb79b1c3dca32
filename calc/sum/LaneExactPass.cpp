#include "calc/sum/LaneExactPass.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/sum/FloatFields.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPassVersions.h"

namespace {

// R and t are scaled together to the larger's binade 2^0 (the term by the square of the scale in
// k's): R's and t's exponents at most this far apart keep every value of a lane taken between
// 2^-800 and 2^60, far inside the double range (LANEPASS.md 4). k's scale is clamped to
// +-kMaxScaleExponent: beyond it every term is beyond the integer range, or below 1/2, alike.
constexpr int kMaxInputSpread = 250;
constexpr int kMaxScaleExponent = 1000;

LaneVersion Choose()
{
#if CYLMASS_LANES_AVX2
    if (WidestInstructionSet() != InstructionSet::Baseline) return kLanesAvx2;
#endif
#if CYLMASS_LANES_NEON
    return kLanesNeon;
#elif CYLMASS_LANES_SCALAR
    return kLanesScalar;
#else
    return {};
#endif
}

const LaneVersion& TheVersion()
{
    static const LaneVersion version = Choose();
    return version;
}

// The unbiased exponent of a normal extended value, or false.
bool NormalExponent(const ExtendedBits& bits, int& exponent)
{
    if (bits.exponent == 0 || bits.exponent == kExtendedSpecialExponent || (bits.significand & kExtendedIntegerBit) == 0)
        return false;
    exponent = static_cast<int>(bits.exponent) - kExtendedBias;
    return true;
}

// A double's significand, exactly (its last 11 bits clear), as a double in [1, 2) with its sign.
bool DoubleSignificand(const ExtendedBits& bits, double& value)
{
    if ((bits.significand & 0x7FF) != 0) return false;
    value = std::ldexp(static_cast<double>(bits.significand >> 11), -52);
    if (bits.negative) value = -value;
    return true;
}

int AllLeft(int count, int* left)
{
    for (int j = 0; j < count; ++j) left[j] = j;
    return count;
}

}  // namespace

LanePassConstants MakeLanePassConstants(const ExtendedBits& radius, const ExtendedBits& thickness,
                                        const ExtendedBits& k, bool doublesNearest)
{
    LanePassConstants c;
    int er, et, ek;
    double r, t;
    if (!doublesNearest || !NormalExponent(radius, er) || !NormalExponent(thickness, et) || !NormalExponent(k, ek) ||
        !DoubleSignificand(radius, r) || !DoubleSignificand(thickness, t) ||
        std::abs(er - et) > kMaxInputSpread) {
        return c;
    }
    // R 2^-top and t 2^-top: a, b by 2^-top, the squares and the term by 2^(-2 top), which k's
    // scale gives back (powers of two change no rounding inside the extended range).
    const int top = std::max(er, et);
    c.radius = std::ldexp(r, er - top);
    c.thickness = std::ldexp(t, et - top);
    const double sign = k.negative ? -1 : 1;
    c.kHigh = sign * std::ldexp(static_cast<double>(k.significand >> 11), -52);
    c.kLow = sign * std::ldexp(static_cast<double>(k.significand & 0x7FF), -63);
    c.kScale = std::ldexp(1.0, std::clamp(ek + 2 * top, -kMaxScaleExponent, kMaxScaleExponent));
    // s R is exact where s's low part (at most 11 bits) times R fits a double with the product's
    // error: R's significant bits at most 41.
    c.shortRadius = std::countr_zero(std::bit_cast<uint64_t>(c.radius) | (uint64_t{1} << 52)) >= 12;
    // |t| <= |R|/4 <= |a| for every pass: b within a factor 5/4 of a, b^2 within 25/16 of a^2.
    c.sterbenz = std::fabs(c.thickness) * 4 <= std::fabs(c.radius);
    c.thicknessLowBit = std::countr_zero(std::bit_cast<uint64_t>(c.thickness) | (uint64_t{1} << 52)) +
                        std::ilogb(c.thickness) - 52;
    c.usable = true;
    return c;
}

bool LanePassAvailable() { return TheVersion().run != nullptr; }

int LaneGridUnitsRun(const LanePassConstants& c, int64_t first, int count, int64_t* m, int* left)
{
    const LaneVersion& v = TheVersion();
    if (!c.usable || v.run == nullptr) return AllLeft(count, left);
    return v.run(c, first, count, m, left);
}

int LaneGridUnitsAt(const LanePassConstants& c, const int64_t* passes, int count, int64_t* m, int* left)
{
    const LaneVersion& v = TheVersion();
    if (!c.usable || v.at == nullptr) return AllLeft(count, left);
    return v.at(c, passes, count, m, left);
}
