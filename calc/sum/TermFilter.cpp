#include "calc/sum/TermFilter.h"

#include <limits>

#include "calc/extended/SoftExtended.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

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
    // x itself is two extended roundings from the exact product, 2^-63 of it at most: |c − c*| or
    // |d − d*|, §3.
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
    // c* = 2kRt/u and d* = kt²/u (§2), scaled before the rounding to double, so that a small unit
    // leaves the constants normal (the powers of two scale exactly).
    const SoftExtended slope = ((kx * r) * t) * ExtendedPowerOfTwo<SoftExtended>(1 - unitExponent);
    const SoftExtended offset = (kx * (t * t)) * ExtendedPowerOfTwo<SoftExtended>(-unitExponent);
    if (!ToDoubleWithError(slope, model.slope, model.slopeError) ||
        !ToDoubleWithError(offset, model.offset, model.offsetError)) {
        return model;
    }
    // |k| in [1, 2) rounded up, and its exponent less the unit's: exact, from the fields.
    const ExtendedBits kBits = kx.Bits();
    if (kBits.exponent == 0 || kBits.exponent == kExtendedSpecialExponent) return model;
    model.kScaled = std::ldexp(static_cast<double>(kBits.significand), -63) * kUp;
    model.kExponent = static_cast<int>(kBits.exponent) - kExtendedBias - unitExponent;
    model.radius = std::fabs(radius);
    model.thickness = std::fabs(thickness);
    model.covered = true;
    return model;
}

TermParameters MakeTermParameters(double h, double t, double r)
{
    // The software type gives the x87 FPU's bits, whatever the build's type.
    const SoftExtended k = SoftExtended::FromBits(kExtendedPiBits) * SoftExtended::FromDouble(h);
    return {k.Bits(), t, r};
}

// TermBound = (E₂ + E₃) rounded up, plus a floor, in FILTER.md's symbols (§2, §3): each step's
// comment says what it bounds. Every magnitude is rounded up (kUp), so it stands above the exact
// one; the half units h (64 bits) and h₅₃ (53) bound the roundings (FloatFields.h).
double TermBound(const TermModel& model, int64_t last)
{
    if (!model.covered || last < 1) return kInfinity;
    // Every √i, i <= last, lies in a binade at most as high as the double root of last, and
    // fl(√i) <= root: rounding is monotonic.
    const double root = std::sqrt(static_cast<double>(last));
    const double rootUp = root * kUp;  // >= √last

    // E₂, the literal steps against the real model, §2. The magnitudes are scaled by a power of two
    // so that the largest is near one (a half unit scales with it exactly): small R and t cannot
    // underflow the bound. R and t below are |R| and |t| so scaled.
    const double largest = std::fmax(model.radius * rootUp, model.thickness);
    if (largest == 0) return 0;  // every term is an exact zero
    // |R|·√last may lie beyond the double range where the extended steps are still far inside
    // theirs: then its exponent comes from the factors' (at least that of the product).
    const int scale = std::isfinite(largest)
                          ? std::ilogb(largest)
                          : std::max(std::ilogb(model.radius) + std::ilogb(rootUp) + 1, std::ilogb(model.thickness));
    const double R = std::ldexp(model.radius, -scale);
    const double t = std::ldexp(model.thickness, -scale);
    const double A = R * rootUp * kUp;                                     // A >= |a|, §2
    const double B = (A + t) * kUp;                                        // B >= |a + t|, |b|, §2
    const double hB = HalfUlpExtended(B);                                  // |β| <= h(B), §2
    const double aError = R * HalfUlpExtended(root) + HalfUlpExtended(A);  // |a − R√i| <= |R|·h(√last) + h(A), §2
    // |2(a + t)β + β² + ω − ι| <= 2B·h(B) + h(B)² + h(B²) + h(A²), with |ω| <= h(B²), |ι| <= h(A²), §2
    const double cancellation = 2 * B * hB + hB * hB + HalfUlpExtended(B * B * kUp) + HalfUlpExtended(A * A * kUp);
    const double D = (2 * A * t + t * t + cancellation) * kUp;  // D >= |outer − inner|, |diff|, §2
    const double hD = HalfUlpExtended(D);                        // |φ| <= h(D), §2
    // |2t(a − R√i) + 2(a + t)β + β² + ω − ι + φ|, the bracket of τ − y*(i) = (k/u)·(...) + κ/u, §2
    const double bracket = 2 * t * aError + cancellation + hD;
    // |k|·D' = |k|·(D + h(D)) >= |k·diff|, so |κ| <= h(|k|·D'), §2. |k|/u is kScaled·2^kExponent: these
    // are in units scaled by 2^-(2·scale + kExponent), brought back in E₂.
    const double kD = model.kScaled * (D + hD) * kUp;
    const double E2 = std::ldexp((model.kScaled * bracket + HalfUlpExtended(kD)) * kUp, 2 * scale + model.kExponent);

    // E₃, the evaluation y = fl(fl(c·fl(√i)) + d) against y*(i), §3, with √last' = root + h₅₃(root):
    // |c − c*|·√last' + |c|·h₅₃(√last) + h₅₃(|c|·√last') + |d − d*| + h₅₃(|fl(c·fl(√i)) + d|).
    const double c = std::fabs(model.slope);
    const double hRoot = HalfUlpDouble(root);         // |fl(√i) − √i| <= h₅₃(√last), §3
    const double product = c * (root + hRoot) * kUp;  // >= |c|·√last' >= |c·fl(√i)|
    // The sum's magnitude: up to |c|·√last' + |d|, or, where c and d have opposite signs, the larger
    // of the two (the product rounded has c's sign and stays below `product`: rounding is monotonic).
    const bool opposite = (model.slope < 0) != (model.offset < 0) && model.slope != 0 && model.offset != 0;
    const double value = opposite ? std::fmax(product, std::fabs(model.offset)) : (product + std::fabs(model.offset)) * kUp;
    const double E3 = model.slopeError * (root + hRoot) + c * hRoot + HalfUlpDouble(product) + model.offsetError +
                      HalfUlpDouble(value);

    // TermBound >= E₂ + E₃, §3; the floor covers terms that underflowed on the way.
    const double bound = (E2 + E3) * kUp + 0x1p-1000;
    return std::isfinite(bound) ? bound : kInfinity;
}

int TermSign(const TermModel& model, int64_t first, int64_t last)
{
    if (!model.covered || first < 1 || last < first) return 0;
    if (model.offset == 0) return 1;  // t = 0: every term is an exact zero
    const int offsetSign = model.offset > 0 ? 1 : -1;
    // §1. R and t of one sign, or R = 0: |b| >= |a|, so outer >= inner and every term
    // has k's sign, that of the offset.
    if (model.slope == 0 || (model.slope > 0) == (model.offset > 0)) return offsetSign;
    // Of opposite signs: |b| is ||a| - |t|| rounded, at most |a| while |t| <= 2|a| (the term then
    // has the slope's sign), at least |a| while |t| >= 2|a|. The margins of 2^-40 are far wider
    // than the roundings of a and of these products.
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
    // The edge, §4: y is decided for |y − round(y)| < e, e + 2^-12 + bound <= 1/2. For
    // e in [1/4 - 1/4096, 1/2), e + 1/4096 is exact (both multiples of e's last place, below 1/2)
    // and so is 1/2 less it: the test is exact.
    const auto keeps = [bound](double e) { return bound <= 0.5 - (e + 0x1p-12); };
    double edge = 0.5 - (bound + 0x1p-12);
    while (!keeps(edge)) edge = std::nextafter(edge, 0.0);
    while (keeps(std::nextafter(edge, 1.0))) edge = std::nextafter(edge, 1.0);
    band.edge = edge;
    return band;
}
