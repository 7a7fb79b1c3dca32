#include "calc/sum/TermFilter.h"

#include <limits>

#include "calc/extended/SoftExtended.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A few double operations on nonnegative values, each rounding by at most 2^-53 of its result,
// stay below the exact value times this: the bound's own arithmetic, rounded up.
constexpr double kUp = 1 + 0x1p-48;

// Half a unit in the last place, for the largest magnitude up to x (x > 0): with 64 bits
// (extended) or 53 (double). A value of magnitude at most x rounds by at most this much.
double HalfUlpExtended(double x) { return x > 0 ? std::ldexp(1.0, std::ilogb(x) - 64) : 0; }
double HalfUlpDouble(double x) { return x > 0 ? std::ldexp(1.0, std::ilogb(x) - 53) : 0; }

// 2^e as an extended value, for e inside the extended range.
SoftExtended PowerOfTwo(int e)
{
    return SoftExtended::FromBits({false, static_cast<uint16_t>(16383 + e), uint64_t{1} << 63});
}

// An extended value rounded to double, and an upper bound on the rounding's error. False where the
// double is not normal: a subnormal constant would lose its relative precision.
bool ToDoubleWithError(const SoftExtended& x, double& value, double& error)
{
    if (!x.ToDouble(value)) return false;
    if (value == 0) {
        error = 0;
        return x.IsZero();
    }
    if (!std::isnormal(value)) return false;
    double rest = 0;
    // Exact: x and its rounding lie within one unit of each other.
    (x - SoftExtended::FromDouble(value)).ToDouble(rest);
    // x itself is two extended roundings from the exact product, 2^-63 of it at most.
    error = (std::fabs(rest) + std::fabs(value) * 0x1p-62) * kUp;
    return true;
}

}  // namespace

TermModel MakeTermModel(const ExtendedBits& k, double thickness, double radius, int unitExponent, bool negativeSum)
{
    TermModel model;
    if (!std::isfinite(thickness) || !std::isfinite(radius) || unitExponent < -1074 || unitExponent > 971) return model;
    SoftExtended kx = SoftExtended::FromBits(k);
    if (negativeSum) kx = -kx;
    const SoftExtended t = SoftExtended::FromDouble(thickness);
    const SoftExtended r = SoftExtended::FromDouble(radius);
    // Scaled before the rounding to double, so that a small unit leaves the constants normal.
    const SoftExtended perUnit = PowerOfTwo(-unitExponent);
    const SoftExtended slope = ((kx * r) * t) * (PowerOfTwo(1) * perUnit);
    const SoftExtended offset = (kx * (t * t)) * perUnit;
    if (!ToDoubleWithError(slope, model.slope, model.slopeError) ||
        !ToDoubleWithError(offset, model.offset, model.offsetError)) {
        return model;
    }
    // |k| in [1, 2) rounded up, and its exponent less the unit's: exact, from the fields.
    const ExtendedBits kBits = kx.Bits();
    if (kBits.exponent == 0 || kBits.exponent == 0x7FFF) return model;
    model.kScaled = std::ldexp(static_cast<double>(kBits.significand), -63) * kUp;
    model.kExponent = static_cast<int>(kBits.exponent) - 16383 - unitExponent;
    model.radius = std::fabs(radius);
    model.thickness = std::fabs(thickness);
    model.covered = true;
    return model;
}

TermParameters MakeTermParameters(double h, double t, double r)
{
    // The software type gives the x87 unit's bits, whatever the build's type.
    const SoftExtended k = SoftExtended::FromBits(kExtendedPiBits) * SoftExtended::FromDouble(h);
    return {k.Bits(), t, r};
}

// |y - term/u| <= (|k|/u) (2|t| da + 2B h(B) + h(B)^2 + h(B^2) + h(A^2) + h(D)) + h(k D)/u   (literal)
//               + |c - c*| r + |c| h53(r) + h53(|c| r) + |d - d*| + h53(|c| r + |d|)      (double)
// with A >= |a|, B >= |a + t|, D >= |diff|, r = sqrt(last), h the half units: FILTER.md, 2 and 3.
double TermBound(const TermModel& model, int64_t last)
{
    if (!model.covered || last < 1) return kInfinity;
    // Every sqrt(i), i <= last, lies in a binade at most as high as the double root of last.
    const double root = std::sqrt(static_cast<double>(last));
    const double rootUp = root * kUp;

    // The literal steps, with the magnitudes scaled by a power of two so that the largest is near
    // one (a half unit scales with it exactly): small R and t cannot underflow the bound.
    const double largest = std::fmax(model.radius * rootUp, model.thickness);
    if (largest == 0) return 0;  // every term is an exact zero
    const int scale = std::ilogb(largest);
    const double r = std::ldexp(model.radius, -scale);
    const double t = std::ldexp(model.thickness, -scale);
    const double a = r * rootUp * kUp;  // |a| = |fl(fl(sqrt i) * R)|
    const double b = (a + t) * kUp;     // |a + t|, and |b| after its rounding
    const double hb = HalfUlpExtended(b);
    // a off R*sqrt(i) by the roundings of the root and the product.
    const double aError = r * HalfUlpExtended(root) + HalfUlpExtended(a);
    // outer - inner = 2at + t^2 + 2(a+t)beta + beta^2 + omega - iota (beta, omega, iota the roundings
    // of b, outer and inner).
    const double cancellation = 2 * b * hb + hb * hb + HalfUlpExtended(b * b * kUp) + HalfUlpExtended(a * a * kUp);
    const double diff = (2 * a * t + t * t + cancellation) * kUp;  // |outer - inner| and |diff|
    const double hDiff = HalfUlpExtended(diff);
    const double diffError = 2 * t * aError + cancellation + hDiff;  // diff against 2 R sqrt(i) t + t^2
    // term = fl(k * diff): k's share of diff's error, and the product's rounding.
    // In units scaled by 2^-(2 scale + kExponent), back at the end.
    const double kDiff = model.kScaled * (diff + hDiff) * kUp;
    const double literal =
        std::ldexp((model.kScaled * diffError + HalfUlpExtended(kDiff)) * kUp, 2 * scale + model.kExponent);

    // The double evaluation: the root, the product and the sum, each rounded once, and the
    // constants' errors.
    const double slope = std::fabs(model.slope);
    const double hRoot = HalfUlpDouble(root);
    const double product = slope * (root + hRoot) * kUp;
    const double value = (product + std::fabs(model.offset)) * kUp;
    const double evaluation = model.slopeError * (root + hRoot) + slope * hRoot + HalfUlpDouble(product) +
                              model.offsetError + HalfUlpDouble(value);

    // An absolute floor covers terms that underflowed on the way.
    const double bound = (literal + evaluation) * kUp + 0x1p-1000;
    return std::isfinite(bound) ? bound : kInfinity;
}

int TermSign(const TermModel& model, int64_t first, int64_t last)
{
    if (!model.covered || first < 1 || last < first) return 0;
    if (model.offset == 0) return 1;  // t = 0: every term is an exact zero
    const int offsetSign = model.offset > 0 ? 1 : -1;
    // R and t of one sign, or R = 0: |b| >= |a|, so outer >= inner and every term has k's sign,
    // that of the offset.
    if (model.slope == 0 || (model.slope > 0) == (model.offset > 0)) return offsetSign;
    // Of opposite signs: |b| is ||a| - |t|| rounded, at most |a| while |t| <= 2|a| (the term then
    // has the slope's sign), at least |a| while |t| >= 2|a|.
    const double twiceR = 2 * model.radius;
    if (model.thickness <= twiceR * std::sqrt(static_cast<double>(first)) * (1 - 0x1p-40)) return -offsetSign;
    if (model.thickness >= twiceR * std::sqrt(static_cast<double>(last)) * (1 + 0x1p-40)) return offsetSign;
    return 0;
}

TermBand BandFor(double bound)
{
    TermBand band;
    // Wider bands leave the filter nothing to gain (and their edges below 1/4 would make the test
    // below round).
    if (!(bound < 0.25 - 0x1p-12)) return band;
    // For an edge e in [1/4 - 1/4096, 1/2), e + 1/4096 is exact (both multiples of e's unit, below
    // 1/2) and so is 1/2 less it: the test is exact.
    const auto keeps = [bound](double e) { return bound <= 0.5 - (e + 0x1p-12); };
    double edge = 0.5 - (bound + 0x1p-12);
    while (!keeps(edge)) edge = std::nextafter(edge, 0.0);
    while (keeps(std::nextafter(edge, 1.0))) edge = std::nextafter(edge, 1.0);
    band.edge = edge;
    return band;
}
