#include "calc/sum/FastWallSum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/GridSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/RoundWorkers.h"
#include "calc/sum/ThreadArithmetic.h"
#include "calc/sum/UnitRuns.h"
#include "calc/sum/WallPass.h"
#include "calc/sum/ZeroTerms.h"

namespace {

constexpr int kChunksPerThread = 32;
constexpr int64_t kAloneRoundShare = 64;

// Runs of equal units take over from the filter where the units change on fewer than this share
// of the passes: a change costs about 2.5 ns, a pass through the filter's batches about 0.4, and
// the rate is taken at a chunk's start, where it is highest (bench: at (2, 0.01, 1) and N = 2^28,
// 0.106 s with 0.25, 0.115 with 0.15, 0.106 with 0.3; (7, 3, 0.5): 0.107, 0.150, 0.106).
constexpr double kRunsFromChangeRate = 0.25;
// A chunk of runs is planned to hold about as many changes as a chunk of the filter holds passes
// (a change costs about as much as a batch of the filter's passes): alone, a round costs a plan;
// shared, a round needs enough chunks to keep every thread busy. Its stretches hold at least
// kSegmentChanges (each costs a few evaluations of its own; at a binade crossing, one is walked).
constexpr int64_t kAloneChunkChangesPerPass = 1;
constexpr int64_t kSharedChunkChangesPerPass = 8;
constexpr double kSegmentChanges = 8192;

// Consecutive passes of a round, summarised by whichever thread claims them, for the zero sum or
// for one assumed binade. Who may touch it when: RoundWorkers.h. A cache line each, as neighbours
// are written by different threads.
template <class X>
struct alignas(64) Chunk {
    // The plan, written by the calling thread between rounds.
    int64_t first = 0;
    int64_t passes = 0;  // 0: idle this round
    bool zeroSum = false;       // for a sum that is a zero: how many passes keep it so
    bool negativeZero = false;
    Binade binade;              // else: the binade the sum is assumed to be in
    // Summarised by runs of equal units (UnitRuns.h) in stretches of the given lengths, rather
    // than pass by pass in blocks.
    bool runs = false;

    // The summary, written by the thread that holds the chunk. runsFailed: the runs do not cover
    // the chunk in its binade.
    bool summarised = false;
    bool runsFailed = false;
    // In the sum's one store of summaries (ChunkStore), written first by the thread that first
    // summarises the chunk (FillIn).
    bool filledIn = false;
    std::span<BinadeBlock> blocks;
    std::span<int64_t> lengths;           // of each block or stretch
    std::span<PassShares> stretchShares;  // how the runs' stretches took their passes, where counted
    int64_t keptZero = 0;

    // The binade's constants and filter plan, kept by the chunk while its binade stays and its
    // passes stay inside the plan (the rest of a chunk after a crossing, a thread alone).
    struct KeptTerms {
        bool valid = false;
        Binade binade;
        bool doublesNearest = false;
        BinadeTerms<X> terms;
    } kept;

    int64_t End() const { return first + passes; }
};

// Storage for n objects of a scalar or aggregate type, not written: its pages are touched first by
// whoever first writes them (the objects of such types begin their lifetime in storage so had).
template <class T>
class Unwritten {
public:
    static_assert((std::is_scalar_v<T> || std::is_aggregate_v<T>) && std::is_trivially_destructible_v<T>);
    explicit Unwritten(size_t n) : data_(static_cast<T*>(n == 0 ? nullptr : std::malloc(n * sizeof(T))))
    {
        if (n != 0 && data_ == nullptr) throw std::bad_alloc();
    }
    T* Data() const { return data_.get(); }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
};

// The chunks' summaries, in one allocation each kind, made on the calling thread before any worker
// starts and filled in by the thread that first summarises each chunk (FillIn): writing them all
// here took 0.2 to 0.5 ms on 15 threads while every worker waited for the first round, and an
// allocation of each chunk's own, unwritten, still took 0.1 ms (a page touched every few chunks).
struct ChunkStore {
    ChunkStore(size_t count, int64_t blocks, bool counted)
        : perChunk(static_cast<size_t>(blocks)), blocks(count * perChunk), lengths(count * perChunk),
          stretchShares(counted ? count * perChunk : 0)
    {
    }
    size_t perChunk;
    Unwritten<BinadeBlock> blocks;
    Unwritten<int64_t> lengths;
    Unwritten<PassShares> stretchShares;
};


// The fast sum of passes first .. n. The calling thread plans each round's chunks and applies
// their summaries in order (Commit), the round workers summarise them; kCounted: how the passes
// were taken is counted, for the benchmark.
template <class X, bool kCounted>
class Summation final : public RoundWorkers::Job {
public:
    Summation(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses, int64_t first, double sum,
              PassShares* shares, FilterBlockCounter countFilterBlock);

    WallSum Run();

    ThreadArithmetic ThisThreadsArithmetic() const noexcept override { return ::ThisThreadsArithmetic<X>(); }
    // Workers never throw: a worker whose unit is not set up leaves its chunk unsummarised and the
    // calling thread takes the literal way.
    void SummariseChunk(size_t c, const ThreadArithmetic& arithmetic) noexcept override;

private:
    // Passes first .. first + passes - 1 of the chunk, into its blocks from firstBlock on.
    void Summarise(Chunk<X>& chunk, int64_t first, int64_t passes, int64_t firstBlock,
                   const ThreadArithmetic& arithmetic) noexcept;
    // The chunk's binade's terms, made anew where the kept ones are for another binade.
    BinadeTerms<X>& KeptTerms(Chunk<X>& chunk, const ThreadArithmetic& arithmetic) const;

    // The literal loop's passes from the current state; false, with the pass noted, on overflow.
    bool Literal(int64_t passes);
    void PlanRound();
    // The model's slope in the binade where runs should take the passes from here on, else 0.
    double RunsSlope(Binade binade);
    enum class Step { Next, Replan, Overflow, UnitFailed };
    // Publishes the planned round and applies its chunks in order as they are summarised, taking
    // chunks itself while the next one is not ready; returns once no thread works on the round.
    Step RunRound();

    // Applying one chunk's summary, in steps; each keeps the invariant of Commit's loop.
    Step Commit(Chunk<X>& chunk);
    // Step 1. A chunk for a zero sum: the passes that keep it, then the one that ends it.
    Step CommitZeroSum(const Chunk<X>& chunk);
    // Step 2. Block or stretch b, where it fits the sum: its growth for the sum's parity.
    bool ApplyFittingBlock(const Chunk<X>& chunk, size_t& b);
    // Where a step that does not fit leaves the commit.
    enum class Left { kInBinade, kCrossed, kOffGrid, kOverflow };
    // Step 3. Stretch b of runs across which the sum leaves its binade: its runs walked as far as
    // they stay inside it, then the literal step, and again, until the stretch ends or the sum has
    // crossed. b: the next stretch, or b itself when the sum crossed inside it.
    Left WalkRunsAcross(Chunk<X>& chunk, size_t& b);
    // Step 4. Block b by the literal steps. b: the next block.
    Left LiteralAcross(const Chunk<X>& chunk, size_t& b);
    // Step 5. The sum has crossed into another binade before pass next_ of the chunk, whose block
    // b starts there: the rest of the chunk summarised again, here, for the new binade, so that the
    // chunks after it (guessed to be there) still count. False where the runs cannot take it.
    bool SummariseAfterCrossing(Chunk<X>& chunk, size_t b);

    // Where the runs cannot take a chunk in its binade: the round is planned again from here,
    // without them.
    Step RefuseRuns();
    // Counting (kCounted only): a fitting block or stretch b of the chunk, its len passes from next_.
    void CountFitting(const Chunk<X>& chunk, size_t b, int64_t len);

    const int64_t n_;  // 64 bits: n + 1 must not wrap at the largest N
    const WallPassConstants<X> constants_;
    const TermParameters parameters_;  // for the filter's models
    const ThreadArithmetic callerArithmetic_;
    int64_t blockPasses_ = 1;
    int64_t maxChunk_ = 1;
    // The changes of units a chunk of runs is planned to hold.
    int64_t chunkChanges_ = 1;
    // A round whose first chunk the runs could not take starts here: the next plans no runs.
    int64_t runsRefusedAt_ = 0;
    // The model of the binade the last plan was for, and whether its band decides anything.
    bool runsModelValid_ = false;
    Binade runsBinade_;
    TermModel runsModel_;
    bool runsBandChecked_ = false;
    bool runsBand_ = false;

    // Counted: where the shares go, and the benchmark's way of counting the filter's blocks.
    PassShares* const shares_;
    const FilterBlockCounter countFilterBlock_;

    // The state of the sum, the calling thread's: the sum after pass next_ - 1.
    RunningSum sum_;
    int64_t next_;  // 64 bits, as it reaches 2^31
    int64_t overflowPass_ = 0;
    // The sum some passes back, to guess the binades ahead.
    int64_t lastPass_ = 0;
    double lastSum_ = 0.0;

    // Allocated before the first worker starts, so that nothing throws after it.
    ChunkStore store_;
    std::vector<Chunk<X>> chunks_;
    RoundWorkers workers_;
};

// How many chunks a round has on the given threads.
size_t ChunksFor(int threads) { return threads > 1 ? static_cast<size_t>(kChunksPerThread) * threads : 1; }

// No more threads than rounds could keep busy.
int UsefulThreads(int32_t n, int64_t first, int threads, int64_t blockPasses)
{
    const int64_t useful = std::max<int64_t>(1, (n - first + 1) / blockPasses);
    return static_cast<int>(std::clamp<int64_t>(threads, 1, std::min<int64_t>(useful, 1024)));
}

int64_t BlockPassesFor(int64_t chunkPasses) { return std::clamp<int64_t>(chunkPasses, 1, kMaxBlockPasses); }

template <class X>
std::vector<Chunk<X>> MakeChunks(size_t count, const ChunkStore& store, bool counted)
{
    std::vector<Chunk<X>> chunks(count);
    for (size_t c = 0; c < count; ++c) {
        const size_t at = c * store.perChunk;
        chunks[c].blocks = {store.blocks.Data() + at, store.perChunk};
        chunks[c].lengths = {store.lengths.Data() + at, store.perChunk};
        if (counted) chunks[c].stretchShares = {store.stretchShares.Data() + at, store.perChunk};
    }
    return chunks;
}

// A chunk's summaries, written once before their first use; nothing is allocated, so nothing throws.
template <class X>
void FillIn(Chunk<X>& chunk) noexcept
{
    if (chunk.filledIn) return;
    std::fill(chunk.blocks.begin(), chunk.blocks.end(), BinadeBlock{});
    std::fill(chunk.lengths.begin(), chunk.lengths.end(), int64_t{0});
    std::fill(chunk.stretchShares.begin(), chunk.stretchShares.end(), PassShares{});
    chunk.filledIn = true;
}

template <class X, bool kCounted>
Summation<X, kCounted>::Summation(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses,
                                  int64_t first, double sum, PassShares* shares, FilterBlockCounter countFilterBlock)
    : n_(n), constants_(MakeWallPassConstants<X>(h, t, r)),
      parameters_(MakeTermParameters(h, t, r)),
      callerArithmetic_(::ThisThreadsArithmetic<X>()),
      blockPasses_(BlockPassesFor(chunkPasses)),
      maxChunk_(std::max(blockPasses_, chunkPasses / blockPasses_ * blockPasses_)),
      shares_(shares),
      countFilterBlock_(countFilterBlock),
      sum_(sum),
      next_(first),
      // Many chunks per thread, claimed as they come: a thread the system holds back takes fewer,
      // and a binade crossing summarises little of its chunk again.
      store_(ChunksFor(UsefulThreads(n, first, threads, blockPasses_)), maxChunk_ / blockPasses_, kCounted),
      chunks_(MakeChunks<X>(ChunksFor(UsefulThreads(n, first, threads, blockPasses_)), store_, kCounted)),
      workers_(*this, chunks_.size(), static_cast<size_t>(UsefulThreads(n, first, threads, blockPasses_) - 1))
{
    // Alone, long chunks (a round costs a plan); shared, enough of them to keep every thread busy.
    chunkChanges_ = std::max<int64_t>(
        16, chunkPasses / (chunks_.size() == 1 ? kAloneChunkChangesPerPass : kSharedChunkChangesPerPass));
}

template <class X, bool kCounted>
void Summation<X, kCounted>::SummariseChunk(size_t c, const ThreadArithmetic& arithmetic) noexcept
{
    Chunk<X>& chunk = chunks_[c];
    chunk.summarised = false;
    chunk.runsFailed = false;
    if (chunk.passes == 0 || !arithmetic.exactSteps) return;
    if (chunk.zeroSum) {
        chunk.keptZero = LeadingPassesKeepingZero(constants_, chunk.first, chunk.passes, chunk.negativeZero);
        chunk.summarised = true;
        return;
    }
    FillIn(chunk);
    Summarise(chunk, chunk.first, chunk.passes, 0, arithmetic);
    chunk.summarised = true;
}

template <class X, bool kCounted>
BinadeTerms<X>& Summation<X, kCounted>::KeptTerms(Chunk<X>& chunk, const ThreadArithmetic& arithmetic) const
{
    auto& kept = chunk.kept;
    if (!kept.valid || kept.binade != chunk.binade || kept.doublesNearest != arithmetic.doublesNearest) {
        kept.terms = TermsForBinade(constants_, chunk.binade.exponent, chunk.binade.negative, arithmetic.doublesNearest,
                                    &parameters_);
        kept.binade = chunk.binade;
        kept.doublesNearest = arithmetic.doublesNearest;
        kept.valid = true;
    }
    return kept.terms;
}

template <class X, bool kCounted>
void Summation<X, kCounted>::Summarise(Chunk<X>& chunk, int64_t first, int64_t passes, int64_t firstBlock,
                                       const ThreadArithmetic& arithmetic) noexcept
{
    BinadeTerms<X>& terms = KeptTerms(chunk, arithmetic);
    const int64_t last = first + passes - 1;
    if (chunk.runs) {
        // The band of the whole chunk's last pass, also for its rest after a binade crossing.
        const int64_t chunkLast = chunk.End() - 1;
        const RunTerms<X> runs = MakeRunTerms(terms, chunkLast);
        if (!arithmetic.doublesNearest || !RunsCover(terms.model, runs.band, first, chunkLast)) {
            chunk.runsFailed = true;
            return;
        }
        const double changes =
            TermUnits(terms.model, static_cast<double>(last)) - TermUnits(terms.model, static_cast<double>(first));
        const int64_t capacity = static_cast<int64_t>(chunk.blocks.size()) - firstBlock;
        const int64_t segments =
            std::clamp<int64_t>(static_cast<int64_t>(changes / kSegmentChanges), 1, std::min(capacity, passes));
        SummariseUnitRuns(runs, first, passes, segments, chunk.blocks.data() + firstBlock,
                          chunk.lengths.data() + firstBlock,
                          kCounted ? chunk.stretchShares.data() + firstBlock : nullptr);
        return;
    }
    // Planned a little beyond the passes, for the next blocks of a chunk summarised block by block:
    // the bound grows about as the pass number.
    if (first < terms.plan.from || last > terms.plan.to) PlanFilter(terms, first, last + (last >> 4));
    SummariseBinadeBlocks(terms, first, passes, blockPasses_, chunk.blocks.data() + firstBlock);
    for (int64_t done = 0, b = firstBlock; done < passes; done += blockPasses_, ++b) {
        chunk.lengths[static_cast<size_t>(b)] = std::min(blockPasses_, passes - done);
    }
}

template <class X, bool kCounted>
bool Summation<X, kCounted>::Literal(int64_t passes)
{
    double sum = sum_.Value();
    const int64_t overflow = LiteralPasses(constants_, next_, passes, sum);
    if constexpr (kCounted) shares_->exact += overflow != 0 ? overflow - next_ + 1 : passes;
    if (overflow != 0) {
        overflowPass_ = overflow;
        return false;
    }
    sum_ = RunningSum(sum);
    next_ += passes;
    return true;
}

template <class X, bool kCounted>
void Summation<X, kCounted>::PlanRound()
{
    const double sum = sum_.Value();
    const int64_t left = n_ - next_ + 1;
    // Rounds grow with the pass number, so that a binade crossing, whose distance grows too, costs
    // a small share of the work. Alone, the calling thread takes a 64th of the passes done: a
    // crossing, 0.59 of them apart while the sum grows as i^1.5, then summarises at most the rest
    // of its chunk again, at most about 3 % more work.
    const int64_t chunks = static_cast<int64_t>(chunks_.size());
    const int64_t spread = workers_.Workers() > 0 ? chunks : kAloneRoundShare;
    int64_t len = std::clamp(next_ / spread / blockPasses_ * blockPasses_, blockPasses_, maxChunk_);
    if (left <= chunks * len) {
        const int64_t share = (left + chunks - 1) / chunks;
        len = (share + blockPasses_ - 1) / blockPasses_ * blockPasses_;
    }
    const Binade now = BinadeOf(sum);
    const int64_t done = next_ - 1;  // the sum is the sum after this pass
    // The recent growth as a power of the pass number (like the sum of terms growing as a power of
    // i), if the sum kept its sign and grew; else straight on.
    const long double ratio = static_cast<long double>(sum) / lastSum_;
    // Only later chunks are guessed: alone, the calling thread needs no guess (nor its logarithms).
    const bool power = chunks > 1 && lastSum_ != 0 && ratio > 1 && done > lastPass_ && lastPass_ > 0;
    const long double exponent =
        power ? std::log(ratio) / std::log(static_cast<long double>(done) / static_cast<long double>(lastPass_)) : 0;
    const long double slope = done > lastPass_ ? (static_cast<long double>(sum) - lastSum_) / (done - lastPass_) : 0;
    // Only the binade of a guess counts, so double precision does; the extended power of the
    // library costs a serial microsecond per chunk while the workers wait.
    const double power2 = static_cast<double>(exponent);
    const double slope2 = static_cast<double>(slope);
    // Far out, runs of equal units: chunks of about equal numbers of changes rather than passes.
    const double runsSlope = RunsSlope(now);
    const int64_t threads = static_cast<int64_t>(workers_.Workers()) + 1;
    int64_t first = next_;
    for (int64_t w = 0; w < chunks; ++w) {
        Chunk<X>& chunk = chunks_[w];
        chunk.first = first;
        chunk.zeroSum = sum == 0;
        chunk.negativeZero = std::signbit(sum);
        chunk.binade = now;
        chunk.runs = runsSlope > 0;
        // Later chunks start where the recent growth would take the sum; a wrong guess only costs
        // that chunk's work.
        if (w > 0) {
            const int64_t before = chunk.first - 1;
            const double guess =
                power ? sum * std::exp2(power2 * std::log2(static_cast<double>(before) / static_cast<double>(done)))
                      : sum + slope2 * static_cast<double>(before - done);
            if (OnGrid(guess) && std::signbit(guess) == now.negative) chunk.binade = BinadeOf(guess);
        }
        // The round's last chunks are shorter, so that the threads run out of chunks at about
        // the same time: the calling thread then waits at the round's end for about a quarter
        // of a chunk rather than one and a half.
        const int64_t taper = threads == 1 ? 1 : w >= chunks - threads ? 4 : w >= chunks - 2 * threads ? 2 : 1;
        int64_t passes = std::max(blockPasses_, len / taper / blockPasses_ * blockPasses_);
        if (chunk.runs) {
            // The model's slope in the chunk's binade, and the passes over which the model grows
            // by the planned changes: sqrt(last) = sqrt(first) + changes / slope.
            const double slope = std::ldexp(runsSlope, UnitExponentOf(now) - UnitExponentOf(chunk.binade));
            const double root =
                std::sqrt(static_cast<double>(first)) + static_cast<double>(chunkChanges_ / taper) / slope;
            passes = std::max(blockPasses_, static_cast<int64_t>(std::min(root * root, 0x1p40)) - first);
        }
        chunk.passes = std::max<int64_t>(0, std::min(passes, n_ + 1 - first));
        first += chunk.passes;
    }
}

template <class X, bool kCounted>
double Summation<X, kCounted>::RunsSlope(Binade binade)
{
    const double sum = sum_.Value();
    // Runs need the model, a sum on a grid, and terms that move it away from zero at a rate the
    // model grows with; the t^2 term stays with the filter while it is the larger one.
    if (!callerArithmetic_.doublesNearest || sum == 0 || !OnGrid(sum) || runsRefusedAt_ == next_) return 0;
    if (!runsModelValid_ || runsBinade_ != binade) {
        runsModel_ = MakeTermModel(parameters_, UnitExponentOf(binade), binade.negative);
        runsBinade_ = binade;
        runsModelValid_ = true;
        runsBandChecked_ = false;
    }
    const TermModel& model = runsModel_;
    const double root = std::sqrt(static_cast<double>(next_));
    if (!model.covered || !(model.slope > 0) || !(model.slope * root > model.offset)) return 0;
    if (model.slope / (2 * root) >= kRunsFromChangeRate || TermSign(model, next_, n_) != 1) return 0;
    // And a band that decides something up to the last pass (so everywhere before it), once per
    // binade.
    if (!runsBandChecked_) {
        runsBand_ = BandFor(TermBound(model, n_)).edge > 0;
        runsBandChecked_ = true;
    }
    return runsBand_ ? model.slope : 0;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Step Summation<X, kCounted>::RunRound()
{
    const uint32_t round = workers_.Publish();
    Step step = Step::Next;
    size_t c = 0;
    // Each turn applies chunk c and moves on, or waits for it (TakeOneOrAwait: the wait ends).
    while (c < chunks_.size() && chunks_[c].passes > 0) {
        if (workers_.Ready(c, round)) {
            step = Commit(chunks_[c]);
            if (step != Step::Next) break;
            ++c;
        } else {
            workers_.TakeOneOrAwait(c, round, callerArithmetic_);
        }
    }
    // Nobody takes the chunks left, and those taken are waited for: the next round rewrites them.
    workers_.Close(round, c);
    return step;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Step Summation<X, kCounted>::Commit(Chunk<X>& chunk)
{
    if (!chunk.summarised) return Step::UnitFailed;
    if (chunk.first != next_) return Step::Replan;  // an earlier chunk stopped short
    if (chunk.zeroSum) return CommitZeroSum(chunk);
    // The sum is not where this chunk assumed it.
    if (!sum_.In(chunk.binade)) return Step::Replan;
    if (chunk.runsFailed) return RefuseRuns();
    // Invariant at the top of each turn: the sum lies on chunk.binade's grid, and block or
    // stretch b of the chunk's summary starts at pass next_, summarised for that binade.
    // Why it ends: every turn takes at least one pass (a fitting block its len >= 1 passes, a
    // block that does not fit its passes by the literal steps, a stretch of runs at least its
    // literal step, since each turn of its walk that does not end the stretch takes one).
    const int64_t end = chunk.End();
    for (size_t b = 0; next_ < end;) {
        assert(sum_.In(chunk.binade) && b < chunk.blocks.size());
        [[maybe_unused]] const int64_t before = next_;
        if (ApplyFittingBlock(chunk, b)) continue;
        switch (chunk.runs ? WalkRunsAcross(chunk, b) : LiteralAcross(chunk, b)) {
        case Left::kInBinade: break;
        case Left::kCrossed:
            if (!SummariseAfterCrossing(chunk, b)) return RefuseRuns();
            break;
        case Left::kOffGrid: return Step::Replan;
        case Left::kOverflow: return Step::Overflow;
        }
        assert(next_ > before);
    }
    return Step::Next;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Step Summation<X, kCounted>::CommitZeroSum(const Chunk<X>& chunk)
{
    next_ += chunk.keptZero;
    if constexpr (kCounted) shares_->exact += chunk.keptZero;
    if (chunk.keptZero == chunk.passes) return Step::Next;
    // The pass that makes the sum nonzero or turns -0 into +0.
    return Literal(1) ? Step::Replan : Step::Overflow;
}

template <class X, bool kCounted>
bool Summation<X, kCounted>::ApplyFittingBlock(const Chunk<X>& chunk, size_t& b)
{
    const BinadeBlock& block = chunk.blocks[b];
    const int64_t m = sum_.Units();
    if (!BlockFits(block, m, TopOf(chunk.binade))) return false;
    const int64_t len = chunk.lengths[b];
    assert(len >= 1);
    if constexpr (kCounted) CountFitting(chunk, b, len);
    sum_.SetUnits(chunk.binade, m + block.growth[m & 1]);
    next_ += len;
    ++b;
    return true;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Left Summation<X, kCounted>::WalkRunsAcross(Chunk<X>& chunk, size_t& b)
{
    const int64_t stretchEnd = next_ + chunk.lengths[b];
    const RunTerms<X> runs = MakeRunTerms(chunk.kept.terms, chunk.End() - 1);
    const int top = TopOf(chunk.binade);
    // Each turn takes what the walk can (perhaps nothing), then one literal pass, or ends.
    while (next_ < stretchEnd && sum_.In(chunk.binade)) {
        int64_t m = sum_.Units();
        PassShares walked;
        const int64_t taken = WalkUnitRuns(runs, next_, stretchEnd - 1, top, m, kCounted ? &walked : nullptr);
        assert(taken >= 0 && next_ + taken <= stretchEnd);
        if constexpr (kCounted) *shares_ += walked;
        sum_.SetUnits(chunk.binade, m);
        next_ += taken;
        if (next_ == stretchEnd) break;
        if (!Literal(1)) return Left::kOverflow;
        if (!sum_.OnGrid()) return Left::kOffGrid;
    }
    if (!sum_.In(chunk.binade)) return Left::kCrossed;  // the rest of stretch b, summarised again from b
    ++b;
    return Left::kInBinade;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Left Summation<X, kCounted>::LiteralAcross(const Chunk<X>& chunk, size_t& b)
{
    if (!Literal(chunk.lengths[b])) return Left::kOverflow;
    if (!sum_.OnGrid()) return Left::kOffGrid;
    ++b;
    return sum_.In(chunk.binade) ? Left::kInBinade : Left::kCrossed;
}

template <class X, bool kCounted>
bool Summation<X, kCounted>::SummariseAfterCrossing(Chunk<X>& chunk, size_t b)
{
    chunk.binade = sum_.BinadeOfSum();
    if (next_ < chunk.End()) Summarise(chunk, next_, chunk.End() - next_, static_cast<int64_t>(b), callerArithmetic_);
    return !chunk.runsFailed;
}

template <class X, bool kCounted>
void Summation<X, kCounted>::CountFitting(const Chunk<X>& chunk, size_t b, int64_t len)
{
    if (chunk.runs) {
        *shares_ += chunk.stretchShares[b];
        return;
    }
    // The counter's way (the filter's own), or all of the block to the filter.
    if constexpr (std::is_same_v<X, ExactPassType>) {
        if (countFilterBlock_ != nullptr) {
            countFilterBlock_({&chunk.kept.terms, next_, len}, *shares_);
            return;
        }
    }
    shares_->filtered += len;
}

template <class X, bool kCounted>
typename Summation<X, kCounted>::Step Summation<X, kCounted>::RefuseRuns()
{
    runsRefusedAt_ = next_;
    return Step::Replan;
}

template <class X, bool kCounted>
WallSum Summation<X, kCounted>::Run()
{
    // Below the rounds' first length, and while the sum is below the grids the summaries take, the
    // literal step.
    const int64_t warmUp = 4 * blockPasses_;
    // Why it ends: a round's first chunk starts at next_ in the binade the sum is in, so its commit
    // takes at least one pass, except where the runs cannot take it (runsFailed): then the round
    // ends at once, with runs refused from next_ (RefuseRuns), and the next plan has none, so that
    // its first chunk takes passes. The literal steps take at least one, or end on overflow.
    while (next_ <= n_) {
        const double before = sum_.Value();
        const int64_t from = next_;
        const int64_t left = n_ - next_ + 1;
        if (!(sum_.OnGrid() || before == 0) || next_ < warmUp) {
            if (!Literal(std::min(left, blockPasses_))) break;
        } else {
            PlanRound();
            const Step step = RunRound();
            if (step == Step::Overflow) break;
            if (step == Step::UnitFailed) {
                Literal(n_ - next_ + 1);
                break;
            }
            assert(next_ > from || runsRefusedAt_ == from);
        }
        lastPass_ = from - 1;
        lastSum_ = before;
    }
    WallSum result;
    result.sum = sum_.Value();
    result.overflowPass = overflowPass_;
    return result;
}

template <class X, bool kCounted = false>
WallSum FastWallSum(int64_t first, double sum, int32_t n, double h, double t, double r, int threads,
                    int64_t chunkPasses, PassShares* shares = nullptr, FilterBlockCounter countFilterBlock = nullptr)
{
    // The calling thread's own unit: the literal loop gives whatever bits it gives in any state.
    if (n < first || !ExactStepsReady<X>()) {
        WallSum result;
        result.sum = sum;
        const WallPassConstants<Extended> constants = MakeWallPassConstants<Extended>(h, t, r);
        if (n >= first) result.overflowPass = LiteralPasses(constants, first, n - first + 1, result.sum);
        if constexpr (kCounted) {
            if (n >= first) shares->exact += n - first + 1;
        }
        return result;
    }
    Summation<X, kCounted> summation(n, h, t, r, threads, chunkPasses, first, sum, shares, countFilterBlock);
    return summation.Run();
}

}  // namespace

WallSum SumWallsFast(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses)
{
    return FastWallSum<ExactPassType>(1, 0.0, n, h, t, r, threads, chunkPasses);
}

WallSum SumWallsFastSoft(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses)
{
    return FastWallSum<SoftExtended>(1, 0.0, n, h, t, r, threads, chunkPasses);
}

WallSum SumWallsFastFrom(int64_t first, double sum, int32_t n, double h, double t, double r, int threads,
                         int64_t chunkPasses)
{
    return FastWallSum<ExactPassType>(first, sum, n, h, t, r, threads, chunkPasses);
}

WallSum SumWallsFastCounted(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses,
                            PassShares& shares, FilterBlockCounter countFilterBlock)
{
    return FastWallSum<ExactPassType, true>(1, 0.0, n, h, t, r, threads, chunkPasses, &shares, countFilterBlock);
}
