#include "calc/sum/ChangePoints.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/sum/VectorUnits.h"

namespace {

// Integers as doubles, 0 <= x < 2^52: the shift leaves x in the low bits of the significand.
constexpr double kIntegerShift = 0x1p52;

[[gnu::always_inline]] inline void FindChangePointsBody(const ChangePointTerms& terms, int64_t firstCount,
                                                        int64_t start, int64_t last, ChangePointBlock& out)
{
    const TermModel model = terms.model;
    const double offset = model.offset, inverseSlope = terms.inverseSlope, edge = terms.edge;
    const double first = static_cast<double>(firstCount);
    const double lastPass = static_cast<double>(last);
    alignas(64) double candidate[kChangeBlock + 1];
    candidate[0] = static_cast<double>(start);
    for (int v = 0; v < kChangeBlock; ++v) {
        const double half = (first - 0.5) + v;  // exact, as every count is below 2^51
        const double root = (half - offset) * inverseSlope;
        // Clamped first, so that the ceiling below works on a value under 2^52; a negative root
        // (a half-integer below the offset) has no pass and gives 1, never after the start.
        const double square = std::min(root * root, lastPass + 1);
        double pass = (square + kIntegerShift) - kIntegerShift;  // nearest
        pass += pass < square ? 1.0 : 0.0;
        candidate[v + 1] = root > 0 ? std::max(pass, 1.0) : 1.0;
    }
    for (int v = 0; v < kChangeBlock; ++v) {
        const double count = first + v;
        const double pass = candidate[v + 1];
        // The filter's evaluation; each difference rounds the way of its exact value, so a check
        // that holds rounded holds exactly.
        const double below = TermUnits(model, pass - 1);
        const double above = TermUnits(model, pass);
        const bool checked = (below - (count - 1) < edge) & (count - above < edge) & (pass > candidate[v]) &
                             (pass <= lastPass);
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
    return {model, 1 / model.slope, band.edge};
}

void FindChangePoints(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                      ChangePointBlock& out)
{
    static const Finder find = ForWidestUnit<Finder>(FindPlain, FindAvx2, FindAvx512);
    find(terms, firstCount, start, last, out);
}
