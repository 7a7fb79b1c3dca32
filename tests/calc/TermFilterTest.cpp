#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "calc/extended/Extended.h"
#include "calc/sum/FloatFields.h"
#include "calc/sum/TermFilter.h"

// The model's arithmetic is that of doubles rounded at every operation; where doubles are
// evaluated wider, the filter is off (FilterCheckTest) and there is no model to test.
#if !(defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0)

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

// The literal pass's term in units, in the sum's direction, as an extended value: exact, since u
// is a power of two.
Extended LiteralUnits(const Parameters& p, int64_t i)
{
    const Extended a = Sqrt(Extended::FromInt(i)) * Extended::FromDouble(p.r);
    const Extended b = a + Extended::FromDouble(p.t);
    const Extended term = (ExtendedPi() * Extended::FromDouble(p.h)) * (b * b - a * a);
    const Extended units = term * ExtendedPowerOfTwo<Extended>(-p.unitExponent);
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

// The unit of the grid a sum of about `sumUnits` terms of pass `i` would be on: the term then is
// about 1/sumUnits of the sum, as for a sum grown over that many passes.
int UnitExponentFor(double h, double t, double r, int64_t i, double sumUnits)
{
    const double term = M_PI * std::fabs(h) * std::fabs(t) * (2 * std::fabs(r) * std::sqrt(double(i)) + std::fabs(t));
    return std::max(std::ilogb(term * sumUnits) - 52, -1074);
}

// The bound holds in every regime, and is nearly reached: where the literal steps' cancellation
// dominates (R sqrt(i) large against t), where the double evaluation does (t large against
// R sqrt(i), large units per term), in between, on the subnormal grid and with tiny R and t.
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
        {3, -1e-160, 1e-155, 4000}, {1, 1, -0.001, 2000000},
    };
    double largest = 0;
    for (const Case& c : cases) {
        const Parameters p{c.h, c.t, c.r, UnitExponentFor(c.h, c.t, c.r, c.first, double(c.first)), c.h < 0};
        SCOPED_TRACE(Describe(p));
        ASSERT_LT(TermBound(ModelFor(p), c.first + 19999), 1e300);
        const double worst = WorstShareOfBound(p, c.first, 20000);
        EXPECT_LE(worst, 1.0);
        largest = std::fmax(largest, worst);
    }
    // Not loose by as much as a factor of two anywhere: the bound is what the filter's band costs.
    EXPECT_GT(largest, 0.5);
}

// The single evaluation's band: its edge is the largest double that leaves y at least
// bound + 1/4096 from every half-integer.
TEST(TermFilter, BandEdgeIsTheLargestThatKeepsTheDistance)
{
    for (const double bound : {0.0, 1e-300, 3e-17, 1.47e-6, 2.5e-4, 0.01, 0.123456789, 0.2497}) {
        SCOPED_TRACE(bound);
        const TermBand band = BandFor(bound);
        ASSERT_GT(band.edge, 0.25 - 0x1p-12);
        // Exact: edge and 1/4096 are multiples of edge's unit and stay below 1/2, and 1/2 less a
        // value in [1/4, 1/2] is exact.
        EXPECT_LE(bound, 0.5 - (band.edge + 0x1p-12));
        EXPECT_GT(bound, 0.5 - (std::nextafter(band.edge, 1.0) + 0x1p-12));
    }
    // A band of half the passes or more decides nothing.
    EXPECT_EQ(BandFor(0.25).edge, 0);
    EXPECT_EQ(BandFor(std::numeric_limits<double>::infinity()).edge, 0);
}

}  // namespace

#endif
