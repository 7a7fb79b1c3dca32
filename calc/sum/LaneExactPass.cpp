#include "calc/sum/LaneExactPass.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/sum/FloatFields.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/LaneExactPassVersions.h"
#include "calc/sum/LaneKernel.h"

namespace {

// R and t are scaled together to the larger's binade 2^0 (the term by the square of the scale in
// k's): R's and t's exponents at most this far apart keep every value of a lane taken between
// 2^-800 and 2^60, far inside the double range (LANEPASS.md 4). k's scale is clamped to
// +-kMaxScaleExponent: beyond it every term is beyond the integer range, or below 1/2, alike.
constexpr int kMaxInputSpread = 250;
constexpr int kMaxScaleExponent = 1000;

LaneVersion Choose()
{
    const LaneVersion* chosen = ChosenVersion(LaneVersions()).version;
    return chosen != nullptr ? *chosen : LaneVersion{};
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
    if ((bits.significand & kExtendedBeyondDoubleBits) != 0) return false;
    value = std::ldexp(static_cast<double>(bits.significand >> kExtendedBeyondDouble), -kDoubleFractionWidth);
    if (bits.negative) value = -value;
    return true;
}

int AllLeft(int count, int* left)
{
    for (int j = 0; j < count; ++j) left[j] = j;
    return count;
}

}  // namespace

namespace {

// The five steps' high parts at pass i, by the kernel's own steps in one lane.
lane_pass::HighParts<lane_pass::ScalarLane> HighPartsAt(const LanePassConstants& c, double i)
{
    return lane_pass::HighPartsOf<lane_pass::ScalarLane>(c, i);
}

// The binade 2^E both values lie in, each kLaneEdge last places or more from its edges, of one
// sign: false where they do not (as the lanes' own test, EdgeDistance).
bool OneBinade(double x, double y, int& e)
{
    const DoubleFields fx = FieldsOf(x);
    const DoubleFields fy = FieldsOf(y);
    const auto inside = [](const DoubleFields& f) {
        return f.fraction >= kLaneEdge && f.fraction <= kDoubleFraction - kLaneEdge && f.exponent != 0 &&
               f.exponent != kDoubleSpecialExponent;
    };
    if (fx.negative != fy.negative || fx.exponent != fy.exponent || !inside(fx) || !inside(fy)) return false;
    e = fx.exponent - kDoubleBias;
    return true;
}

}  // namespace

bool LaneStepBinades(const LanePassConstants& c, double first, double last, int exponents[5])
{
    // The known shapes take b by Fast2Sum and the squares' difference as exact: for |t| <= |R|/4
    // only (LaneKernel.h, LaneShape::Consistent).
    if (!LaneSterbenz(c)) return false;
    const auto lo = HighPartsAt(c, first);
    const auto hi = HighPartsAt(c, last);
    const double los[5] = {lo.d, lo.a, lo.b, lo.outer, lo.inner};
    const double his[5] = {hi.d, hi.a, hi.b, hi.outer, hi.inner};
    for (int j = 0; j < 5; ++j) {
        if (!OneBinade(los[j], his[j], exponents[j])) return false;
    }
    return true;
}

// diff = O - I with |O - B^2| <= u_o/2, |I - A^2| <= u_i/2 and B - A = t + beta, |beta| <= u_b/2, so
// B^2 - A^2 = (t + beta)(2A + t + beta): with |t| > u_b, |diff| lies between
// (|t| - u_b/2)(2|A| - |t| - u_b/2) - (u_o + u_i)/2 and (|t| + u_b/2)(2|A| + |t| + u_b/2) + (u_o + u_i)/2,
// both growing with |A|, and |A| within 2^12 of its units of its high part, which grows with the
// pass (LANEPASS.md 5). The bounds are computed in doubles, a few roundings of 2^-53 each (no
// cancellation: the noise is at most half the rest), which the callers' 2^-40 covers.
bool LaneDiffEnvelope(const LanePassConstants& c, const int exponents[5], double first, double last,
                      LaneDiffBounds& bounds)
{
    const auto unit = [](int exponent) { return std::ldexp(1.0, exponent - 63); };
    const double uA = unit(exponents[1]), uB = unit(exponents[2]);
    const double noise = (unit(exponents[3]) + unit(exponents[4])) / 2;
    const double t = std::fabs(c.thickness);
    if (!(t > uB)) return false;
    const double aLow = std::fabs(HighPartsAt(c, first).a) - 0x1p12 * uA;
    const double aHigh = std::fabs(HighPartsAt(c, last).a) + 0x1p12 * uA;
    const double low = (t - uB / 2) * (2 * aLow - t - uB / 2);
    if (!(low > 2 * noise)) return false;
    bounds.low = low - noise;
    bounds.high = (t + uB / 2) * (2 * aHigh + t + uB / 2) + noise;
    return true;
}

bool LaneTermBinade(const LanePassConstants& c, const int exponents[5], double first, double last, int& exponent)
{
    LaneDiffBounds diff;
    if (!LaneDiffEnvelope(c, exponents, first, last, diff)) return false;
    // The term's high part lies within a few double last places of |k| |diff|, far inside the
    // 2^-40 of it that widens the bounds for theirs and for the roundings above.
    const double k = std::fabs(c.kHigh) + std::fabs(c.kLow);
    int e;
    if (!OneBinade(k * diff.low * (1 - 0x1p-40), k * diff.high * (1 + 0x1p-40), e)) return false;
    exponent = e + std::ilogb(c.kScale);
    // The store's range (LANEPASS.md 3.7): A's binade from 23 to 62, 2^19 below 2^63 at most.
    return exponent >= 23 && exponent <= 62;
}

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
    c.kHigh = sign * std::ldexp(static_cast<double>(k.significand >> kExtendedBeyondDouble), -kDoubleFractionWidth);
    c.kLow = sign * std::ldexp(static_cast<double>(k.significand & kExtendedBeyondDoubleBits), -63);
    c.kScale = std::ldexp(1.0, std::clamp(ek + 2 * top, -kMaxScaleExponent, kMaxScaleExponent));
    // s R is exact where s's low part (at most 11 bits) times R fits a double with the product's
    // error: R's significant bits at most 41.
    c.shortRadius = std::countr_zero(SignificandOf(c.radius)) >= 12;
    // |t| <= |R|/4 <= |a| for every pass: b within a factor 5/4 of a, b^2 within 25/16 of a^2.
    c.sterbenz = LaneSterbenz(c);
    c.thicknessLowBit = std::countr_zero(SignificandOf(c.thickness)) + std::ilogb(c.thickness) - kDoubleFractionWidth;
    c.usable = true;
    return c;
}

bool LanePassAvailable() { return TheVersion().run != nullptr; }

int LaneGridUnitsRun(LanePass& lanes, int64_t first, int count, int64_t* m, int* left)
{
    const LaneVersion& v = TheVersion();
    if (!lanes.constants_.usable || v.run == nullptr) return AllLeft(count, left);
    return v.run(lanes.constants_, lanes.known_, first, count, m, left);
}

int LaneGridUnitsAt(LanePass& lanes, const int64_t* passes, int count, int64_t* m, int* left)
{
    const LaneVersion& v = TheVersion();
    if (!lanes.constants_.usable || v.at == nullptr) return AllLeft(count, left);
    return v.at(lanes.constants_, lanes.known_, passes, count, m, left);
}
