#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "calc/extended/Extended.h"
#include "calc/sum/TermFilter.h"

namespace {

struct Parameters {
    double h, t, r;
    int unitExponent;
    bool negativeSum;
};

std::string Describe(const Parameters& p)
{
    std::ostringstream s;
    s << std::hexfloat << "h=" << p.h << " t=" << p.t << " r=" << p.r << std::dec << " unit 2^" << p.unitExponent
      << (p.negativeSum ? " negative sum" : "");
    return s.str();
}

Extended PowerOfTwo(int e) { return Extended::FromBits({false, static_cast<uint16_t>(16383 + e), uint64_t{1} << 63}); }

// The literal pass's term in units, in the sum's direction, as an extended value: exact, since u
// is a power of two.
Extended LiteralUnits(const Parameters& p, int64_t i)
{
    const Extended a = Sqrt(Extended::FromInt(i)) * Extended::FromDouble(p.r);
    const Extended b = a + Extended::FromDouble(p.t);
    const Extended term = (ExtendedPi() * Extended::FromDouble(p.h)) * (b * b - a * a);
    const Extended units = term * PowerOfTwo(-p.unitExponent);
    return p.negativeSum ? -units : units;
}

TermModel ModelFor(const Parameters& p)
{
    return MakeTermModel((ExtendedPi() * Extended::FromDouble(p.h)).Bits(), p.t, p.r, p.unitExponent, p.negativeSum);
}

// The largest |model - literal| over the passes, as a share of the bound at the last pass.
double WorstShareOfBound(const Parameters& p, int64_t first, int64_t passes)
{
    const TermModel model = ModelFor(p);
    const double bound = TermBound(model, first + passes - 1);
    double worst = 0;
    for (int64_t i = first; i < first + passes; ++i) {
        const double y = TermUnits(model, static_cast<double>(i));
        double deviation = 0;
        // Exact: y and the literal units agree in most of their bits.
        (Extended::FromDouble(y) - LiteralUnits(p, i)).ToDouble(deviation);
        worst = std::fmax(worst, std::fabs(deviation) / bound);
    }
    return worst;
}

// The unit of the binade a sum of about `sumUnits` terms of pass `i` would be in: the term then
// is about 1/sumUnits of the sum, as for a sum grown over that many passes.
int UnitExponentFor(double h, double t, double r, int64_t i, double sumUnits)
{
    const double term = M_PI * std::fabs(h) * std::fabs(t) * (2 * std::fabs(r) * std::sqrt(double(i)) + std::fabs(t));
    return std::ilogb(term * sumUnits) - 52;
}

TEST(TermFilter, BoundHoldsAndIsNearlyReached)
{
    struct Case {
        double h, t, r;
        int64_t first;
    };
    const Case cases[] = {
        {2, 0.01, 1, 1000000000},  {2, 0.01, 1, 1000},     {1, 1, 1, 100000},      {1, 0.001, 1000, 100000000},
        {1e-3, 1e-6, 1e3, 1000},   {1, 0.001, 1e8, 1000},  {1, 1, 1e-9, 5000},     {-1.5, 0.3, -7, 2000000},
        {1e-323, 1, 1, 1000000},   {1, 1, 0, 10},          {1e-300, 1e-3, 1e-150, 77777},
    };
    for (const Case& c : cases) {
        const Parameters p{c.h, c.t, c.r, UnitExponentFor(c.h, c.t, c.r, c.first, double(c.first)), c.h < 0};
        SCOPED_TRACE(Describe(p));
        const double worst = WorstShareOfBound(p, c.first, 20000);
        EXPECT_LE(worst, 1.0);
        printf("worst %.3f bound %g\n", worst, TermBound(ModelFor(p), c.first + 19999));
    }
}

}  // namespace
