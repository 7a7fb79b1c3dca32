#pragma once
// The one owner of a binade's exact passes (ExactGridUnits, BinadeBlocks.h). Whoever needs a pass's
// m asks it, for one pass, a run of consecutive passes or a list gathered among decided units, and
// it alone chooses how they are taken: by the lanes (LaneExactPass.h, LANEPASS.md), the 64-bit
// integer pass (IntegerExactPass.h, EXACTPASS.md) or the extended type's own steps (the x87 unit's
// for the x87 register), from the one table of measured costs below. Every way gives the type's
// own steps' m where it takes a pass, and leaves the passes its derivation does not cover, counted,
// to the next; the type's own steps take whatever is left. Checked, every m a way gives is compared
// with the type's own steps.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "calc/extended/X87Instructions.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/BlockGrowth.h"
#include "calc/sum/InstructionSets.h"
#include "calc/sum/IntegerExactPass.h"
#include "calc/sum/LaneExactPass.h"
#include "calc/sum/PassNumbers.h"

namespace exact_costs {

// The shapes the benchmark measures each way on (wall_sum_bench, ExactPassCost/), H, t, R:
// 1, 1, 1e7 (the lanes' fastest: the batch's binades known, |t| <= |R|/4), 1e-3, 1e-6, 1e3, and
// 1, 1, 1e-6 (the lanes' general shape).
constexpr int kShapes = 3;

// Nanoseconds a pass by shape; 0 where the way is not there.
struct Cost {
    double ns[kShapes] = {};
};

// Whether way a costs less than way b in every shape.
constexpr bool Cheaper(const Cost& a, const Cost& b)
{
    for (int k = 0; k < kShapes; ++k) {
        if (!(a.ns[k] > 0) || !(a.ns[k] < b.ns[k])) return false;
    }
    return true;
}

// What one exact pass costs by each way; and one pass of a run onto a block's growth (AddRun,
// ExactRunCost), where the x87 unit adds each pass as it comes and the lanes a batch at once by
// the growth's adder.
struct Table {
    Cost x87Unit;      // the x87 register's own steps
    Cost softSteps;    // the software type's own steps
    Cost integer;      // the 64-bit integer pass
    Cost lanes[4];     // by the instruction set chosen (InstructionSets.h), in InstructionSet's order
    Cost x87UnitRun;   // a run's pass by the x87 unit, onto the growth
    Cost lanesRun[4];  // a run's pass by the lanes, onto the growth
};

// Measured on an AMD EPYC (family 26) with AVX-512, 15 cores, shared: ExactPassCost's medians of
// five repetitions, in three runs each of the x87 build and of the build with the software type
// and portable 128-bit integers, taken in turn; the median of the three.
inline constexpr Table kTable{
    .x87Unit = {{2.4, 2.4, 2.4}},
#if CYLMASS_PORTABLE_INT128
    // On two 64-bit words (32-bit builds, or forced).
    .softSteps = {{40.0, 39.6, 39.8}},
    .integer = {{15.1, 14.3, 14.5}},
#else
    .softSteps = {{19.6, 19.0, 19.5}},
    .integer = {{11.3, 11.3, 11.4}},
#endif
#if defined(__x86_64__)
    // None at the baseline; the AVX2 version, then the AVX-512 one (LaneExactPassAvx512.cpp), the
    // first that beats the x87 unit's own steps in every shape.
    // Taken again with the runs' rows after the kernel's last change, in three runs of the x87
    // build (its unit's steps gave 2.3 again).
    .lanes = {{}, {{2.4, 2.4, 4.2}}, {{1.2, 1.2, 2.1}}, {}},
    // Runs (ExactRunCost): onto the growth the AVX2 lanes beat the unit in the shapes for
    // |t| <= |R|/4, not in the general one.
    .x87UnitRun = {{2.55, 2.54, 2.55}},
    .lanesRun = {{}, {{2.23, 2.22, 4.06}}, {{1.02, 0.99, 1.98}}, {}},
#else
    // NEON, where the build has it (LanePassAvailable): not measured (the only runs of it here are
    // under emulation, whose times mean nothing); taken at the AVX2 version's figures, which keeps
    // the software type's order there: the lanes, the integer pass, its own steps.
    .lanes = {{}, {}, {}, {{2.4, 2.4, 4.2}}},
#endif
};

// Which ways take the passes for the extended type X, where the given instruction set runs: each
// way only where it costs less than the type's own steps in every shape, the lanes first where
// they also cost less than the integer pass (which then takes what they leave).
struct Ways {
    bool lanes = false;
    bool integer = false;
};

template <class X>
constexpr Cost OwnSteps()
{
#if CYLMASS_EXTENDED_IS_X87
    if constexpr (std::is_same_v<X, X87Register>) return kTable.x87Unit;
#endif
    return kTable.softSteps;
}

template <class X>
constexpr Ways WaysFor(InstructionSet set)
{
    const Cost own = OwnSteps<X>();
    const Cost& lanes = kTable.lanes[static_cast<int>(set)];
    Ways ways;
    ways.integer = Cheaper(kTable.integer, own);
    ways.lanes = Cheaper(lanes, own) && (!ways.integer || Cheaper(lanes, kTable.integer));
    return ways;
}

// A pass's cost for X by the way chosen where `set` runs, in the shape where that way is dearest:
// the lanes' where they take the passes, else the integer pass's, else the type's own steps'.
template <class X>
constexpr double PassCost(InstructionSet set)
{
    const Ways ways = WaysFor<X>(set);
    const Cost cost = ways.lanes ? kTable.lanes[static_cast<int>(set)] : ways.integer ? kTable.integer : OwnSteps<X>();
    return *std::max_element(cost.ns, cost.ns + kShapes);
}

// Whether a run of consecutive passes (AddRun) for X goes to the lanes where `set` runs, in a
// binade whose lanes take the shapes for |t| <= |R|/4 (`quarter`: the table's first two shapes)
// or the general one (its third): wherever the lanes take X's passes, and for the x87 unit where
// a run's pass by the lanes, onto the growth, costs less than by the unit in that binade's shapes.
template <class X>
constexpr bool RunsByLanes(InstructionSet set, [[maybe_unused]] bool quarter)
{
    if (WaysFor<X>(set).lanes) return true;
#if CYLMASS_EXTENDED_IS_X87
    if constexpr (std::is_same_v<X, X87Register>) {
        const Cost& lanes = kTable.lanesRun[static_cast<int>(set)];
        bool cheaper = true;
        for (int k = quarter ? 0 : 2; k < (quarter ? 2 : kShapes); ++k)
            cheaper = cheaper && lanes.ns[k] > 0 && lanes.ns[k] < kTable.x87UnitRun.ns[k];
        return cheaper;
    }
#endif
    return false;
}

// Whether the lanes take runs for X where `set` runs, in a binade of either kind.
template <class X>
constexpr bool LanesMayRun(InstructionSet set)
{
    return RunsByLanes<X>(set, true) || RunsByLanes<X>(set, false);
}

// Whether any instruction set takes a way but the type's own steps for X: if not, the owner is
// those steps alone, compiled so.
template <class X>
constexpr bool kOtherWays = [] {
    for (const InstructionSet set :
         {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512, InstructionSet::Neon}) {
        const Ways ways = WaysFor<X>(set);
        if (ways.integer || LanesMayRun<X>(set)) return true;
    }
    return false;
}();

}  // namespace exact_costs

// The longest list At takes at once.
constexpr int kExactPassBatch = 256;
static_assert(kExactPassBatch <= kLanePassBatch && kExactPassBatch <= kIntegerPassBatch);

// A binade's exact passes for the extended type X (BinadeTerms::scaled), by the ways that pay.
// Made per summary or walk, on the thread that takes them (the lanes keep a look-up of their own
// between calls, so the entries that run them are not const).
template <class X>
class ExactPasses {
public:
    // mismatches: where given, counts each pass whose m by a way differs from the type's own steps.
    ExactPasses(const WallPassConstants<X>& scaled, bool doublesNearest, int64_t* mismatches = nullptr)
        : scaled_(scaled), mismatches_(mismatches)
    {
        if constexpr (kOtherWays) {
            const InstructionSet set = ChosenInstructionSet();
            ways_ = exact_costs::WaysFor<X>(set);
            // RunsByLanes holds wherever the lanes take the type's passes at all.
            const bool lanes = exact_costs::LanesMayRun<X>(set) && LanePassAvailable();
            if (lanes) {
                lanes_ = LanePass(MakeLanePassConstants(BitsOf(scaled.radius), BitsOf(scaled.thickness),
                                                        BitsOf(scaled.k), doublesNearest));
            }
            if (ways_.integer) integer_ = IntegerConstantsFor(scaled);
            const bool usable = lanes && lanes_.Constants().usable;
            ways_.lanes = ways_.lanes && usable;
            runLanes_ = usable && exact_costs::RunsByLanes<X>(set, lanes_.Constants().sterbenz);
            ways_.integer = ways_.integer && integer_.usable;
        }
    }

    const WallPassConstants<X>& Scaled() const { return scaled_; }

    // Whether a list of passes is worth gathering for X: only where a way takes many at once, on
    // some processor (kGathers) and on this one for this binade (Gathers).
    static constexpr bool kGathers = exact_costs::kOtherWays<X>;
    bool Gathers() const { return kGathers && (ways_.lanes || ways_.integer); }

    // Pass i's m (the lanes are for many at once).
    [[gnu::always_inline]] int64_t One(int64_t i) const
    {
        if constexpr (kOtherWays) {
            int64_t m;
            if (ways_.integer && IntegerGridUnits(integer_, i, m)) [[likely]] {
                if (mismatches_ != nullptr) Verify(&i, &m, 1);
                return m;
            }
        }
        return ExactGridUnits(scaled_, i);
    }

    // Passes first .. first + count - 1 into m[0 .. count - 1].
    void Run(int64_t first, int64_t count, int64_t* m)
    {
        if (!Gathers()) {
            const WallPassConstants<X> c = scaled_;
            PassNumbers<X> i(first);
            for (int64_t j = 0; j < count; ++j) {
                m[j] = RoundToInteger(WallTerm(i.Value(), c));
                i.Next();
            }
        } else {
            int left[kExactPassBatch];
            int64_t numbers[kExactPassBatch];
            for (int64_t done = 0; done < count; done += kExactPassBatch) {
                const int len = static_cast<int>(std::min<int64_t>(kExactPassBatch, count - done));
                const int64_t from = first + done;
                int n = len;
                if (ways_.lanes) n = LaneGridUnitsRun(lanes_, from, len, m + done, left);
                if (n == len && ways_.integer) {
                    // Nothing taken: the integer pass's own batches, side by side.
                    n = IntegerGridUnitsRun(integer_, from, len, m + done, left);
                    for (int j = 0; j < n; ++j) m[done + left[j]] = ExactGridUnits(scaled_, from + left[j]);
                } else if (n == len) {
                    for (int j = 0; j < len; ++j) m[done + j] = ExactGridUnits(scaled_, from + j);
                } else {
                    for (int j = 0; j < n; ++j) m[done + left[j]] = One(from + left[j]);
                }
                if (mismatches_ != nullptr) {
                    for (int j = 0; j < len; ++j) numbers[j] = from + j;
                    Verify(numbers, m + done, len);
                }
            }
        }
    }

    // The passes first .. first + count - 1 onto growth, in order.
    template <int kShift>
    void AddRun(int64_t first, int64_t count, BlockGrowth<kShift>& growth)
    {
        if (!Gathers()) {
            if (runLanes_) [[unlikely]] {
                AddRunByLanes(first, count, growth);
                return;
            }
            // Each pass straight onto the growth: the x87 integer store and its reload stay cheap.
            const WallPassConstants<X> c = scaled_;
            PassNumbers<X> i(first);
            for (int64_t j = 0; j < count; ++j) {
                growth.AddExact(RoundToInteger(WallTerm(i.Value(), c)));
                i.Next();
            }
        } else {
            int64_t m[kExactPassBatch];
            for (int64_t done = 0; done < count; done += kExactPassBatch) {
                const int64_t part = std::min<int64_t>(kExactPassBatch, count - done);
                Run(first + done, part, m);
                growth.AddExactRun(m, part);
            }
        }
    }

    // The passes passes[0 .. count - 1] (count <= kExactPassBatch, in any order) into m[0 .. count - 1].
    void At(const int64_t* passes, int count, int64_t* m)
    {
        if constexpr (kOtherWays) {
            int left[kExactPassBatch];
            int n = count;
            if (ways_.lanes && count >= kLanesFrom) n = LaneGridUnitsAt(lanes_, passes, count, m, left);
            if (n == count && ways_.integer) {
                n = IntegerGridUnitsAt(integer_, passes, count, m, left);
                for (int j = 0; j < n; ++j) m[left[j]] = ExactGridUnits(scaled_, passes[left[j]]);
            } else if (n == count) {
                for (int j = 0; j < count; ++j) m[j] = ExactGridUnits(scaled_, passes[j]);
            } else {
                for (int j = 0; j < n; ++j) m[left[j]] = One(passes[left[j]]);
            }
            if (mismatches_ != nullptr) Verify(passes, m, count);
        } else {
            for (int j = 0; j < count; ++j) m[j] = ExactGridUnits(scaled_, passes[j]);
        }
    }

private:
    static constexpr bool kOtherWays = exact_costs::kOtherWays<X>;

    // A run by the lanes where nothing else goes to them (RunsByLanes: the x87 unit where AVX2
    // runs): a batch at once, what they leave by the type's own steps, then the growth's adder.
    // Out of line, so that the summaries' code around AddRun stays as it is without it (inlined,
    // it cost the filter's summaries a sixth at R/t = 1e6).
    template <int kShift>
    [[gnu::noinline]] void AddRunByLanes(int64_t first, int64_t count, BlockGrowth<kShift>& growth)
    {
        int64_t m[kExactPassBatch];
        int left[kExactPassBatch];
        int64_t numbers[kExactPassBatch];
        for (int64_t done = 0; done < count; done += kExactPassBatch) {
            const int len = static_cast<int>(std::min<int64_t>(kExactPassBatch, count - done));
            const int64_t from = first + done;
            const int n = LaneGridUnitsRun(lanes_, from, len, m, left);
            for (int j = 0; j < n; ++j) m[left[j]] = ExactGridUnits(scaled_, from + left[j]);
            if (mismatches_ != nullptr) {
                for (int j = 0; j < len; ++j) numbers[j] = from + j;
                Verify(numbers, m, len);
            }
            growth.AddExactRun(m, len);
        }
    }
    // A list is taken by the lanes from this many passes on: they take 16 at the cost of about
    // four passes one by one.
    static constexpr int kLanesFrom = 4;

    void Verify(const int64_t* passes, const int64_t* m, int count) const
    {
        for (int j = 0; j < count; ++j) *mismatches_ += m[j] != ExactGridUnits(scaled_, passes[j]) ? 1 : 0;
    }

    WallPassConstants<X> scaled_;
    int64_t* mismatches_;
    exact_costs::Ways ways_;
    bool runLanes_ = false;  // runs by the lanes (RunsByLanes), the lists and single passes as ways_ says
    LanePass lanes_;         // with the look-up the kernel writes as it runs
    IntegerPassConstants integer_;
};

// Exact passes gathered among decided units and taken together (ExactPasses::At), then applied in
// order, each after the decided units that came before it: the growth's even sum meets every tie
// as it would pass by pass. Decided units are added at once where nothing is gathered, else held
// until the gathered passes are applied; each decided pass marks its sign at once, as AddDecided
// does. For a type whose passes no way takes many at once, nothing is gathered: each pass is
// applied as it comes.
template <class X, int kCapacity>
class GatheredPasses {
public:
    static_assert(kCapacity >= 1 && kCapacity <= kExactPassBatch);

    GatheredPasses(ExactPasses<X>& exact, bool away) : exact_(exact), away_(away) {}

    template <int kShift>
    void Decided(int64_t units, BlockGrowth<kShift>& growth)
    {
        if (!exact_.Gathers() || count_ == 0) {
            growth.AddDecided(units, away_);
        } else {
            growth.AddDecided(0, away_);
            since_ += units;
        }
    }

    template <int kShift>
    void Exact(int64_t pass, BlockGrowth<kShift>& growth)
    {
        if (!exact_.Gathers()) {
            growth.AddExact(exact_.One(pass));
        } else {
            passes_[count_] = pass;
            before_[count_] = since_;
            since_ = 0;
            if (++count_ == kCapacity) Apply(growth);
        }
    }

    // Consecutive passes this many or more are taken by ExactRun rather than gathered one by one:
    // a run's batches cost about as much as a gathered list's, and a gathered pass costs its
    // storing, the list's ascent check and its growth one by one.
    static constexpr int64_t kRunFrom = 64;

    // The consecutive passes first .. first + count - 1, after everything gathered before them:
    // taken as the owner's run (the lanes' cheapest entry, their growth many at a time), each pass
    // still meeting the growth in order.
    template <int kShift>
    void ExactRun(int64_t first, int64_t count, BlockGrowth<kShift>& growth)
    {
        Apply(growth);
        exact_.AddRun(first, count, growth);
    }

    // Everything gathered onto the growth; nothing is held after it.
    template <int kShift>
    void Apply(BlockGrowth<kShift>& growth)
    {
        if (count_ == 0) return;
        int64_t m[kHeld];
        exact_.At(passes_, count_, m);
        for (int k = 0; k < count_; ++k) {
            if (before_[k] != 0) growth.AddDecided(before_[k], away_);
            growth.AddExact(m[k]);
        }
        if (since_ != 0) growth.AddDecided(since_, away_);
        since_ = 0;
        count_ = 0;
    }

private:
    static constexpr int kHeld = ExactPasses<X>::kGathers ? kCapacity : 1;

    ExactPasses<X>& exact_;
    bool away_;
    int count_ = 0;
    int64_t since_ = 0;
    // Zeroed: the compiler cannot see that only what Exact wrote is read.
    int64_t passes_[kHeld] = {};
    int64_t before_[kHeld] = {};
};
