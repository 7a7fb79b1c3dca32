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
#include "calc/sum/ExactPassWays.h"
#include "calc/sum/PassNumbers.h"
#include "calc/sum/TermBatches.h"

namespace block_summaries {

// The filter is taken where its batches' band is expected to hold less than this share of the
// passes: where its cost (about 0.4 ns a pass in batches, some 7 ns a band pass with the branch it
// mispredicts) meets the exact kernel's, about 4 ns a pass with the x87 FPU and ten times that
// with the software type (bench: 0.2 of the passes in the band cost 3.4 ns a pass against 3.8).
template <class X>
inline constexpr double kMaxBandShare = 0.75;
#if CYLMASS_EXTENDED_IS_X87
template <>
inline constexpr double kMaxBandShare<X87Register> = 0.25;
#endif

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

// Gathered exact passes are taken by the lanes from this many on (fewer: one by one), the lanes
// taking 16 at the cost of about four passes one by one.
constexpr int kLanesWorthIt = 4;

// The summaries with the exact steps for every pass: the kernel alone in a small frame, where the
// x87 integer store and its reload stay cheap (measured: 5 % slower beside the filter's buffers).
template <int kShift, class X>
[[gnu::noinline]] void SummariseExactly(const BinadeTerms<X>& terms, int64_t first, int64_t passes,
                                        int64_t blockPasses, BinadeBlock* out)
{
    const WallPassConstants<X> c = terms.scaled;
    if constexpr (kExactWaysPay<X>) {
        ExactPassWays ways = ExactWaysFor(c, terms.doublesNearest);
        int64_t m[kIntegerPassBatch];
        for (int64_t done = 0; done < passes; done += blockPasses) {
            const int64_t len = std::min(blockPasses, passes - done);
            BlockGrowth<kShift> growth(terms.shift);
            for (int64_t j = 0; j < len; j += kIntegerPassBatch) {
                const int64_t part = std::min<int64_t>(kIntegerPassBatch, len - j);
                GridUnitsRun(c, ways, first + done + j, part, m);
                growth.AddExactRun(m, part);
            }
            *out++ = growth.Summary();
        }
        return;
    }
    PassNumbers<X> i(first);
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        BlockGrowth<kShift> growth(terms.shift);
        for (int64_t j = 0; j < len; ++j) {
            growth.AddExact(RoundToInteger(WallTerm(i.Value(), c)));
            i.Next();
        }
        *out++ = growth.Summary();
    }
}

// A block's exact passes gathered across its batches and taken together (the lanes take many at
// once), then applied in order, each after the decided units that came before it: the growth's
// even sum meets every tie as it would pass by pass. Decided units are added at once where
// nothing is gathered, else held until the gathered passes are applied; each decided pass marks
// its sign at once, as AddDecided does.
template <int kShift, class X>
class GatheredExact {
public:
    GatheredExact(const WallPassConstants<X>& c, ExactPassWays& ways, bool away) : c_(c), ways_(ways), away_(away) {}

    void Decided(int64_t units, BlockGrowth<kShift>& growth)
    {
        if (count_ == 0) {
            growth.AddDecided(units, away_);
        } else {
            growth.AddDecided(0, away_);
            since_ += units;
        }
    }

    void Exact(int64_t pass, BlockGrowth<kShift>& growth)
    {
        passes_[count_] = pass;
        before_[count_] = since_;
        since_ = 0;
        if (++count_ == kIntegerPassBatch) Apply(growth);
    }

    void Apply(BlockGrowth<kShift>& growth)
    {
        if (count_ == 0) return;
        int64_t m[kIntegerPassBatch];
        if (count_ >= kLanesWorthIt) {
            GridUnitsAt(c_, ways_, passes_, count_, m);
        } else {
            for (int k = 0; k < count_; ++k) m[k] = GridUnitsOne(c_, ways_, passes_[k]);
        }
        for (int k = 0; k < count_; ++k) {
            if (before_[k] != 0) growth.AddDecided(before_[k], away_);
            growth.AddExact(m[k]);
        }
        if (since_ != 0) growth.AddDecided(since_, away_);
        since_ = 0;
        count_ = 0;
    }

private:
    const WallPassConstants<X>& c_;
    ExactPassWays& ways_;
    bool away_;
    int count_ = 0;
    int64_t since_ = 0;
    int64_t passes_[kIntegerPassBatch];
    int64_t before_[kIntegerPassBatch];
};

// The summaries of the passes first .. first + passes - 1; with kChecked, every decision of the
// filter compared with the pass's exact steps.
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
                                : MakePlan(model, terms.doublesNearest, first, last, kMaxBandShare<X>);
    // The sum's exact passes (by the integer pass where it pays), and the check's.
    ExactPassWays ways;
    if constexpr (kExactWaysPay<X>) ways = ExactWaysFor(c, terms.doublesNearest);
    const auto exactM = [&](int64_t i) {
        if constexpr (kExactWaysPay<X>) return GridUnitsOne(c, ways, i);
        return ExactGridUnits(c, i);
    };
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
    // A term too large for the integer store (the indefinite) is too large for any block on the
    // grid to fit: whatever the filter decided there, the sum takes the literal steps.
    const auto beyondGrid = [&](int64_t m) {
        if (m != std::numeric_limits<int64_t>::min()) return false;
        ++check->beyondGrid;
        return true;
    };
    const auto checkDecision = [&](int64_t i, int64_t units) {
        const int64_t m = ExactGridUnits(c, i);
        if (beyondGrid(m)) return;
        const ExactUnits exact = ExactNearest(m, terms.shift);
        if (exact.tie || exact.nearest != units) ++check->mismatches;
        checkDeviation(i);
    };
    // One pass the batches left: the model's own evaluation, else the exact steps.
    const auto single = [&](int64_t i, BlockGrowth<kShift>& growth) {
        const double y = TermUnits(model, static_cast<double>(i));
        const double nearest = NearestUnits(y);
        if (Decides(plan.band, y, nearest)) {
            const int64_t units = static_cast<int64_t>(nearest);
            growth.AddDecided(units, plan.away);
            if constexpr (kChecked) {
                ++check->single;
                checkDecision(i, units);
            }
        } else {
            growth.AddExact(exactM(i));
            if constexpr (kChecked) ++check->exact;
        }
    };

    if (!plan.active) {
        SummariseExactly<kShift>(terms, first, passes, blockPasses, out);
        if constexpr (kChecked) check->exact += passes;
        return;
    }
    // Where the lanes pay, the exact passes are gathered (not in the checking summaries, which
    // compare each decision where it is taken).
    constexpr bool kGathers = !kChecked && kLanePassPays<X>;
    GatheredExact<kShift, X> gathered(c, ways, plan.away);
    const auto gatheredSingle = [&](int64_t i, BlockGrowth<kShift>& growth) {
        const double y = TermUnits(model, static_cast<double>(i));
        const double nearest = NearestUnits(y);
        if (Decides(plan.band, y, nearest)) {
            gathered.Decided(static_cast<int64_t>(nearest), growth);
        } else {
            gathered.Exact(i, growth);
        }
    };
    BatchDecisions decisions;
    int64_t i = first;
    for (int64_t done = 0; done < passes; done += blockPasses) {
        const int64_t len = std::min(blockPasses, passes - done);
        BlockGrowth<kShift> growth(terms.shift);
        const int batches = static_cast<int>(len / kTermBatch);
        DecideBatches(model, plan.halfWidth, i, batches, decisions);
        // A run of decided batches taken as one decided step (their units summed where nothing
        // else reads the growth): the growth's sum then stays out of memory across the run.
        int64_t decidedRun = 0;
        bool inRun = false;
        const auto endRun = [&] {
            if (!inRun) return;
            if constexpr (kGathers) {
                gathered.Decided(decidedRun, growth);
            } else {
                growth.AddDecided(decidedRun, plan.away);
            }
            decidedRun = 0;
            inRun = false;
        };
        for (int b = 0; b < batches; ++b) {
            const int64_t from = i + int64_t{kTermBatch} * b;
            if (decisions.decided[b]) {
                if constexpr (!kChecked) {
                    decidedRun += decisions.units[b];
                    inRun = true;
                    continue;
                }
                growth.AddDecided(decisions.units[b], plan.away);
                if constexpr (kChecked) {
                    // The batch gives only its sum: no pass of it may be an exact tie, each
                    // pass's batch value stays within the batch's bound, and the sum is the
                    // exact steps'.
                    check->batched += kTermBatch;
                    const TermBatch batch = MakeTermBatch(model, plan.halfWidth, from);
                    int64_t sum = 0;
                    bool comparable = true;
                    for (int k = 0; k < kTermBatch; ++k) {
                        const int64_t m = ExactGridUnits(c, from + k);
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
            // Pass by pass, in order for the parity of the ties: what the batch decides, then
            // the model's own evaluation where its band is much narrower, then the exact steps.
            if constexpr (kGathers) {
                for (int k = 0; k < kTermBatch; ++k) {
                    if (decisions.PassDecided(b, k)) {
                        gathered.Decided(decisions.PassUnits(b, k), growth);
                    } else if (plan.singles) {
                        gatheredSingle(from + k, growth);
                    } else {
                        gathered.Exact(from + k, growth);
                    }
                }
                continue;
            }
            for (int k = 0; k < kTermBatch; ++k) {
                if (decisions.PassDecided(b, k)) {
                    const int64_t passUnits = decisions.PassUnits(b, k);
                    growth.AddDecided(passUnits, plan.away);
                    if constexpr (kChecked) {
                        ++check->batched;
                        checkDecision(from + k, passUnits);
                        checkBatch(from + k, BatchLow(MakeTermBatch(model, plan.halfWidth, from), k));
                    }
                } else if (plan.singles) {
                    single(from + k, growth);
                } else {
                    growth.AddExact(exactM(from + k));
                    if constexpr (kChecked) ++check->exact;
                }
            }
        }
        endRun();
        if constexpr (kGathers) {
            for (int64_t j = int64_t{kTermBatch} * batches; j < len; ++j) gatheredSingle(i + j, growth);
            gathered.Apply(growth);
        } else {
            for (int64_t j = int64_t{kTermBatch} * batches; j < len; ++j) single(i + j, growth);
        }
        i += len;
        *out++ = growth.Summary();
    }
}

}  // namespace block_summaries
