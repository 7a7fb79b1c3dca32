#include "calc/sum/ChangePoints.h"

#include <bit>

#include "calc/sum/FloatFields.h"
#include "calc/sum/InstructionSets.h"

namespace {

// Integers as doubles, 0 <= x < 2^52: the shift leaves x in the low bits of the significand
// (kRoundingShift does the same for magnitudes below 2^51, negative ones too).
constexpr double kIntegerShift = 0x1p52;

[[gnu::always_inline]] inline void FindChangePointsBody(const ChangePointTerms& terms, int64_t firstCount,
                                                        int64_t start, int64_t last, ChangePointBlock& out)
{
    // FILTER.md's symbols (§8): d the offset, 1/c the inverse slope, K the count.
    const double d = terms.offset, inverseSlope = terms.inverseSlope, edge = terms.edge;
    const double first = static_cast<double>(firstCount);
    const double lastPass = static_cast<double>(last);
    alignas(64) double candidate[kChangeBlock + 1];
    double* limit = out.below;
    candidate[0] = static_cast<double>(start);
    for (int v = 0; v < kChangeBlock; ++v) {
        const double K = first + v;  // exact, as every count is below 2^42
        // j > ((K − edge − d)/c)² certifies j above K − 1/2, §8. The square is within 13·2^-53 of
        // the exact one while 2d <= K − 1 (§8), kUp puts it above (FloatFields.h); a negative root
        // only makes the square larger, still sufficient.
        const double above = ((K - edge) - d) * inverseSlope;
        const double aboveSquare = (above * above) * kUp;
        // j: the first integer above it, from the nearest by the shift (a square of 2^52 or more
        // gives a candidate beyond the last pass). Selects between constants vectorise.
        double pass = (aboveSquare + kIntegerShift) - kIntegerShift;  // nearest
        pass += aboveSquare < pass ? 0.0 : 1.0;
        // j − 1 < ((K − 1 + edge − d)/c)² certifies j − 1 below K − 1/2, §8: the square within
        // 13·2^-53 (§8), kDown puts it below. Only a positive root says anything (a negative one
        // gives a limit no pass lies under).
        const double below = ((K - 1 + edge) - d) * inverseSlope;
        candidate[v + 1] = pass;
        limit[v] = (below * below) * kDown + (below > 0 ? 0.0 : -0x1p60);
    }
    // Every product below is exact when the largest is below 2^51, and then their sums too.
    out.sumsExact = (first + kChangeBlock) * (lastPass + 1 - candidate[0]) < 0x1p51;
    for (int v = 0; v < kChangeBlock; ++v) {
        const double pass = candidate[v + 1];
        out.checked[v] = (pass - 1 < limit[v]) & (pass <= lastPass) & (pass > candidate[v]);
        out.pass[v] = static_cast<int64_t>(std::bit_cast<uint64_t>(pass + kIntegerShift) -
                                           std::bit_cast<uint64_t>(kIntegerShift));
        const double units = ((first - 1) + v) * (pass - candidate[v]);
        out.units[v] = static_cast<int64_t>(std::bit_cast<uint64_t>(units + kRoundingShift) - kRoundingShiftBits);
    }
}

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
#endif

constexpr KernelVersion<ChangePointFinder> kVersions[] = {
    {InstructionSet::Baseline, FindPlain},
#if CYLMASS_HAVE_VECTOR_VERSIONS
    {InstructionSet::Avx2, FindAvx2},
    {InstructionSet::Avx512, FindAvx512},
#endif
};

}  // namespace

ChangePointTerms MakeChangePointTerms(const TermModel& model, const TermBand& band)
{
    return {model.offset, 1 / model.slope, band.edge};
}

void FindChangePoints(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                      ChangePointBlock& out)
{
    static const ChangePointFinder find = ChosenVersion(ChangePointVersions()).version;
    find(terms, firstCount, start, last, out);
}

std::span<const KernelVersion<ChangePointFinder>> ChangePointVersions() { return kVersions; }
