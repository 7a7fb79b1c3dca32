#pragma once
// The filter's fast evaluation: passes in batches of 16, each pass's term / u taken from a
// second-order expansion of the model around its batch's middle (one square root per batch, not
// per pass), every pass's decision a comparison of two roundings to an integer. Vectorised, in
// versions for the wider instruction sets (InstructionSets.h). The derivation of the half-width
// is in FILTER.md.

#include <cmath>
#include <cstdint>
#include <span>

#include "calc/sum/InstructionSets.h"
#include "calc/sum/TermFilter.h"

constexpr int kTermBatch = 16;
constexpr int kMaxTermBatches = 64;  // 1024 passes, the longest block

// The half-width w of the batches' band for passes first .. last (first >= kTermBatch): a pass is
// decided when its evaluation y leaves no half-integer within w, which covers the model's bound,
// the expansion's own error and roundings, and the 1/4096 of the sum's double rounding.
// At least 1/2 where nothing can be decided.
double BatchHalfWidth(const TermModel& model, int64_t first, int64_t last);

// One batch's expansion around its middle pass x = batchFirst + 8: pass x + j (-8 <= j <= 7) is
// taken as y(x) + j*d1 + j^2*d2, less and plus the half-width.
struct TermBatch {
    double low = 0;   // y(x) - w
    double high = 0;  // y(x) + w
    double d1 = 0;    // slope / (2 sqrt x)
    double d2 = 0;    // -slope / (8 x sqrt x)
};

// x: the batch's middle pass (a whole number, exact as a double).
[[gnu::always_inline]] inline TermBatch MakeTermBatchAt(const TermModel& model, double halfWidth, double x)
{
    const double root = std::sqrt(x);
    const double inverse = 1.0 / root;
    const double y = model.slope * root + model.offset;  // the model's own evaluation at x
    TermBatch batch;
    batch.low = y - halfWidth;
    batch.high = y + halfWidth;
    batch.d1 = (0.5 * model.slope) * inverse;
    batch.d2 = (-0.25 * batch.d1) * (inverse * inverse);
    return batch;
}

inline TermBatch MakeTermBatch(const TermModel& model, double halfWidth, int64_t batchFirst)
{
    return MakeTermBatchAt(model, halfWidth, static_cast<double>(batchFirst + kTermBatch / 2));
}

// The increment j*d1 + j^2*d2 as every evaluation of a batch computes it (lanes or one value;
// written to `step`, so that no vector of lanes is passed by value).
template <class V>
[[gnu::always_inline]] inline void BatchStep(const V& d1, const V& d2, double j, V& step)
{
    step = j * (j * d2 + d1);
}

// Pass batchFirst + k of a batch (0 <= k < 16): whether it is decided, that is whether its values
// less and plus the half-width round to one integer, which is then its units.
inline bool DecideInBatch(const TermBatch& batch, int k, int64_t& units)
{
    double step;
    BatchStep(batch.d1, batch.d2, static_cast<double>(k - kTermBatch / 2), step);
    const double low = (step + batch.low) + kRoundingShift;
    const double high = (step + batch.high) + kRoundingShift;
    units = static_cast<int64_t>(low - kRoundingShift);
    return low == high;
}

// The batch's value less the half-width for pass batchFirst + k, as the decision takes it.
inline double BatchLow(const TermBatch& batch, int k)
{
    double step;
    BatchStep(batch.d1, batch.d2, static_cast<double>(k - kTermBatch / 2), step);
    return step + batch.low;
}

// The decisions of a block's batches: batch b < batches covers passes first + 16b ..
// first + 16b + 15.
struct BatchDecisions {
    // When every pass of batch b is decided, decided[b] and its units, the sum of round(term / u).
    bool decided[kMaxTermBatches];
    int64_t units[kMaxTermBatches];
    // Pass k of every batch: bits(low + kRoundingShift) and whether high rounds elsewhere.
    uint64_t lowBits[kTermBatch][kMaxTermBatches];
    uint64_t differ[kTermBatch][kMaxTermBatches];

    bool PassDecided(int b, int k) const { return differ[k][b] == 0; }
    int64_t PassUnits(int b, int k) const { return static_cast<int64_t>(lowBits[k][b] - kRoundingShiftBits); }
};

// Decides the batches of the passes from first on. The model's values must stay below
// kMaxFilteredUnits. By the version for the chosen instruction set.
void DecideBatches(const TermModel& model, double halfWidth, int64_t first, int batches, BatchDecisions& out);

// DecideBatches' versions (InstructionSets.h), every one giving the plain one's bits.
using BatchDecider = void (*)(const TermModel&, double, int64_t, int, BatchDecisions&);
std::span<const KernelVersion<BatchDecider>> BatchDeciderVersions();
