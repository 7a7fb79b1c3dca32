#include "calc/sum/UnitRuns.h"

#include <algorithm>
#include <cmath>

#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"

namespace {

// One stretch's walk: the passes are taken in order, each exactly once, by a run, by the model
// alone or by the exact term; `next` is the first pass not taken yet. The counts are held here,
// not behind references, so that they stay in registers.
template <class X>
class Walk {
public:
    Walk(const RunTerms<X>& terms, int64_t first, int64_t limit, const RunGrowth& growth, const PassShares& shares)
        : terms_(terms), limit_(limit), growth_(growth), shares_(shares), next(first)
    {
    }

    double Units(int64_t i) const { return TermUnits(terms_.change.model, static_cast<double>(i)); }

    // Whether the model decides pass i, and as what.
    bool Decided(int64_t i, int64_t& units) const
    {
        const double y = Units(i);
        const double nearest = NearestUnits(y);
        units = static_cast<int64_t>(nearest);
        return Decides(terms_.band, y, nearest);
    }

    // Pass `next` on its own. False, taking nothing, where it would pass the limit.
    bool Single()
    {
        int64_t q;
        int64_t lead = 0;
        const bool decided = Decided(next, q);
        if (!decided) {
            const int64_t m = RoundToInteger(WallTerm(X::FromInt(next), terms_.exact.scaled));
            const int64_t whole = m >> 11;  // floor(m / 2048)
            const int64_t rest = m & 2047;
            q = whole + ((rest + 1023) >> 11);  // up above the half
            if (rest == 1024) {  // an exact tie goes to the even sum
                const int64_t up = (growth_.even ^ whole) & 1;
                const int64_t oddUp = (~(growth_.even + growth_.oddLead) ^ whole) & 1;
                q += up;
                lead = oddUp - up;
            }
        }
        if (q > limit_ - growth_.even) return false;
        growth_.even += q;
        growth_.oddLead += lead;
        ++(decided ? shares_.filtered : shares_.exact);
        ++next;
        return true;
    }

    // The passes next .. end - 1, which add `units` each. False, taking as many as fit, where
    // they would pass the limit.
    bool Run(int64_t end, int64_t units)
    {
        int64_t count = end - next;
        const int64_t room = limit_ - growth_.even;
        const bool fits = units * count <= room;  // no wrap: RunsCover
        if (!fits) count = units > 0 ? room / units : count;
        growth_.even += units * count;
        shares_.runs += count;
        next += count;
        return fits;
    }

    const RunTerms<X>& terms_;
    const int64_t limit_;
    RunGrowth growth_;
    PassShares shares_;
    int64_t next;
};

// The passes walk.next .. last, until the limit stops them.
template <class X>
void WalkStretch(Walk<X>& walk, int64_t last)
{
    const RunTerms<X>& terms = walk.terms_;
    int64_t count;  // the count of the run that starts at walk.next
    // A start and an end the model decides: the passes before and after are taken one by one.
    while (walk.next <= last && !walk.Decided(walk.next, count)) {
        if (!walk.Single()) return;
    }
    int64_t end = last;
    int64_t lastCount = 0;
    while (end >= walk.next && !walk.Decided(end, lastCount)) --end;

    ChangePointBlock block;
    while (walk.next <= end && count < lastCount) {
        const int64_t firstCount = count + 1;
        FindChangePoints(terms.change, firstCount, walk.next, end, block);
        const int64_t counts = std::min<int64_t>(kChangeBlock, lastCount - count);
        int64_t v = 0;
        while (v < counts) {
            const int64_t change = block.pass[v];
            if (block.checked[v] && change > walk.next) {
                // The run up to the change holds count units a pass; the next starts checked.
                if (!walk.Run(change, count)) return;
                count = firstCount + v;
                ++v;
                continue;
            }
            // The change from count to count + 1 by its neighbourhood: the run ends at the last
            // pass the model decides as at most count (a pass before the run's start leaves it
            // empty); after it, passes one by one up to the first the model decides as more.
            const int64_t up = count + 1;
            int64_t runEnd = std::clamp(change, walk.next + 1, end + 1) - 1;
            while (runEnd >= walk.next && !(walk.Units(runEnd) - static_cast<double>(count) < terms.band.edge)) --runEnd;
            if (!walk.Run(runEnd + 1, count)) return;
            int64_t reached;
            while (!(walk.Decided(walk.next, reached) && reached >= up)) {
                if (!walk.Single()) return;
            }
            count = reached;
            v = count + 1 - firstCount;
        }
    }
    // The last run, up to the decided end, then the passes after it one by one.
    if (walk.next <= end && !walk.Run(end + 1, count)) return;
    while (walk.next <= last && walk.Single()) {
    }
}

}  // namespace

bool RunsCover(const TermModel& model, const TermBand& band, int64_t first, int64_t last)
{
    if (!model.covered || !(model.slope > 0) || band.edge <= 0 || first < 1 || last < first) return false;
    if (TermSign(model, first, last) != 1) return false;
    // The largest count, rounded up generously.
    const double most = TermUnits(model, static_cast<double>(last)) * (1 + 0x1p-40) + 2;
    return most < kMaxFilteredUnits && most * static_cast<double>(last - first + 1) < 0x1p62;
}

template <class X>
int64_t SumUnitRuns(const RunTerms<X>& terms, int64_t first, int64_t last, int64_t limit, RunGrowth& growth,
                    PassShares& shares)
{
    Walk<X> walk(terms, first, limit, growth, shares);
    WalkStretch(walk, last);
    growth = walk.growth_;
    shares = walk.shares_;
    return walk.next - first;
}

#if CYLMASS_EXTENDED_IS_X87
template int64_t SumUnitRuns(const RunTerms<X87Register>&, int64_t, int64_t, int64_t, RunGrowth&, PassShares&);
#endif
template int64_t SumUnitRuns(const RunTerms<SoftExtended>&, int64_t, int64_t, int64_t, RunGrowth&, PassShares&);
