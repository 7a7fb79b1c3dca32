#include "calc/sum/ChangePoints.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/sum/VectorUnits.h"

namespace {

// Integers as doubles, 0 <= x < 2^52: the shift leaves x in the low bits of the significand.
constexpr double kIntegerShift = 0x1p52;

// The edge for the check of the pass before a candidate j <= highest: the real slope is at least
// slope - slopeError, and sqrt(j) - sqrt(j - 1) > 1/(2 sqrt(j)) >= 1/(2 sqrt(highest)), which gives a
// lower bound on every step, here shrunk by far more than its four roundings (the root's
// included) can add. The step is taken at most 1/2, so that a difference that is not exact can
// never pass the check; the sum is rounded down by stepping one double below.
[[gnu::always_inline]] inline double BelowEdge(const ChangePointTerms& terms, double highest)
{
    const double step = terms.slopeLow / (2 * std::sqrt(highest));
    return std::bit_cast<double>(std::bit_cast<uint64_t>(terms.edge + std::min(step, 0.5)) - 1);
}

[[gnu::always_inline]] inline void FindChangePointsBody(const ChangePointTerms& terms, int64_t firstCount,
                                                        int64_t start, int64_t last, ChangePointBlock& out)
{
    const TermModel model = terms.model;
    const double offset = model.offset, inverseSlope = terms.inverseSlope;
    const double edge = terms.edge;
    const double first = static_cast<double>(firstCount);
    const double lastPass = static_cast<double>(last);
    alignas(64) double candidate[kChangeBlock + 1];
    candidate[0] = static_cast<double>(start);
    for (int v = 0; v < kChangeBlock; ++v) {
        const double half = (first - 0.5) + v;  // exact, as every count is below 2^51
        const double root = (half - offset) * inverseSlope;
        const double square = root * root;
        // The ceiling, exact below 2^52 (a larger square gives a candidate beyond the last pass),
        // and at least 1 (never after the start). Selects between constants, which vectorise.
        double pass = (square + kIntegerShift) - kIntegerShift;  // nearest
        pass += pass < square ? 1.0 : 0.0;
        candidate[v + 1] = pass + (pass < 1 ? 1.0 : 0.0);
    }
    // The root grows with the count, each step rounding monotonically, so the candidates fall
    // while it is negative (a half-integer below the offset, never after a start) and rise after:
    // the highest is at one end. A candidate passes the checks only up to the last pass.
    const double belowEdge =
        BelowEdge(terms, std::min(std::max(candidate[1], candidate[kChangeBlock]), lastPass));
    for (int v = 0; v < kChangeBlock; ++v) {
        const double count = first + v;
        const double pass = candidate[v + 1];
        // The filter's evaluation at the pass, once for both checks: the pass before is lower by
        // at least the step. Each difference rounds the way of its exact value, so a check that
        // holds rounded holds exactly.
        const double units = TermUnits(model, pass);
        const bool checked = (units - (count - 1) < belowEdge) & (count - units < edge) & (pass > candidate[v]) &
                             (pass <= lastPass);
        out.units[v] = units;
        out.checked[v] = checked;
        out.pass[v] = static_cast<int64_t>(std::bit_cast<uint64_t>(pass + kIntegerShift) -
                                           std::bit_cast<uint64_t>(kIntegerShift));
    }
}

using Finder = void (*)(const ChangePointTerms&, int64_t, int64_t, int64_t, ChangePointBlock&);

void FindPlain(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last, ChangePointBlock& out)
{
    FindChangePointsBody(terms, firstCount, start, last, out);
}

#if CYLMASS_HAVE_VECTOR_VERSIONS
CYLMASS_TARGET_AVX2 void FindAvx2(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                                  ChangePointBlock& out)
{
    FindChangePointsBody(terms, firstCount, start, last, out);
}
CYLMASS_TARGET_AVX512 void FindAvx512(const ChangePointTerms& terms, int64_t firstCount, int64_t start,
                                      int64_t last, ChangePointBlock& out)
{
    FindChangePointsBody(terms, firstCount, start, last, out);
}
#else
constexpr Finder FindAvx2 = FindPlain;
constexpr Finder FindAvx512 = FindPlain;
#endif

}  // namespace

ChangePointTerms MakeChangePointTerms(const TermModel& model, const TermBand& band)
{
    const double slopeLow = model.slope - model.slopeError;
    return {model, 1 / model.slope, band.edge, slopeLow > 0 ? slopeLow * (1 - 0x1p-48) : 0};
}

void FindChangePoints(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                      ChangePointBlock& out)
{
    static const Finder find = ForWidestUnit<Finder>(FindPlain, FindAvx2, FindAvx512);
    find(terms, firstCount, start, last, out);
}
