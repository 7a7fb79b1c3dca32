#include "calc/sum/FastWallSum.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/sum/BinadeBlocks.h"
#include "calc/sum/ExactPassType.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/UnitRuns.h"
#include "calc/sum/WallPass.h"
#include "calc/sum/ZeroTerms.h"

namespace {

constexpr int kChunksPerThread = 32;
constexpr int64_t kAloneRoundShare = 64;
constexpr size_t kWorkerStack = size_t{256} << 10;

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

// What a thread's units allow: the exact steps at all (the x87 unit's state; the software type
// needs none), and double-precision shortcuts (the double unit rounding to nearest).
struct UnitState {
    bool exact = false;
    bool doublesNearest = false;
};

template <class X>
bool ExactStepsReady()
{
    return true;
}

#if CYLMASS_EXTENDED_IS_X87
template <>
bool ExactStepsReady<X87Register>()
{
    return X87Register::UnitReady();
}
#endif

template <class X>
UnitState ThisThreadsUnits()
{
    return {ExactStepsReady<X>(), DoubleUnitRoundsToNearest()};
}

// The sign and biased exponent of the binade a nonzero double lies in: for a subnormal one, the
// binade inside the subnormal range, 2^(e) <= |s| < 2^(e+1) with e = exponent - 1023 below -1022
// (exponent -51 .. 0), on the grid of unit 2^-1074.
struct Binade {
    bool negative = false;
    int exponent = 0;
    friend bool operator==(const Binade&, const Binade&) = default;
};

constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;

Binade BinadeOf(double s)
{
    const uint64_t bits = std::bit_cast<uint64_t>(s);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    if (field != 0) return {(bits >> 63) != 0, field};
    return {(bits >> 63) != 0, 12 - std::countl_zero(bits & kFraction)};
}

// Whether a sum's binade is one the block summaries take: a finite nonzero double, and in the
// subnormal range one of at least 2^kMinGridTop units.
bool OnGrid(double s)
{
    return std::isfinite(s) && s != 0 && BinadeOf(s).exponent >= kMinGridTop - 51;
}

// The grid's p (BinadeBlocks.h): the sum is M units, 2^p <= M < 2^(p+1).
int TopOf(Binade binade) { return binade.exponent >= 1 ? 52 : binade.exponent + 51; }

// The exponent of the grid's unit.
int UnitExponentOf(Binade binade) { return GridUnitExponent(binade.exponent - 1023); }

// The sum in units in its last place: M in [2^p, 2^(p+1)).
int64_t UnitsOf(double s)
{
    const uint64_t bits = std::bit_cast<uint64_t>(s);
    const uint64_t hidden = (bits & ~(uint64_t{1} << 63)) > kFraction ? kFraction + 1 : 0;
    return static_cast<int64_t>((bits & kFraction) | hidden);
}

// Built from the fields: the unit itself may be subnormal, M * u is not the way.
double FromUnits(Binade binade, int64_t m)
{
    const uint64_t field = binade.exponent >= 1 ? static_cast<uint64_t>(binade.exponent) : 0;
    const uint64_t bits = (uint64_t{binade.negative} << 63) | (field << 52) | (static_cast<uint64_t>(m) & kFraction);
    return std::bit_cast<double>(bits);
}

// Consecutive passes of a round, summarised by whichever thread claims them, for the zero sum or
// for one assumed binade. A cache line each, as neighbours are written by different threads.
struct alignas(64) Chunk {
    int64_t first = 0;
    int64_t passes = 0;  // 0: idle this round
    bool zeroSum = false;       // for a sum that is a zero: how many passes keep it so
    bool negativeZero = false;
    Binade binade;              // else: the binade the sum is assumed to be in
    // Summarised by runs of equal units (UnitRuns.h) in stretches of the given lengths, rather
    // than pass by pass in blocks; runsFailed: the runs do not cover the chunk in its binade.
    bool runs = false;
    bool runsFailed = false;
    bool summarised = false;
    std::vector<BinadeBlock> blocks;
    std::vector<int64_t> lengths;
    std::vector<PassShares> stretchShares;  // how the runs' stretches took their passes, if counted
    int64_t keptZero = 0;
};

template <class X>
class Summation {
public:
    // The passes first .. n from the given sum (the whole loop: first = 1, sum = +0), counting how
    // they are taken where shares is given.
    Summation(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses, int64_t first, double sum,
              WallSumShares* shares);
    ~Summation();
    Summation(const Summation&) = delete;
    Summation& operator=(const Summation&) = delete;

    WallSum Run();

private:
    // The workers start one another as a binary tree, worker w starting 2w+1 and 2w+2, so that
    // starting them takes a few thread creations, not one per worker, while the calling thread
    // already sums; the calling thread joins them all.
    enum State : uint32_t { kUntried, kStarted, kFailed };
    struct Worker {
        Summation* job = nullptr;
        size_t index = 0;
        pthread_t thread{};
        // Set once: by the thread that starts it, or by the calling thread for the children of
        // a worker that never started.
        std::atomic<uint32_t> state{kUntried};
    };
    static void* WorkerMain(void* arg);
    void Start(Worker& worker) noexcept;
    // A worker's life: start its children, then sum.
    void Run(size_t worker) noexcept;
    void Work() noexcept;
    void Summarise(Chunk& chunk, UnitState units) const noexcept;
    // Passes first .. first + passes - 1 of the chunk, into its blocks from firstBlock on.
    void Summarise(Chunk& chunk, int64_t first, int64_t passes, int64_t firstBlock, UnitState units) const noexcept;
    // Claims and summarises one chunk of the round; false when none is left.
    bool SummariseOne(UnitState units) noexcept;
    // Whether the calling thread should take a chunk rather than wait for the next to apply.
    bool CallerTakes() const noexcept;
    // Until chunk c's flag is no longer seen (the calling thread only).
    void Await(size_t c, uint32_t seen) noexcept;

    // The literal loop's passes from the current state; false, with the pass noted, on overflow.
    bool Literal(int64_t passes);
    void PlanRound();
    // The model's slope in the binade where runs should take the passes from here on, else 0.
    double RunsSlope(Binade binade);
    enum class Step { Next, Replan, Overflow, UnitFailed };
    // Publishes the planned round and applies its chunks in order as they are summarised, taking
    // chunks itself while the next one is not ready; returns once no thread works on the round.
    Step RunRound();
    Step Commit(Chunk& chunk);
    // The sum has crossed into another binade before pass next_ of the chunk, whose stretch or
    // block b starts there: the rest of the chunk again, here, for the new binade, so that the
    // chunks after it (guessed to be there) still count. False where the runs cannot take it.
    bool SummariseAfterCrossing(Chunk& chunk, size_t b, int& top);
    // Counting the ways (shares_): a block or stretch b of the chunk that is applied, its len passes
    // from next_ on.
    void Count(const Chunk& chunk, size_t b, int64_t len) const;
    void Add(const PassShares& taken) const;
    // Where the runs cannot take a chunk in its binade: the round is planned again from here,
    // without them.
    Step RefuseRuns();

    const int64_t n_;  // 64 bits: n + 1 must not wrap at the largest N
    const WallPassConstants<X> constants_;
    const TermParameters parameters_;  // for the filter's models
    // Per chunk, its binade's constants and filter plan, kept while the binade stays and its
    // passes stay inside the plan (the rest of a chunk after a crossing, a thread alone).
    struct alignas(64) Terms {
        bool valid = false;
        Binade binade;
        bool doublesNearest = false;
        BinadeTerms<X> terms;
    };
    mutable std::vector<Terms> terms_;
    Terms& TermsOf(const Chunk& chunk) const { return terms_[static_cast<size_t>(&chunk - chunks_.data())]; }
    const UnitState callerUnits_;  // the calling thread's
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

    WallSumShares* const shares_;
    double sum_;
    int64_t next_;  // the next pass; 64 bits, as it reaches 2^31
    int64_t overflowPass_ = 0;
    // The sum some passes back, to guess the binades ahead.
    int64_t lastPass_ = 0;
    double lastSum_ = 0.0;

    std::vector<Chunk> chunks_;
    // The round whose summary chunk c holds, set once it is complete; a cache line each.
    struct alignas(64) Ready {
        std::atomic<uint32_t> round{0};
    };
    std::unique_ptr<Ready[]> ready_;
    std::unique_ptr<Worker[]> workers_;
    size_t workerCount_ = 0;
    pthread_attr_t attributes_{};
    bool smallStacks_ = false;
    // A round is published by writing its chunks, then claim_ (the round in the high half, the
    // next chunk to take in the low half), then round_, which the idle workers wait on. Whoever
    // summarises a chunk marks it in ready_, where the calling thread waits for the one it is to
    // apply next. A worker that wakes late finds the chunks taken and waits again: nobody waits for
    // a thread the system holds back unless it holds a chunk.
    std::atomic<uint64_t> claim_{0};
    static constexpr size_t kNoChunk = ~size_t{0};
    std::atomic<size_t> awaited_{kNoChunk};  // the chunk the calling thread sleeps on
    std::atomic<uint32_t> round_{0};
    std::atomic<bool> finished_{false};
};

template <class X>
Summation<X>::Summation(int32_t n, double h, double t, double r, int threads, int64_t chunkPasses, int64_t first,
                        double sum, WallSumShares* shares)
    : n_(n), constants_(MakeWallPassConstants<X>(h, t, r)),
      parameters_(MakeTermParameters(h, t, r)),
      callerUnits_(ThisThreadsUnits<X>()),
      shares_(shares),
      sum_(sum),
      next_(first)
{
    blockPasses_ = std::clamp<int64_t>(chunkPasses, 1, kMaxBlockPasses);
    maxChunk_ = std::max(blockPasses_, chunkPasses / blockPasses_ * blockPasses_);
    // No more threads than rounds could keep busy.
    const int64_t useful = std::max<int64_t>(1, (n - first + 1) / blockPasses_);
    const int wanted = static_cast<int>(std::clamp<int64_t>(threads, 1, std::min<int64_t>(useful, 1024)));

    // Many chunks per thread, claimed as they come: a thread the system holds back takes fewer,
    // and a binade crossing summarises little of its chunk again. Everything is allocated before
    // the first thread starts, so nothing can throw after it; a worker that cannot be had leaves
    // its share to the others.
    chunks_.resize(wanted > 1 ? kChunksPerThread * wanted : 1);
    for (Chunk& chunk : chunks_) {
        chunk.blocks.resize(maxChunk_ / blockPasses_);
        chunk.lengths.resize(chunk.blocks.size());
        if (shares_ != nullptr) chunk.stretchShares.resize(chunk.blocks.size());
    }
    // Alone, long chunks (a round costs a plan); shared, enough of them to keep every thread busy.
    chunkChanges_ = std::max<int64_t>(
        16, chunkPasses / (chunks_.size() == 1 ? kAloneChunkChangesPerPass : kSharedChunkChangesPerPass));
    terms_.resize(chunks_.size());
    ready_ = std::make_unique<Ready[]>(chunks_.size());
    workerCount_ = static_cast<size_t>(wanted - 1);
    workers_ = std::make_unique<Worker[]>(workerCount_);
    for (size_t w = 0; w < workerCount_; ++w) {
        workers_[w].job = this;
        workers_[w].index = w;
    }
    if (workerCount_ == 0) return;
    // The workers need little stack; the default's megabytes would be mapped and unmapped on every
    // call, as they do not fit the library's cache of stacks.
    smallStacks_ = pthread_attr_init(&attributes_) == 0;
    if (smallStacks_ && pthread_attr_setstacksize(&attributes_, kWorkerStack) != 0) {
        pthread_attr_destroy(&attributes_);
        smallStacks_ = false;
    }
    Start(workers_[0]);
    // The first worker starts the others and takes every chunk the calling thread leaves; without
    // it nobody would, and the calling thread sums alone.
    if (workers_[0].state.load(std::memory_order_relaxed) != kStarted) workerCount_ = 0;
}

template <class X>
void Summation<X>::Start(Worker& worker) noexcept
{
    const bool started =
        pthread_create(&worker.thread, smallStacks_ ? &attributes_ : nullptr, &Summation<X>::WorkerMain, &worker) == 0;
    worker.state.store(started ? kStarted : kFailed, std::memory_order_release);
    worker.state.notify_one();
}

template <class X>
Summation<X>::~Summation()
{
    finished_.store(true, std::memory_order_release);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    // In index order, a worker's parent is settled before it: the children of one that never
    // started are never tried.
    for (size_t w = 0; w < workerCount_; ++w) {
        Worker& worker = workers_[w];
        if (w > 0 && workers_[(w - 1) / 2].state.load(std::memory_order_relaxed) != kStarted) {
            worker.state.store(kFailed, std::memory_order_relaxed);
            continue;
        }
        uint32_t state;
        while ((state = worker.state.load(std::memory_order_acquire)) == kUntried)
            worker.state.wait(kUntried, std::memory_order_acquire);
        if (state == kStarted) pthread_join(worker.thread, nullptr);
    }
    if (smallStacks_) pthread_attr_destroy(&attributes_);
}

template <class X>
void* Summation<X>::WorkerMain(void* arg)
{
    const Worker* worker = static_cast<Worker*>(arg);
    worker->job->Run(worker->index);
    return nullptr;
}

template <class X>
void Summation<X>::Run(size_t worker) noexcept
{
    const size_t children[] = {2 * worker + 1, 2 * worker + 2};
    for (const size_t c : children)
        if (c < workerCount_) Start(workers_[c]);
    Work();
}

// Workers never throw: a worker whose unit is not set up leaves its chunk unsummarised and the
// calling thread takes the literal way.
template <class X>
void Summation<X>::Work() noexcept
{
    const UnitState units = ThisThreadsUnits<X>();
    uint32_t seen = 0;
    for (;;) {
        round_.wait(seen, std::memory_order_acquire);
        seen = round_.load(std::memory_order_acquire);
        if (finished_.load(std::memory_order_acquire)) return;
        while (SummariseOne(units)) {
        }
    }
}

template <class X>
void Summation<X>::Summarise(Chunk& chunk, UnitState units) const noexcept
{
    chunk.summarised = false;
    chunk.runsFailed = false;
    if (chunk.passes == 0 || !units.exact) return;
    if (chunk.zeroSum) {
        chunk.keptZero = LeadingPassesKeepingZero(constants_, chunk.first, chunk.passes, chunk.negativeZero);
        chunk.summarised = true;
        return;
    }
    Summarise(chunk, chunk.first, chunk.passes, 0, units);
    chunk.summarised = true;
}

template <class X>
void Summation<X>::Summarise(Chunk& chunk, int64_t first, int64_t passes, int64_t firstBlock,
                             UnitState units) const noexcept
{
    Terms& kept = TermsOf(chunk);
    if (!kept.valid || kept.binade != chunk.binade || kept.doublesNearest != units.doublesNearest) {
        kept.terms =
            TermsForBinade(constants_, chunk.binade.exponent, chunk.binade.negative, units.doublesNearest, &parameters_);
        kept.binade = chunk.binade;
        kept.doublesNearest = units.doublesNearest;
        kept.valid = true;
    }
    const int64_t last = first + passes - 1;
    if (chunk.runs) {
        // The band of the whole chunk's last pass, also for its rest after a binade crossing.
        const int64_t chunkLast = chunk.first + chunk.passes - 1;
        const RunTerms<X> runs = MakeRunTerms(kept.terms, chunkLast);
        if (!units.doublesNearest || !RunsCover(kept.terms.model, runs.band, first, chunkLast)) {
            chunk.runsFailed = true;
            return;
        }
        const double changes = TermUnits(kept.terms.model, static_cast<double>(last)) -
                               TermUnits(kept.terms.model, static_cast<double>(first));
        const int64_t capacity = static_cast<int64_t>(chunk.blocks.size()) - firstBlock;
        const int64_t segments =
            std::clamp<int64_t>(static_cast<int64_t>(changes / kSegmentChanges), 1, std::min(capacity, passes));
        SummariseUnitRuns(runs, first, passes, segments, chunk.blocks.data() + firstBlock,
                          chunk.lengths.data() + firstBlock,
                          shares_ != nullptr ? chunk.stretchShares.data() + firstBlock : nullptr);
        return;
    }
    // Planned a little beyond the passes, for the next blocks of a chunk summarised block by block:
    // the bound grows about as the pass number.
    if (first < kept.terms.plan.from || last > kept.terms.plan.to) PlanFilter(kept.terms, first, last + (last >> 4));
    SummariseBinadeBlocks(kept.terms, first, passes, blockPasses_, chunk.blocks.data() + firstBlock);
}

template <class X>
bool Summation<X>::SummariseOne(UnitState units) noexcept
{
    // Acquire: the claim may already be of a later round than the one that woke us, whose chunks
    // were written before it was published.
    const uint64_t claim = claim_.fetch_add(1, std::memory_order_acq_rel);
    const size_t c = claim & 0xFFFFFFFFu;
    if (c >= chunks_.size()) return false;
    Summarise(chunks_[c], units);
    // Sequentially consistent with Await: either this sees the calling thread waiting for the
    // chunk, or the calling thread sees the chunk ready. Waking nobody costs a system call.
    ready_[c].round.store(static_cast<uint32_t>(claim >> 32), std::memory_order_seq_cst);
    if (awaited_.load(std::memory_order_seq_cst) == c) ready_[c].round.notify_one();
    return true;
}

template <class X>
bool Summation<X>::CallerTakes() const noexcept
{
    // The round's last chunks are left to the workers: while the calling thread sums one, the
    // chunks before it wait to be applied and the idle workers for the next round.
    const size_t next = claim_.load(std::memory_order_relaxed) & 0xFFFFFFFFu;
    return next + workerCount_ < chunks_.size();
}

template <class X>
void Summation<X>::Await(size_t c, uint32_t seen) noexcept
{
    awaited_.store(c, std::memory_order_seq_cst);
    if (ready_[c].round.load(std::memory_order_seq_cst) == seen) ready_[c].round.wait(seen, std::memory_order_acquire);
    awaited_.store(kNoChunk, std::memory_order_relaxed);
}

template <class X>
bool Summation<X>::Literal(int64_t passes)
{
    double sum = sum_;
    const int64_t overflow = LiteralPasses(constants_, next_, passes, sum);
    if (shares_ != nullptr) shares_->exact += overflow != 0 ? overflow - next_ + 1 : passes;
    if (overflow != 0) {
        overflowPass_ = overflow;
        return false;
    }
    sum_ = sum;
    next_ += passes;
    return true;
}

template <class X>
void Summation<X>::PlanRound()
{
    const int64_t left = n_ - next_ + 1;
    // Rounds grow with the pass number, so that a binade crossing, whose distance grows too, costs
    // a small share of the work. Alone, the calling thread takes a 64th of the passes done: a
    // crossing, 0.59 of them apart while the sum grows as i^1.5, then summarises at most the rest
    // of its chunk again, at most about 3 % more work.
    const int64_t chunks = static_cast<int64_t>(chunks_.size());
    const int64_t spread = workerCount_ > 0 ? chunks : kAloneRoundShare;
    int64_t len = std::clamp(next_ / spread / blockPasses_ * blockPasses_, blockPasses_, maxChunk_);
    if (left <= chunks * len) {
        const int64_t share = (left + chunks - 1) / chunks;
        len = (share + blockPasses_ - 1) / blockPasses_ * blockPasses_;
    }
    const Binade now = BinadeOf(sum_);
    const int64_t done = next_ - 1;  // sum_ is the sum after this pass
    // The recent growth as a power of the pass number (like the sum of terms growing as a power of
    // i), if the sum kept its sign and grew; else straight on.
    const long double ratio = static_cast<long double>(sum_) / lastSum_;
    // Only later chunks are guessed: alone, the calling thread needs no guess (nor its logarithms).
    const bool power = chunks > 1 && lastSum_ != 0 && ratio > 1 && done > lastPass_ && lastPass_ > 0;
    const long double exponent =
        power ? std::log(ratio) / std::log(static_cast<long double>(done) / static_cast<long double>(lastPass_)) : 0;
    const long double slope = done > lastPass_ ? (static_cast<long double>(sum_) - lastSum_) / (done - lastPass_) : 0;
    // Only the binade of a guess counts, so double precision does; the extended power of the
    // library costs a serial microsecond per chunk while the workers wait.
    const double power2 = static_cast<double>(exponent);
    const double slope2 = static_cast<double>(slope);
    // Far out, runs of equal units: chunks of about equal numbers of changes rather than passes.
    const double runsSlope = RunsSlope(now);
    int64_t first = next_;
    for (int64_t w = 0; w < chunks; ++w) {
        Chunk& chunk = chunks_[w];
        chunk.first = first;
        chunk.zeroSum = sum_ == 0;
        chunk.negativeZero = std::signbit(sum_);
        chunk.binade = now;
        chunk.runs = runsSlope > 0;
        // Later chunks start where the recent growth would take the sum; a wrong guess only costs
        // that chunk's work.
        if (w > 0) {
            const int64_t before = chunk.first - 1;
            const double guess =
                power ? sum_ * std::exp2(power2 * std::log2(static_cast<double>(before) / static_cast<double>(done)))
                      : sum_ + slope2 * static_cast<double>(before - done);
            if (OnGrid(guess) && std::signbit(guess) == now.negative) chunk.binade = BinadeOf(guess);
        }
        int64_t passes = len;
        if (chunk.runs) {
            // The model's slope in the chunk's binade, and the passes over which the model grows
            // by the planned changes: sqrt(last) = sqrt(first) + changes / slope.
            const double slope = std::ldexp(runsSlope, UnitExponentOf(now) - UnitExponentOf(chunk.binade));
            const double root = std::sqrt(static_cast<double>(first)) + static_cast<double>(chunkChanges_) / slope;
            passes = std::max(blockPasses_, static_cast<int64_t>(std::min(root * root, 0x1p40)) - first);
        }
        chunk.passes = std::max<int64_t>(0, std::min(passes, n_ + 1 - first));
        first += chunk.passes;
    }
}

template <class X>
double Summation<X>::RunsSlope(Binade binade)
{
    // Runs need the model, a sum on a grid, and terms that move it away from zero at a rate the
    // model grows with; the t^2 term stays with the filter while it is the larger one.
    if (!callerUnits_.doublesNearest || sum_ == 0 || !OnGrid(sum_) || runsRefusedAt_ == next_) return 0;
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

template <class X>
typename Summation<X>::Step Summation<X>::RunRound()
{
    const uint32_t round = round_.load(std::memory_order_relaxed) + 1;
    claim_.store(uint64_t{round} << 32, std::memory_order_release);
    round_.store(round, std::memory_order_release);
    if (workerCount_ > 0) round_.notify_all();
    const size_t count = chunks_.size();
    Step step = Step::Next;
    size_t c = 0;
    while (c < count && chunks_[c].passes > 0) {
        const uint32_t seen = ready_[c].round.load(std::memory_order_acquire);
        if (seen == round) {
            step = Commit(chunks_[c]);
            if (step != Step::Next) break;
            ++c;
        } else if (!CallerTakes() || !SummariseOne(callerUnits_)) {
            Await(c, seen);
        }
    }
    // Nobody takes the chunks left, and those taken are waited for: the next round rewrites them.
    const uint64_t left = claim_.exchange((uint64_t{round} << 32) | count, std::memory_order_acq_rel);
    const size_t taken = std::min<size_t>(left & 0xFFFFFFFFu, count);
    for (size_t k = c; k < taken; ++k) {
        for (uint32_t seen; (seen = ready_[k].round.load(std::memory_order_acquire)) != round;) Await(k, seen);
    }
    return step;
}

template <class X>
typename Summation<X>::Step Summation<X>::Commit(Chunk& chunk)
{
    if (!chunk.summarised) return Step::UnitFailed;
    if (chunk.first != next_) return Step::Replan;  // an earlier chunk stopped short
    if (chunk.zeroSum) {
        next_ += chunk.keptZero;
        if (shares_ != nullptr) shares_->exact += chunk.keptZero;
        if (chunk.keptZero == chunk.passes) return Step::Next;
        // The pass that makes the sum nonzero or turns -0 into +0.
        return Literal(1) ? Step::Replan : Step::Overflow;
    }
    // The sum is not where this chunk assumed it.
    if (!OnGrid(sum_) || BinadeOf(sum_) != chunk.binade) return Step::Replan;
    if (chunk.runsFailed) return RefuseRuns();
    int top = TopOf(chunk.binade);
    int64_t m = UnitsOf(sum_);
    const int64_t end = chunk.first + chunk.passes;
    // Why it ends: every turn takes at least one pass. A fitting block or stretch takes its len
    // passes (len >= 1: a stretch is never empty); one that does not fit takes its passes by the
    // literal steps, or, for runs, the walk takes what fits (never fewer than none) and each turn
    // of the walk's loop that does not end the stretch takes one literal pass.
    for (size_t b = 0; next_ < end;) {
        [[maybe_unused]] const int64_t before = next_;
        const int64_t len = chunk.runs ? chunk.lengths[b] : std::min(blockPasses_, end - next_);
        assert(len >= 1);
        const BinadeBlock& block = chunk.blocks[b];
        if (BlockFits(block, m, top)) {
            if (shares_ != nullptr) Count(chunk, b, len);
            m += block.growth[m & 1];
            next_ += len;
            ++b;
            continue;
        }
        sum_ = FromUnits(chunk.binade, m);
        if (chunk.runs) {
            // The binade ends in this stretch: its runs up to there, then pass by pass across.
            const int64_t stretchEnd = next_ + len;
            const RunTerms<X> runs = MakeRunTerms(TermsOf(chunk).terms, end - 1);
            while (next_ < stretchEnd && BinadeOf(sum_) == chunk.binade) {
                PassShares walked;
                const int64_t taken = WalkUnitRuns(runs, next_, stretchEnd - 1, top, m, &walked);
                assert(taken >= 0 && next_ + taken <= stretchEnd);
                next_ += taken;
                if (shares_ != nullptr) Add(walked);
                sum_ = FromUnits(chunk.binade, m);
                if (next_ == stretchEnd) break;
                if (!Literal(1)) return Step::Overflow;
                if (!OnGrid(sum_)) return Step::Replan;
                if (BinadeOf(sum_) == chunk.binade) m = UnitsOf(sum_);
            }
            assert(next_ > before);
            if (BinadeOf(sum_) == chunk.binade) {
                ++b;
                continue;
            }
            if (!SummariseAfterCrossing(chunk, b, top)) return RefuseRuns();
            m = UnitsOf(sum_);
            continue;
        }
        if (!Literal(len)) return Step::Overflow;
        if (!OnGrid(sum_)) return Step::Replan;
        ++b;
        if (BinadeOf(sum_) != chunk.binade) SummariseAfterCrossing(chunk, b, top);
        m = UnitsOf(sum_);
    }
    sum_ = FromUnits(chunk.binade, m);
    return Step::Next;
}

template <class X>
bool Summation<X>::SummariseAfterCrossing(Chunk& chunk, size_t b, int& top)
{
    chunk.binade = BinadeOf(sum_);
    top = TopOf(chunk.binade);
    const int64_t end = chunk.first + chunk.passes;
    if (next_ < end) Summarise(chunk, next_, end - next_, static_cast<int64_t>(b), callerUnits_);
    return !chunk.runsFailed;
}

template <class X>
void Summation<X>::Add(const PassShares& taken) const
{
    shares_->runs += taken.runs;
    shares_->filtered += taken.filtered;
    shares_->exact += taken.exact;
}

template <class X>
void Summation<X>::Count(const Chunk& chunk, size_t b, int64_t len) const
{
    if (chunk.runs) {
        Add(chunk.stretchShares[b]);
        return;
    }
    // The counter's way (the filter's own), or all of the block to the filter.
    if constexpr (std::is_same_v<X, ExactPassType>) {
        if (shares_->countFilterBlock != nullptr) {
            shares_->countFilterBlock({&TermsOf(chunk).terms, next_, len}, *shares_);
            return;
        }
    }
    shares_->filtered += len;
}

template <class X>
typename Summation<X>::Step Summation<X>::RefuseRuns()
{
    runsRefusedAt_ = next_;
    return Step::Replan;
}

template <class X>
WallSum Summation<X>::Run()
{
    // Below the rounds' first length, and while the sum is below the grids the summaries take, the
    // literal step.
    const int64_t warmUp = 4 * blockPasses_;
    // Why it ends: a round's first chunk starts at next_ in the binade the sum is in, so its commit
    // takes at least one pass, except where the runs cannot take it (runsFailed): then the round
    // ends at once, with runs refused from next_ (RefuseRuns), and the next plan has none, so that
    // its first chunk takes passes. The literal steps take at least one, or end on overflow.
    while (next_ <= n_) {
        const double before = sum_;
        const int64_t from = next_;
        const int64_t left = n_ - next_ + 1;
        if (!(OnGrid(sum_) || sum_ == 0) || next_ < warmUp) {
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
    result.sum = sum_;
    result.overflowPass = overflowPass_;
    return result;
}

template <class X>
WallSum FastWallSum(int64_t first, double sum, int32_t n, double h, double t, double r, int threads,
                    int64_t chunkPasses, WallSumShares* shares = nullptr)
{
    // The calling thread's own unit: the literal loop gives whatever bits it gives in any state.
    if (n < first || !ExactStepsReady<X>()) {
        WallSum result;
        result.sum = sum;
        const WallPassConstants<Extended> constants = MakeWallPassConstants<Extended>(h, t, r);
        if (n >= first) result.overflowPass = LiteralPasses(constants, first, n - first + 1, result.sum);
        if (shares != nullptr && n >= first) shares->exact += n - first + 1;
        return result;
    }
    Summation<X> summation(n, h, t, r, threads, chunkPasses, first, sum, shares);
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
                            WallSumShares& shares)
{
    return FastWallSum<ExactPassType>(1, 0.0, n, h, t, r, threads, chunkPasses, &shares);
}
