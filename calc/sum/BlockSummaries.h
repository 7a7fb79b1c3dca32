#pragma once
// How the block summaries are made: the exact kernel, and the filter's batches, single passes and
// exact passes in order. One template for the summaries the sum uses and for the checking ones
// the tests use, which live in a file of their own so that the program does not carry them.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/ExactPasses.h"
#include "calc/sum/TermBatches.h"

namespace block_summaries {

// The filter is taken where its batches' band is expected to hold less than this share s of the
// passes: where its cost, about 0.4 ns a pass in batches and some 5.6 ns more a band pass (the
// branch it mispredicts, the gathering), meets that of every pass by its exact steps, E ns a pass
// by the way the owner takes them (exact_costs::PassCost): 0.4 + s (5.6 + E) = E. That gives the
// shares measured before the lanes: 0.25 with the x87 unit's 2.4 ns (bench: 0.2 of the passes in
// the band cost 3.4 ns a pass against 3.8) and 0.75 with the software type's own steps; with the
// lanes, 0.22 (AVX-512) and 0.39 (AVX2).
template <class X>
double MaxBandShare()
{
    static const double share = [] {
        const double e = exact_costs::PassCost<X>(ChosenInstructionSet());
        return std::max(0.0, (e - 0.4) / (e + 5.6));
    }();
    return share;
}

inline FilterPlan MakePlan(const TermModel& model, bool doublesNearest, int64_t from, int64_t to, double maxShare)
{
    FilterPlan plan;
    plan.from = from;
    plan.to = to;
    if (!doublesNearest || !model.covered || from < kTermBatch || to < from) return plan;
    const int sign = TermSign(model, from, to);
    if (sign == 0) return plan;
    // Every value, with the band's width and the batches' increments, far below 2^51.
    const double largest = std::fabs(model.slope) * std::sqrt(static_cast<double>(to)) + std::fabs(model.offset);
    if (!(largest < kMaxFilteredUnits)) return plan;
    plan.halfWidth = BatchHalfWidth(model, from, to);
    if (!(2 * plan.halfWidth < maxShare)) return plan;
    plan.band = BandFor(TermBound(model, to));
    // Single evaluations cost about as much as a batch of passes: worth it only where the
    // batches' band is wide for their own reasons (the expansion, early on).
    plan.singles = BandShare(plan.band) < plan.halfWidth;
    plan.away = sign > 0;
    plan.active = true;
    return plan;
}

// The summaries with the exact steps for every pass: the kernel alone in a small frame, where the
// x87 integer store and its reload stay cheap (measured: 5 % slower beside the filter's buffers).
template <int kShift, class X>
[[gnu::noinline]] void SummariseExactly(ExactPasses<X>& exact, int shift, int64_t first, int64_t passes,
                                        int64_t blockPasses, BinadeBlock* out)
{
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        BlockGrowth<kShift> growth(shift);
        exact.AddRun(first + done, len, growth);
        *out++ = growth.Summary();
    }
}

// The summaries of the passes first .. first + passes - 1; with kChecked, the same path with every
// decision of the filter compared with the pass's exact steps, every m the exact passes' ways give
// with the type's own steps, and each block's growth with that of every pass's exact steps in
// order (what the merged decided runs and the gathered passes add, and where).
// Every loop here counts over a fixed range: the blocks (blockPasses >= 1 passes each, the last
// shorter), a block's batches of 16 and its passes; none waits or goes back, so each ends.
template <bool kChecked, int kShift, class X>
void Summarise(const BinadeTerms<X>& terms, int64_t first, int64_t passes, int64_t blockPasses, BinadeBlock* out,
               FilterCheck* check)
{
    assert(blockPasses >= 1);
    const WallPassConstants<X> c = terms.scaled;
    const TermModel& model = terms.model;
    const int64_t last = first + passes - 1;
    const FilterPlan plan = first >= terms.plan.from && last <= terms.plan.to
                                ? terms.plan
                                : MakePlan(model, terms.doublesNearest, first, last, MaxBandShare<X>());
    ExactPasses<X> exact(c, terms.doublesNearest, kChecked ? &check->mismatches : nullptr);
    // With the check: the model's distance to the literal term against its bound, and a decision
    // against the exact steps.
    const double bound = kChecked ? TermBound(model, last) : 0;
    const auto checkDeviation = [&](int64_t i) {
        const X literal = WallTerm(X::FromInt(i), c) * ExtendedPowerOfTwo<X>(-terms.shift);  // in units u
        double deviation = 0;
        AddTermToSum(X::FromDouble(TermUnits(model, static_cast<double>(i))) - literal, deviation);
        check->worstShare = std::fmax(check->worstShare, std::fabs(deviation) / bound);
    };
    // The batch's value less the half-width against the literal term less it: within the
    // half-width's share for the errors (all of it but the double rounding's 2^-12).
    const double batchBound = (plan.halfWidth - 0x1p-12) / kUp;
    const auto checkBatch = [&](int64_t i, double low) {
        const X literal = WallTerm(X::FromInt(i), c) * ExtendedPowerOfTwo<X>(-terms.shift);  // in units u
        double deviation = 0;
        AddTermToSum(X::FromDouble(low) - (literal - X::FromDouble(plan.halfWidth)), deviation);
        check->worstBatchShare = std::fmax(check->worstBatchShare, std::fabs(deviation) / batchBound);
    };
    // With the check, every pass's exact steps in pass order: the block's growth as pass by pass
    // (none where a term is beyond the grid: no block holds it).
    BlockGrowth<kShift> byPass(terms.shift);
    bool byPassValid = true;
    const auto exactInOrder = [&](int64_t i) {
        const int64_t m = ExactGridUnits(c, i);
        if (m == std::numeric_limits<int64_t>::min()) {
            byPassValid = false;
        } else {
            byPass.AddExact(m);
        }
        return m;
    };
    // A term too large for the integer store (the indefinite) is too large for any block on the
    // grid to fit: whatever the filter decided there, the sum takes the literal steps.
    const auto beyondGrid = [&](int64_t m) {
        if (m != std::numeric_limits<int64_t>::min()) return false;
        ++check->beyondGrid;
        return true;
    };
    const auto checkDecision = [&](int64_t i, int64_t units) {
        const int64_t m = exactInOrder(i);
        if (beyondGrid(m)) return;
        const ExactUnits exact = ExactNearest(m, terms.shift);
        if (exact.tie || exact.nearest != units) ++check->mismatches;
        checkDeviation(i);
    };

    if (!plan.active) {
        SummariseExactly<kShift>(exact, terms.shift, first, passes, blockPasses, out);
        if constexpr (kChecked) check->exact += passes;
        return;
    }
    // The passes the filter leaves gathered, their exact steps taken together where that pays.
    GatheredPasses<X, kExactPassBatch> gathered(exact, plan.away);
    const auto exactPass = [&](int64_t i, BlockGrowth<kShift>& growth) {
        gathered.Exact(i, growth);
        if constexpr (kChecked) {
            ++check->exact;
            exactInOrder(i);
        }
    };
    // One pass the batches left: the model's own evaluation, else the exact steps.
    const auto single = [&](int64_t i, BlockGrowth<kShift>& growth) {
        const double y = TermUnits(model, static_cast<double>(i));
        const double nearest = NearestUnits(y);
        if (!Decides(plan.band, y, nearest)) {
            exactPass(i, growth);
            return;
        }
        const int64_t units = static_cast<int64_t>(nearest);
        gathered.Decided(units, growth);
        if constexpr (kChecked) {
            ++check->single;
            checkDecision(i, units);
        }
    };
    BatchDecisions decisions;
    int64_t i = first;
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        BlockGrowth<kShift> growth(terms.shift);
        if constexpr (kChecked) {
            byPass = BlockGrowth<kShift>(terms.shift);
            byPassValid = true;
        }
        const int batches = static_cast<int>(len / kTermBatch);
        DecideBatches(model, plan.halfWidth, i, batches, decisions);
        // A run of decided batches taken as one decided step (their units summed where nothing
        // else reads the growth): the growth's sum then stays out of memory across the run.
        int64_t decidedRun = 0;
        bool inRun = false;
        const auto endRun = [&] {
            if (!inRun) return;
            gathered.Decided(decidedRun, growth);
            decidedRun = 0;
            inRun = false;
        };
        // Batches of which the filter decides no pass, in a row: their passes from stretchFrom,
        // stretchLength of them, by their exact steps, as one run where it is long (ExactRun, after
        // what was gathered before them), else gathered. A stretch and a run of decided batches
        // never both wait: each begins by ending the other.
        int64_t stretchFrom = 0;
        int64_t stretchLength = 0;
        const auto endStretch = [&] {
            if (stretchLength >= GatheredPasses<X, kExactPassBatch>::kRunFrom) {
                gathered.ExactRun(stretchFrom, stretchLength, growth);
                if constexpr (kChecked) {
                    check->exact += stretchLength;
                    for (int64_t j = 0; j < stretchLength; ++j) exactInOrder(stretchFrom + j);
                }
            } else {
                for (int64_t j = 0; j < stretchLength; ++j) exactPass(stretchFrom + j, growth);
            }
            stretchLength = 0;
        };
        const auto decidesNone = [&](int b) {
            bool any = false;
            for (int k = 0; k < kTermBatch; ++k) any |= decisions.PassDecided(b, k);
            return !any;
        };
        for (int b = 0; b < batches; ++b) {
            const int64_t from = i + int64_t{kTermBatch} * b;
            if (decisions.decided[b]) {
                if (stretchLength != 0) [[unlikely]] endStretch();
                decidedRun += decisions.units[b];
                inRun = true;
                if constexpr (kChecked) {
                    // The batch gives only its sum: no pass of it may be an exact tie, each
                    // pass's batch value stays within the batch's bound, and the sum is the
                    // exact steps'.
                    check->batched += kTermBatch;
                    const TermBatch batch = MakeTermBatch(model, plan.halfWidth, from);
                    int64_t sum = 0;
                    bool comparable = true;
                    for (int k = 0; k < kTermBatch; ++k) {
                        const int64_t m = exactInOrder(from + k);
                        if (beyondGrid(m)) {
                            comparable = false;
                            continue;
                        }
                        const ExactUnits exact = ExactNearest(m, terms.shift);
                        if (exact.tie) ++check->mismatches;
                        sum += exact.nearest;
                        checkDeviation(from + k);
                        checkBatch(from + k, BatchLow(batch, k));
                    }
                    if (comparable && sum != decisions.units[b]) ++check->mismatches;
                }
                continue;
            }
            endRun();
            if (!plan.singles && decidesNone(b)) {
                if (stretchLength == 0) stretchFrom = from;
                stretchLength += kTermBatch;
                continue;
            }
            endStretch();
            // Pass by pass, in order for the parity of the ties: what the batch decides, then
            // the model's own evaluation where its band is much narrower, then the exact steps.
            for (int k = 0; k < kTermBatch; ++k) {
                if (decisions.PassDecided(b, k)) {
                    const int64_t passUnits = decisions.PassUnits(b, k);
                    gathered.Decided(passUnits, growth);
                    if constexpr (kChecked) {
                        ++check->batched;
                        checkDecision(from + k, passUnits);
                        checkBatch(from + k, BatchLow(MakeTermBatch(model, plan.halfWidth, from), k));
                    }
                } else if (plan.singles) {
                    single(from + k, growth);
                } else {
                    exactPass(from + k, growth);
                }
            }
        }
        endRun();
        endStretch();
        for (int64_t j = int64_t{kTermBatch} * batches; j < len; ++j) single(i + j, growth);
        gathered.Apply(growth);
        i += len;
        *out = growth.Summary();
        if constexpr (kChecked) {
            const BinadeBlock inOrder = byPass.Summary();
            if (byPassValid && (out->growth[0] != inOrder.growth[0] || out->growth[1] != inOrder.growth[1])) {
                ++check->mismatches;
            }
        }
        ++out;
    }
}

}  // namespace block_summaries
