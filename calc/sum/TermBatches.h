#pragma once
// The filter's fast evaluation: passes in batches of 16, each pass's term / u taken from a
// second-order expansion of the model around its batch's middle (one square root per batch, not
// per pass), every pass's decision a comparison of two roundings to an integer. Vectorised, in
// versions for the wider vector units (VectorUnits.h). The derivation of the half-width is in
// FILTER.md.

#include <cstdint>

#include "calc/sum/TermFilter.h"

constexpr int kTermBatch = 16;
constexpr int kMaxTermBatches = 64;  // 1024 passes, the longest block

// The half-width w of the batches' band for passes first .. last (first >= kTermBatch): a pass is
// decided when its evaluation y leaves no half-integer within w, which covers the model's bound,
// the expansion's own error and roundings, and the 1/4096 of the sum's double rounding.
// At least 1/2 where nothing can be decided.
double BatchHalfWidth(const TermModel& model, int64_t first, int64_t last);

// For batch b < batches (at most kMaxTermBatches) of the passes from first on, passes
// first + 16b .. first + 16b + 15: their units, the sum of round(term / u), when every pass of it
// is decided; else decided[b] is false and units[b] means nothing. The model's values must stay
// below kMaxFilteredUnits.
void DecideBatches(const TermModel& model, double halfWidth, int64_t first, int batches, int64_t* units,
                   bool* decided);
