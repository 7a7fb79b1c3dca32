#pragma once
// Runs of passes that add the same number of units, summed as count x units.
//
// While the sum stays in one binade, a pass adds round(term / u) units (BinadeBlocks.h). Far out,
// term / u grows by much less than one unit per pass, so the count stays the same for long runs
// of passes. The real term c*sqrt(i) + d grows with i when c > 0, and the filter's bound
// (TermFilter.h) is the sum of two parts taken against that same real term, one for the literal
// steps and one for the double model. So where the model decides the run's first pass as at least
// K and its last as at most K, each by the band of the bound at the stretch's last pass, every
// pass between them lies within (K - 1/2, K + 1/2) by more than the double rounding's u/4096 and
// adds exactly K units, with no tie. The derivation: FILTER.md, "Runs of equal units".
//
// A stretch is walked from one change of the count to the next, the change points of a block of
// counts found at once (ChangePoints.h). Where a check fails (a pass inside the band next to a
// change, or a candidate one pass off) the change is found by walking its neighbourhood, and the
// passes there are decided one by one: by the model where its band decides them, else by the
// exact term with the tie rule.

#include <cstdint>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ChangePoints.h"
#include "calc/sum/TermFilter.h"

// Everything a stretch of one binade needs: the exact steps for the passes inside the band, the
// model and its band for the rest.
template <class X>
struct RunTerms {
    BinadeTerms<X> exact;
    ChangePointTerms change;  // the model and the band's edge
    TermBand band;
};

// The band for passes up to `last`; the model's slope must be positive.
template <class X>
RunTerms<X> MakeRunTerms(const BinadeTerms<X>& exact, const TermModel& model, int64_t last)
{
    const TermBand band = BandFor(TermBound(model, last));
    return {exact, MakeChangePointTerms(model, band), band};
}

// How many passes were decided by runs, one by one by the model, and by the exact term.
struct PassShares {
    int64_t runs = 0;
    int64_t filtered = 0;
    int64_t exact = 0;
};

// A stretch's growth in units, as BinadeBlocks counts it: for an even sum at its start, and how
// far an odd start is ahead (0 before the first tie, then -1, 0 or +1).
struct RunGrowth {
    int64_t even = 0;
    int64_t oddLead = 0;
};

// Whether runs can sum the passes first .. last of the model's binade at all: the model grows
// with i, decides by a band, every term is positive, and no count times the number of passes
// can wrap 64 bits.
bool RunsCover(const TermModel& model, const TermBand& band, int64_t first, int64_t last);

// Sums the passes first .. last (RunsCover must hold), all assumed inside the binade, onto growth,
// in order, and stops before the first pass that would take growth.even above limit (limit >= 0
// and growth.even <= limit). Returns the number of passes summed. Instantiated for the x87
// register, where there is one, and for the software type.
template <class X>
int64_t SumUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int64_t limit, RunGrowth& growth,
                    PassShares& shares);
