#include "calc/sum/UnitRuns.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"
#include "calc/sum/FloatFields.h"
#include "calc/sum/ExactPasses.h"

namespace {

// How a walk takes its passes: to a limit, each pass's growth known as it is taken; for a
// summary, far from any limit, the exact passes gathered and taken a few at a time (their square
// roots then overlap, the parity of each tie still the sum's at its place); and each of them
// checked.
enum class WalkMode { kToLimit, kSummary, kToLimitChecked, kSummaryChecked };

// One stretch's walk: the passes are taken in order, each exactly once, by a run, by the model
// alone or by the exact term; `next` is the first pass not taken yet. The counts are held here,
// not behind references, so that they stay in registers. Checked, the walk takes the program's
// own path, and what each step takes (a pass the model decides, a run, a row of runs taken at
// once) is compared with the exact steps of every pass it covers, every m the exact passes' ways
// give with the type's own steps, and the walk's growth at its end with that of every pass's exact
// steps in order (what the gathered passes add, and where).
// Invariant: growth_.Even() <= limit_, from the start (Sum takes nothing where it does not hold)
// and after every step, as each step takes only what fits; so the room left is never negative
// and no step takes a negative number of passes: `next` never moves back.
template <WalkMode kMode, class X>
class Walk {
public:
    static constexpr bool kChecked = kMode == WalkMode::kToLimitChecked || kMode == WalkMode::kSummaryChecked;
    static constexpr bool kSummary = kMode == WalkMode::kSummary || kMode == WalkMode::kSummaryChecked;
    // A summary's exact passes gathered at most this many at once (gathered_).
    static constexpr int kGathered = 64;

    Walk(const RunTerms<X>& terms, int64_t first, int64_t limit, const BlockGrowth<0>& growth, const PassShares& shares,
         RunCheck* check)
        : terms_(terms), limit_(limit), growth_(growth), shares_(shares), check_(check), next(first),
          exact_(terms.exact->scaled, terms.exact->doublesNearest, kChecked ? &check->mismatches : nullptr),
          gathered_(exact_, true), inOrder_(growth)
    {
        assert(kSummary || growth_.Even() <= limit_);
    }

    int64_t Room() const
    {
        const int64_t room = limit_ - growth_.Even();
        assert(kSummary || room >= 0);
        return room;
    }

    // The model at pass i; a walk asks for the same few passes more than once.
    double Units(int64_t i)
    {
        Known& known = known_[i & 3];
        if (known.pass != i) known = {i, TermUnits(terms_.exact->model, static_cast<double>(i))};
        return known.units;
    }

    // Whether the model decides pass i, and as what.
    bool Decided(int64_t i, int64_t& units)
    {
        const double y = Units(i);
        const double nearest = NearestUnits(y);
        units = static_cast<int64_t>(nearest);
        return Decides(terms_.band, y, nearest);
    }

    // Pass `next` on its own. False, taking nothing, where it would pass the limit.
    bool TakeSingle()
    {
        if constexpr (kSummary) {
            int64_t units;
            if (Decided(next, units)) {
                if constexpr (kChecked) Check(next, next + 1, units);
                Add(units);
                ++shares_.filtered;
            } else {
                Gather(next);
                ++shares_.exact;
            }
            ++next;
            return true;
        }
        int64_t units;
        BlockGrowth<0> after = growth_;
        const bool decided = Decided(next, units);
        if (decided) {
            after.AddDecided(units, true);
        } else if (!AddExactFitting(after, ExactM(next))) {
            return false;
        }
        if (after.Even() > limit_) return false;
        if constexpr (kChecked) {
            if (decided) {
                Check(next, next + 1, units);
            } else {
                ExactInOrder(next);
            }
        }
        growth_ = after;
        ++(decided ? shares_.filtered : shares_.exact);
        ++next;
        return true;
    }

    // Pass `next` by its exact steps, where the model is known not to decide it. False, taking
    // nothing, where it would pass the limit.
    bool TakeExact()
    {
        if constexpr (kSummary) {
            Gather(next);
        } else {
            BlockGrowth<0> after = growth_;
            if (!AddExactFitting(after, ExactM(next)) || after.Even() > limit_) return false;
            growth_ = after;
            if constexpr (kChecked) ExactInOrder(next);
        }
        ++shares_.exact;
        ++next;
        return true;
    }

    // The passes next .. end - 1 (end >= next) by their exact steps, where the model is known not
    // to decide them. A summary takes a long stretch as one run of consecutive passes after the
    // passes gathered before it (GatheredPasses::ExactRun): the worst inputs' band crossings are
    // hundreds of passes long, a sixth of their passes. False, as TakeExact, where a walk to a
    // limit stops inside it.
    bool TakeExactTo(int64_t end)
    {
        if constexpr (kSummary) {
            if (end - next >= GatheredPasses<X, kGathered>::kRunFrom) {
                gathered_.ExactRun(next, end - next, growth_);
                if constexpr (kChecked) {
                    for (int64_t i = next; i < end; ++i) ExactInOrder(i);
                }
                shares_.exact += end - next;
                next = end;
                return true;
            }
        }
        while (next < end) {
            if (!TakeExact()) return false;
        }
        return true;
    }

    // The passes next .. end - 1, known to add `added` units in all and to fit the limit.
    void TakeRuns(int64_t end, int64_t added)
    {
        assert(end >= next && added >= 0 && added <= Room());
        if constexpr (kChecked) CheckSum(next, end, added);
        Add(added);
        shares_.runs += end - next;
        next = end;
    }

    // The passes next .. end - 1 (end >= next), which add `units` each. False, taking as many as
    // fit (none where the room is gone), where they would pass the limit.
    bool TakeRun(int64_t end, int64_t units)
    {
        assert(end >= next);
        int64_t count = end - next;
        const int64_t room = Room();
        const bool fits = units * count <= room;  // no wrap: RunsCover
        // Not fitting, units * count > room: units > 0 wherever the room is.
        if (!fits) count = room > 0 ? room / units : 0;
        if constexpr (kChecked) CheckSum(next, next + count, units * count);
        Add(units * count);
        shares_.runs += count;
        next += count;
        return fits;
    }

    const RunTerms<X>& terms_;
    const int64_t limit_;
    BlockGrowth<0> growth_;
    PassShares shares_;
    RunCheck* check_;
    int64_t next;
    struct Known {
        int64_t pass = 0;  // none
        double units = 0;
    } known_[4];
    ExactPasses<X> exact_;
    // Summary: exact passes not yet taken, each with the units since the one before; enough that
    // the lanes' cost of a call (their batch's ends and binades) is small against its passes'.
    GatheredPasses<X, kGathered> gathered_;
    // Checked: every pass taken, by its exact steps in order, and whether all were on the grid.
    BlockGrowth<0> inOrder_;
    bool inOrderValid_ = true;

    int64_t ExactM(int64_t i) const { return exact_.One(i); }

    // A pass's exact m onto the growth, where it is a term at all on the grid: the integer store's
    // indefinite (a term of 2^(63-g) units or more, beyond any binade of the grid) is not, and a
    // walk to a limit takes no such pass (a summary's growth marks it, BlockGrowth::Summary).
    static bool AddExactFitting(BlockGrowth<0>& growth, int64_t m)
    {
        if (m == std::numeric_limits<int64_t>::min()) return false;
        growth.AddExact(m);
        return true;
    }

    // Units every start adds alike: straight on, or after the gathered passes.
    void Add(int64_t units)
    {
        if constexpr (kSummary) {
            gathered_.Decided(units, growth_);
        } else {
            growth_.AddDecided(units, true);
        }
    }

    void Gather(int64_t i)
    {
        gathered_.Exact(i, growth_);
        if constexpr (kChecked) ExactInOrder(i);
    }

    // The gathered passes, their exact steps side by side, then in order with what came between.
    void TakeGathered() { gathered_.Apply(growth_); }

    // Checked: pass i, taken by its exact steps, onto the passes in order.
    void ExactInOrder(int64_t i)
    {
        const int64_t m = ExactGridUnits(terms_.exact->scaled, i);
        if (m == std::numeric_limits<int64_t>::min()) {
            inOrderValid_ = false;
        } else {
            inOrder_.AddExact(m);
        }
    }

    // Checked, at the walk's end: its growth against the passes' exact steps in order.
    void CheckGrowth()
    {
        if (!inOrderValid_) return;
        const BinadeBlock got = growth_.Summary();
        const BinadeBlock want = inOrder_.Summary();
        if (got.growth[0] != want.growth[0] || got.growth[1] != want.growth[1]) ++check_->mismatches;
    }

    // Pass i has exactly `units` by its exact steps, and is no tie.
    void Check(int64_t i, int64_t end, int64_t units) { CheckSum(i, end, units * (end - i)); }

    // The passes from .. end - 1 add exactly `added` units by their exact steps, and none is a
    // tie (whose q a run could not know): what the walk took, against the literal steps.
    void CheckSum(int64_t from, int64_t end, int64_t added)
    {
        int64_t exactSum = 0;
        int64_t ties = 0;
        for (int64_t i = from; i < end; ++i) {
            // The type's own steps, not the ways the walk took them by.
            const int64_t m = ExactGridUnits(terms_.exact->scaled, i);
            if (m == std::numeric_limits<int64_t>::min()) {
                check_->beyondGrid += end - from;
                inOrderValid_ = false;
                return;
            }
            inOrder_.AddExact(m);
            const ExactUnits exact = ExactNearest(m, terms_.exact->shift);
            ties += exact.tie;
            exactSum += exact.nearest;
        }
        check_->mismatches += ties + (exactSum != added ? 1 : 0);
        check_->checked += end - from;
    }
};

// The passes walk.next .. last, in named steps, until the limit stops them.
//
// Why it ends: every pass is taken by TakeSingle, TakeExact, TakeRun or TakeRuns, each of which
// moves walk.next forward by what it takes and never back (Walk's invariant), and every loop
// either takes a pass a turn, ends, or moves a bounded index: the loops of TakeSingle and
// TakeExact take a pass a turn or return; `end` and a run's end only move down, to walk.next - 1
// at most; in a block of counts, each turn of Step 4 moves the change index v up by at least one
// (count = CountBefore(v) throughout), and each block moves count up by at least one, to
// lastCount at most. The walk never goes past `last`: runs end at change points or at `end`, and
// the passes one by one stop at `last` or at the pass decided as at least the next count, which
// `end` is.
template <WalkMode kMode, class X>
class StretchWalk {
public:
    StretchWalk(Walk<kMode, X>& walk, int64_t last) : walk_(walk), terms_(walk.terms_), last_(last) {}

    void Take()
    {
        if (!TakeUndecidedStart()) return;
        FindDecidedEnd();
        // More changes than passes: the passes one by one cost less than the changes.
        if (walk_.next <= end_ && lastCount_ - count_ > end_ - walk_.next) {
            TakeOneByOne();
            return;
        }
        while (walk_.next <= end_ && count_ < lastCount_) {
            [[maybe_unused]] const int64_t countBefore = count_;
            PlanCounts();
            switch (TakeCounts()) {
            case Turn::kStop: return;
            case Turn::kToEnd: assert(walk_.next > end_); break;
            case Turn::kOn: break;
            }
            assert(count_ > countBefore || walk_.next > end_);
        }
        TakeLastRun();
        assert(walk_.next <= last_ + 1);
    }

private:
    // How a step leaves the walk: go on, stopped by the limit, or past the decided end.
    enum class Turn { kOn, kStop, kToEnd };

    // Step 1. Passes one by one up to the first the model decides, whose count starts the runs.
    bool TakeUndecidedStart()
    {
        while (walk_.next <= last_ && !walk_.Decided(walk_.next, count_)) {
            if (!walk_.TakeSingle()) return false;
        }
        return true;
    }

    // Step 2. The last pass the model decides, and its count: the runs end there.
    void FindDecidedEnd()
    {
        end_ = last_;
        while (end_ >= walk_.next && !walk_.Decided(end_, lastCount_)) --end_;
    }

    void TakeOneByOne()
    {
        while (walk_.next <= last_ && walk_.TakeSingle()) {
        }
    }

    // Step 3. The change points of the next block of counts after count_. Where the offset is as
    // large as the counts, the certificates' error analysis does not hold: the candidates there
    // only guide the walk (the band's edge of 1/2 puts them at the crossings of the
    // half-integers themselves).
    void PlanCounts()
    {
        firstCount_ = count_ + 1;
        certified_ =
            firstCount_ >= 2 && 2 * terms_.change.offset <= static_cast<double>(firstCount_ - 1);
        if (certified_) {
            FindChangePoints(terms_.change, firstCount_, walk_.next, end_, block_);
        } else {
            ChangePointTerms guide = terms_.change;
            guide.edge = 0.5;
            FindChangePoints(guide, firstCount_, walk_.next, end_, block_);
            for (int64_t& checked : block_.checked) checked = 0;
        }
        counts_ = std::min<int64_t>(kChangeBlock, lastCount_ - count_);
    }

    // The count of the run before change v of the block, and after it.
    int64_t CountBefore(int64_t v) const { return firstCount_ + v - 1; }

    // Whether change v is certified and still ahead of the walk.
    bool CertifiedAhead(int64_t v, int64_t from) const { return block_.checked[v] && block_.pass[v] > from; }

    // Step 4. The block's counts in order: the certified changes in runs, the others by their
    // neighbourhoods.
    Turn TakeCounts()
    {
        int64_t v = 0;
        while (v < counts_) {
            [[maybe_unused]] const int64_t vBefore = v;
            v = TakeCertifiedRuns(v);
            if (v == counts_) return Turn::kOn;
            if (CertifiedAhead(v, walk_.next)) {
                // The limit stopped the runs before this certified change: as far as it lets.
                walk_.TakeRun(block_.pass[v], count_);
                return Turn::kStop;
            }
            const Turn turn = certified_ ? CrossCertifiedBand(v) : CrossUncertifiedChange(v);
            if (turn != Turn::kOn) return turn;
            assert(v > vBefore);
        }
        return Turn::kOn;
    }

    // Step 4a. The certified changes in a row from v: the run up to each holds count units a
    // pass, the next starts certified. All at once where their units are known exactly and fit
    // the limit, else one at a time as far as the limit lets them. Returns the first change not
    // taken, count_ the count before it.
    int64_t TakeCertifiedRuns(int64_t v)
    {
        if (block_.sumsExact && CertifiedAhead(v, walk_.next)) {
            int64_t added = count_ * (block_.pass[v] - walk_.next);  // no wrap: RunsCover
            int64_t u = v + 1;
            while (u < counts_ && block_.checked[u]) added += block_.units[u++];
            if (added <= walk_.Room()) {
                walk_.TakeRuns(block_.pass[u - 1], added);
                count_ = CountBefore(u);
                v = u;
                if (v == counts_) return v;
            }
        }
        int64_t next = walk_.next, added = 0;
        const int64_t room = walk_.Room();
        while (v < counts_ && CertifiedAhead(v, next)) {
            const int64_t add = count_ * (block_.pass[v] - next);  // no wrap: RunsCover
            if (add > room - added) break;
            added += add;
            next = block_.pass[v];
            count_ = CountBefore(v + 1);
            ++v;
        }
        walk_.TakeRuns(next, added);
        return v;
    }

    // Step 4b. A certified block's change v whose neighbourhood is in the band: the run ends at
    // the last pass certified below the band, the next starts at the first certified above it;
    // the passes between, the band's image (its half-width and the squares' margins), by their
    // exact steps.
    Turn CrossCertifiedBand(int64_t& v)
    {
        const int64_t runEnd = LastBelow(block_.below[v], walk_.next - 1, end_);
        if (!walk_.TakeRun(runEnd + 1, count_)) return Turn::kStop;
        const int64_t above = std::min(block_.pass[v], end_ + 1);
        if (!walk_.TakeExactTo(above)) return Turn::kStop;
        if (walk_.next > end_) return Turn::kToEnd;
        ++v;
        count_ = CountBefore(v);
        return Turn::kOn;
    }

    // Step 4c. An uncertified change v: the run ends at the last pass the model decides as at most
    // the count (a pass before the run's start leaves it empty); after it, passes one by one up to
    // the first the model decides as more, whose count may skip changes.
    Turn CrossUncertifiedChange(int64_t& v)
    {
        int64_t runEnd = std::clamp(block_.pass[v], walk_.next + 1, end_ + 1) - 1;
        while (runEnd >= walk_.next && !(walk_.Units(runEnd) - static_cast<double>(count_) < terms_.band.edge)) {
            --runEnd;
        }
        if (!walk_.TakeRun(runEnd + 1, count_)) return Turn::kStop;
        const int64_t up = count_ + 1;
        int64_t reached;
        while (!(walk_.Decided(walk_.next, reached) && reached >= up)) {
            if (!walk_.TakeSingle()) return Turn::kStop;
        }
        assert(walk_.next <= end_);
        count_ = reached;
        v = count_ + 1 - firstCount_;
        return Turn::kOn;
    }

    // Step 5. The last run, up to the decided end, then the passes after it one by one.
    void TakeLastRun()
    {
        if (walk_.next <= end_ && !walk_.TakeRun(end_ + 1, count_)) return;
        TakeOneByOne();
    }

    Walk<kMode, X>& walk_;
    const RunTerms<X>& terms_;
    const int64_t last_;
    int64_t end_ = 0;        // the last pass the model decides
    int64_t count_ = 0;      // the count of the run that starts at walk_.next
    int64_t lastCount_ = 0;  // end_'s
    // The block of counts being taken: its first count, whether it is certified, how many.
    int64_t firstCount_ = 0;
    bool certified_ = false;
    int64_t counts_ = 0;
    ChangePointBlock block_;
};

}  // namespace

bool RunsCover(const TermModel& model, const TermBand& band, int64_t first, int64_t last)
{
    if (!model.covered || !(model.slope > 0) || band.edge <= 0 || first < 1 || last < first) return false;
    if (TermSign(model, first, last) != 1) return false;
    // The largest count, rounded up generously.
    const double most = TermUnits(model, static_cast<double>(last)) * (1 + 0x1p-40) + 2;
    return most < kMaxFilteredUnits && most * static_cast<double>(last - first + 1) < 0x1p62;
}

template <WalkMode kMode, class X>
int64_t Sum(const RunTerms<X>& terms, int64_t first, int64_t last, int64_t limit, BlockGrowth<0>& growth,
            PassShares& shares, RunCheck* check)
{
    // Nothing fits where the growth is already at the limit's edge (a sum two units below its
    // binade's top, say): nothing is taken and the caller takes the pass by its literal steps.
    if (growth.Even() > limit) return 0;
    Walk<kMode, X> walk(terms, first, limit, growth, shares, check);
    StretchWalk<kMode, X>(walk, last).Take();
    if constexpr (Walk<kMode, X>::kSummary) walk.TakeGathered();
    if constexpr (Walk<kMode, X>::kChecked) walk.CheckGrowth();
    growth = walk.growth_;
    shares = walk.shares_;
    return walk.next - first;
}

template <class X>
int64_t SumUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int64_t limit, BlockGrowth<0>& growth,
                    PassShares& shares, RunCheck* check)
{
    if (check != nullptr) return Sum<WalkMode::kToLimitChecked>(terms, first, last, limit, growth, shares, check);
    return Sum<WalkMode::kToLimit>(terms, first, last, limit, growth, shares, nullptr);
}

template <class X>
void SummariseUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t passes, int64_t segments, BinadeBlock* out,
                       int64_t* lengths, PassShares* shares, RunCheck* check)
{
    // Far above any growth a binade holds, far below a wrap.
    constexpr int64_t kCap = int64_t{1} << 60;
    int64_t from = first;
    for (int64_t s = 0; s < segments; ++s) {
        const int64_t len = (passes * (s + 1)) / segments - (from - first);
        BlockGrowth<0> growth(terms.exact->shift);
        PassShares stretchShares;
        BinadeBlock block;
        const int64_t taken =
            check != nullptr
                ? Sum<WalkMode::kSummaryChecked>(terms, from, from + len - 1, kCap, growth, stretchShares, check)
                : Sum<WalkMode::kSummary>(terms, from, from + len - 1, kCap, growth, stretchShares, nullptr);
        if (taken == len) {
            block = growth.Summary();
        } else {
            block.low = -kMixedSigns;  // no start fits
            block.high = kMixedSigns;
        }
        out[s] = block;
        lengths[s] = len;
        if (shares != nullptr) shares[s] = stretchShares;
        from += len;
    }
}

template <class X>
int64_t WalkUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int top, int64_t& m, PassShares* shares)
{
    const int64_t low = int64_t{1} << top;
    const int64_t high = int64_t{1} << (top + 1);
    // As BlockFits asks of every pass (the terms are positive): m - 1 > 2^p at the start, and
    // m + growth + 1 < 2^(p+1) - 1 after each pass. The growth starts at m's parity, for the tie
    // rule's even sum.
    if (m - 1 <= low) return 0;
    const int64_t parity = m & 1;
    BlockGrowth<0> growth(terms.exact->shift);
    growth.AddDecided(parity, true);
    PassShares taken;
    // Below the limit only while m <= 2^(p+1) - 3: else no pass fits and none is taken.
    const int64_t passes = Sum<WalkMode::kToLimit>(terms, first, last, high - 3 - m + parity, growth, taken, nullptr);
    assert(passes >= 0 && growth.Even() >= parity && (passes == 0 || m + growth.Even() - parity <= high - 3));
    m += growth.Even() - parity;
    if (shares != nullptr) *shares += taken;
    return passes;
}

#define CYLMASS_UNIT_RUNS_FOR(X)                                                                                   \
    template int64_t SumUnitRuns(const RunTerms<X>&, int64_t, int64_t, int64_t, BlockGrowth<0>&, PassShares&, RunCheck*); \
    template void SummariseUnitRuns(const RunTerms<X>&, int64_t, int64_t, int64_t, BinadeBlock*, int64_t*,         \
                                    PassShares*, RunCheck*);                                                       \
    template int64_t WalkUnitRuns(const RunTerms<X>&, int64_t, int64_t, int, int64_t&, PassShares*);
#if CYLMASS_EXTENDED_IS_X87
CYLMASS_UNIT_RUNS_FOR(X87Register)
#endif
CYLMASS_UNIT_RUNS_FOR(SoftExtended)
