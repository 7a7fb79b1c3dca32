#pragma once
// Where the number of units a pass adds steps up, for a block of consecutive counts at once.
//
// Inside one binade the model of the term in units, c*sqrt(i) + d (TermFilter.h), grows with i
// when c > 0. Pass j then holds the change from K - 1 to K when the model is decided below the
// band around K - 1/2 at pass j - 1 and above it at pass j. Solved for the pass, in real
// arithmetic with the model's double constants c and d:
//   c*sqrt(j) + d > K - edge          where  j > ((K - edge - d) / c)^2,
//   c*sqrt(j - 1) + d < K - 1 + edge  where  j - 1 < ((K - 1 + edge - d) / c)^2,
// edge the band's (TermBand). Both squares are computed in double and rounded outwards by far
// more than their roundings can add, so the candidate j (the first integer above the first) is
// certified wherever it also lies below the second plus one. The j of different counts do not
// depend on one another: a block of them is one vector loop, with no square root. Why a run
// between two certified change points adds its count at every pass: UnitRuns.h.

#include <cstdint>
#include <span>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/TermFilter.h"

// Counts per block: enough to hide the loop's set-up, few enough that a block past the end of
// a stretch costs little.
constexpr int kChangeBlock = 64;

struct ChangePointBlock {
    // j for the count firstCount + v, the first pass certified above the band around count - 1/2
    // (maybe far beyond the last pass); the change point where checked.
    alignas(64) int64_t pass[kChangeBlock];
    // Nonzero where certified, following the one before (the start for the first) and at most at
    // the last pass.
    alignas(64) int64_t checked[kChangeBlock];
    // Every pass below this is certified below the band around count - 1/2 (negative: none).
    alignas(64) double below[kChangeBlock];
    // Where sumsExact: the units of the run that ends before each pass, the count before it times
    // its passes since the pass before (the start for the first). Their sums over the block stay
    // below 2^51.
    alignas(64) int64_t units[kChangeBlock];
    bool sumsExact = false;
};

// The model's constants and the band, for the passes of one binade up to a last pass.
struct ChangePointTerms {
    double offset = 0;
    double inverseSlope = 0;  // of a positive slope
    double edge = 0;
};

ChangePointTerms MakeChangePointTerms(const TermModel& model, const TermBand& band);

// The change points of the counts firstCount .. firstCount + kChangeBlock - 1 (every count below
// 2^42, firstCount at least 2 and at least twice the offset plus one: see the .cpp), after the
// pass `start` and up to the pass `last`, by the version for the chosen instruction set.
void FindChangePoints(const ChangePointTerms& terms, int64_t firstCount, int64_t start, int64_t last,
                      ChangePointBlock& out);

// FindChangePoints' versions (InstructionSets.h), every one giving the plain one's bits.
using ChangePointFinder = void (*)(const ChangePointTerms&, int64_t, int64_t, int64_t, ChangePointBlock&);
std::span<const KernelVersion<ChangePointFinder>> ChangePointVersions();
