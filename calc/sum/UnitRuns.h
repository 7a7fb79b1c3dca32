#pragma once
// Runs of passes that add the same number of units, summed as count x units.
//
// While the sum stays in one binade, a pass adds round(term / u) units (BinadeBlocks.h). Far out,
// term / u grows by much less than one unit per pass, so the count stays the same for long runs
// of passes. The real term c*sqrt(i) + d grows with i when c > 0, and the filter's bound
// (TermFilter.h) is the sum of two parts taken against that same real term, one for the literal
// steps and one for the double model. So where the run's first pass is certified (by the model's
// evaluation or the model's constants, with the band of the bound at the stretch's last pass) as
// at least K and its last as at most K, every pass between them lies within (K - 1/2, K + 1/2) by
// more than the double rounding's share and adds exactly K units, with no tie. The derivation:
// FILTER.md, "Runs of equal units".
//
// A stretch is walked from one change of the count to the next, the change points of a block of
// counts found and certified at once (ChangePoints.h). Where a certificate fails (a pass in the
// band next to the change), the passes between the last certified below and the first certified
// above take their exact steps, in order, with the tie rule; where the counts are too large
// against the offset for the certificates, the candidates guide a walk by the model's evaluation.

#include <cstdint>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/ChangePoints.h"
#include "calc/sum/PassShares.h"
#include "calc/sum/TermFilter.h"

// Everything a stretch of one binade needs: the exact steps for the passes inside the band, the
// model (the binade's own) and its band for the rest.
template <class X>
struct RunTerms {
    const BinadeTerms<X>* exact = nullptr;
    ChangePointTerms change;
    TermBand band;
};

// The band for passes up to `last`, from the binade's model.
template <class X>
RunTerms<X> MakeRunTerms(const BinadeTerms<X>& exact, int64_t last)
{
    const TermBand band = BandFor(TermBound(exact.model, last));
    return {&exact, MakeChangePointTerms(exact.model, band), band};
}

// Whether runs can sum the passes first .. last of the model's binade at all: the model grows
// with i, decides by a band, every term moves the sum away from zero, and no count times the
// number of passes can wrap 64 bits.
bool RunsCover(const TermModel& model, const TermBand& band, int64_t first, int64_t last);

// For the tests: every pass a run or the model decided, against its exact steps.
struct RunCheck {
    int64_t checked = 0;
    // Decisions the exact steps contradict (an exact tie counts as one), exact passes whose m by
    // another way is not the type's own steps', walks whose growth is not their passes' in order.
    int64_t mismatches = 0;
    // Passes whose term the integer store cannot hold (of 2^(63-g) units or more: only a walk
    // without the binade's limit takes them): not compared.
    int64_t beyondGrid = 0;
};

// Sums the passes first .. last (RunsCover must hold for the band's passes, which include them),
// all assumed inside the binade, onto growth, in order, and stops before the first pass that
// would take growth.Even() above limit (growth.Even() <= limit). Returns the number of passes
// summed. With a check, compares every decision with the exact steps. Instantiated for the x87
// register, where there is one, and for the software type.
template <class X>
int64_t SumUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int64_t limit, BlockGrowth<0>& growth,
                    PassShares& shares, RunCheck* check = nullptr);

// Summarises the passes first .. first + passes - 1 (RunsCover holding for them) in `segments`
// stretches of about equal length, into out[0 .. segments - 1] with their lengths (and, where
// asked, how each stretch's passes were taken). With a check, the same summaries by the same walk,
// every step of it compared with the exact steps.
template <class X>
void SummariseUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t passes, int64_t segments, BinadeBlock* out,
                       int64_t* lengths, PassShares* shares = nullptr, RunCheck* check = nullptr);

// The passes first .. last from a sum of m units on a grid of top p, as long as every pass stays
// strictly inside the binade (as BlockFits asks); returns how many were taken, m the sum after them
// (and, where asked, adds how they were taken).
template <class X>
int64_t WalkUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int top, int64_t& m,
                     PassShares* shares = nullptr);
