#pragma once
// Where the number of units a pass adds steps up, for a block of consecutive counts at once.
//
// Inside one binade the model of the term in units, y(i) = slope * sqrt(i) + offset (TermFilter.h),
// grows with i when the slope is positive; it crosses the half-integer K - 1/2 near
//   j_K = ceil(((K - 1/2 - offset) / slope)^2),
// the first pass whose nearest integer is K. The j_K of different K do not depend on one another,
// so a block of them is computed in one vector loop. A candidate is only a guess (its own
// roundings are not analysed); what counts is the check beside it, by the filter's own evaluation
// at j_K and its band: y(j_K) is decided as at least K, and y(j_K) less a lower bound on the real
// term's step from j_K - 1 to j_K is decided as at most K - 1, so that pass j_K - 1 is, by the
// model's real term, below the band around K - 1/2. Why the checks at the ends of a run settle
// every pass between them: UnitRuns.h.

#include <cstdint>

#include "calc/sum/TermFilter.h"

// Counts per block: enough to hide the loop's set-up, few enough that a block past the end of
// a stretch costs little.
constexpr int kChangeBlock = 64;

struct ChangePointBlock {
    // j_K for K = firstCount + v where checked, else a guess, maybe far beyond the last pass.
    alignas(64) int64_t pass[kChangeBlock];
    // The model's value at that pass, as TermUnits gives it.
    alignas(64) double units[kChangeBlock];
    // Nonzero where both checks hold, j_K follows the one before (the start for the first) and
    // lies at most at last.
    alignas(64) int64_t checked[kChangeBlock];
};

// The model's constants for the candidates, the band for the checks.
struct ChangePointTerms {
    TermModel model;  // with a positive slope
    double inverseSlope = 0;
    double edge = 0;      // the band's (TermBand)
    double slopeLow = 0;  // at most the real slope, or 0
};

ChangePointTerms MakeChangePointTerms(const TermModel& model, const TermBand& band);

// The change points of the counts firstCount .. firstCount + kChangeBlock - 1 (firstCount >= 1,
// every count below 2^51), after the pass `start` and up to the pass `last`, in the widest vector
// unit the processor has.
void FindChangePoints(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                      ChangePointBlock& out);
