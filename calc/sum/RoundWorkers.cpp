#include "calc/sum/RoundWorkers.h"

#include <sched.h>

#include <cerrno>

#include <algorithm>
#include <chrono>

namespace {

// The workers need little stack; the default's megabytes would be mapped and unmapped on every
// sum, as they do not fit the library's cache of stacks.
constexpr size_t kWorkerStack = size_t{256} << 10;

constexpr uint64_t kChunkMask = 0xFFFFFFFFu;

// Spins until done() or for about `budget`, yielding the CPU to any other thread that waits for
// it (such as a worker not yet running, on a machine with more threads than CPUs); whether done()
// held.
template <class Done>
bool SpinFor(std::chrono::nanoseconds budget, Done done) noexcept
{
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int k = 0; k < 16; ++k) {
            if (done()) return true;
            sched_yield();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

// A thread that waits, for the next round or for a chunk, spins this long before it sleeps: waking
// a sleeping thread takes tens of microseconds (16 median on a 15-core virtual machine, milliseconds
// while its CPU is busy), as long as many of the early rounds' chunks, while the gap between rounds
// is a commit and a plan of a few microseconds. Spinning without yielding made a worker that shared
// the waiting thread's CPU wait for the spin.
constexpr std::chrono::microseconds kSpin{200};

}  // namespace

RoundWorkers::RoundWorkers(Job& job, size_t chunks, size_t workers)
    : job_(job), chunks_(chunks), workerCount_(workers)
{
    ready_ = std::make_unique<Stamp[]>(chunks_);
    workers_ = std::make_unique<Worker[]>(workerCount_);
    for (size_t w = 0; w < workerCount_; ++w) {
        workers_[w].pool = this;
        workers_[w].index = w;
    }
    if (workerCount_ == 0) return;
    PlaceWorkers();
    Start(workers_[0]);
    // The first worker starts the others and takes every chunk the calling thread leaves; without
    // it nobody would, and the calling thread sums alone.
    if (workers_[0].state.load(std::memory_order_relaxed) != kStarted) workerCount_ = 0;
}

// A new thread may start on the CPU of the thread that made it, and a thread that never sleeps is
// not moved to an idle one for milliseconds: a worker on the calling thread's CPU ran only while
// the calling thread waited, and two threads summed at the speed of one (30 million passes: 71 ms
// on two CPUs, as on one; 45 ms where the worker started on the other). So each worker starts on
// a CPU of its own, the calling thread's left to it, and is free to move once it runs (Work).
void RoundWorkers::PlaceWorkers() noexcept
{
    CPU_ZERO(&cpus_);
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof cpus_, &cpus_) != 0 || !CPU_ISSET(here, &cpus_)) return;
    if (workerCount_ + 1 > static_cast<size_t>(CPU_COUNT(&cpus_))) return;
    // The CPUs after the calling thread's, in order, wrapping round.
    int cpu = here;
    for (size_t w = 0; w < workerCount_; ++w) {
        do cpu = (cpu + 1) % CPU_SETSIZE;
        while (!CPU_ISSET(cpu, &cpus_) || cpu == here);
        workers_[w].cpu = cpu;
    }
}

void RoundWorkers::Start(Worker& worker) noexcept
{
    int rc = Create(worker, worker.cpu);
    // The CPU was taken from the process meanwhile: anywhere.
    if (rc == EINVAL && worker.cpu >= 0) {
        worker.cpu = -1;
        rc = Create(worker, -1);
    }
    worker.state.store(rc == 0 ? kStarted : kFailed, std::memory_order_release);
    worker.state.notify_one();
}

int RoundWorkers::Create(Worker& worker, int cpu) noexcept
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return pthread_create(&worker.thread, nullptr, &RoundWorkers::WorkerMain, &worker);
    // Where the system refuses either, its default.
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    if (cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
    }
    const int rc = pthread_create(&worker.thread, &attributes, &RoundWorkers::WorkerMain, &worker);
    pthread_attr_destroy(&attributes);
    return rc;
}

RoundWorkers::~RoundWorkers()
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
}

void* RoundWorkers::WorkerMain(void* arg)
{
    const Worker* worker = static_cast<Worker*>(arg);
    worker->pool->Work(worker->index);
    return nullptr;
}

void RoundWorkers::Work(size_t worker) noexcept
{
    if (workers_[worker].cpu >= 0) sched_setaffinity(0, sizeof cpus_, &cpus_);
    const size_t children[] = {2 * worker + 1, 2 * worker + 2};
    for (const size_t c : children)
        if (c < workerCount_) Start(workers_[c]);
    const ThreadArithmetic arithmetic = job_.ThisThreadsArithmetic();
    uint32_t seen = 0;
    // Ends once finished_ is set: the destructor sets it before its last round_, which wakes every
    // worker. Each round's inner loop ends when the claims run past the round's chunks.
    for (;;) {
        if (!SpinFor(kSpin, [&] { return round_.load(std::memory_order_acquire) != seen; }))
            round_.wait(seen, std::memory_order_acquire);
        seen = round_.load(std::memory_order_acquire);
        if (finished_.load(std::memory_order_acquire)) return;
        while (TakeOne(arithmetic)) {
        }
    }
}

uint32_t RoundWorkers::Publish()
{
    const uint32_t round = round_.load(std::memory_order_relaxed) + 1;
    claim_.store(uint64_t{round} << 32, std::memory_order_release);
    round_.store(round, std::memory_order_release);
    if (workerCount_ > 0) round_.notify_all();
    return round;
}

bool RoundWorkers::TakeOne(const ThreadArithmetic& arithmetic) noexcept
{
    const uint64_t claim = claim_.fetch_add(1, std::memory_order_acq_rel);
    const size_t c = claim & kChunkMask;
    if (c >= chunks_) return false;
    job_.SummariseChunk(c, arithmetic);
    ready_[c].round.store(static_cast<uint32_t>(claim >> 32), std::memory_order_seq_cst);
    if (awaited_.load(std::memory_order_seq_cst) == c) ready_[c].round.notify_one();
    return true;
}

bool RoundWorkers::CallerTakes() const noexcept
{
    // The round's last chunks are left to the workers: while the calling thread sums one, the
    // chunks before it wait to be applied and the idle workers for the next round.
    const size_t next = claim_.load(std::memory_order_relaxed) & kChunkMask;
    return next + workerCount_ < chunks_;
}

void RoundWorkers::Await(size_t c, uint32_t seen) noexcept
{
    if (SpinFor(kSpin, [&] { return ready_[c].round.load(std::memory_order_acquire) != seen; })) return;
    awaited_.store(c, std::memory_order_seq_cst);
    if (ready_[c].round.load(std::memory_order_seq_cst) == seen) ready_[c].round.wait(seen, std::memory_order_acquire);
    awaited_.store(kNoChunk, std::memory_order_relaxed);
}

// The calling thread's wait for chunk c ends: c is claimed by the calling thread itself or, where
// it leaves the round's last chunks, by the first worker, which started (else there are no
// workers and the calling thread takes every chunk) and claims chunks until none is left.
void RoundWorkers::TakeOneOrAwait(size_t c, uint32_t round, const ThreadArithmetic& arithmetic) noexcept
{
    const uint32_t seen = ready_[c].round.load(std::memory_order_acquire);
    if (seen == round) return;
    if (!CallerTakes() || !TakeOne(arithmetic)) Await(c, seen);
}

// Ends: each chunk claimed in the round is summarised by its claimer, which waits for nothing, and
// stamped; Await returns once the stamp it saw has changed.
void RoundWorkers::Close(uint32_t round, size_t from) noexcept
{
    const uint64_t left = claim_.exchange((uint64_t{round} << 32) | chunks_, std::memory_order_acq_rel);
    const size_t taken = std::min<size_t>(left & kChunkMask, chunks_);
    for (size_t k = from; k < taken; ++k) {
        for (uint32_t seen; (seen = ready_[k].round.load(std::memory_order_acquire)) != round;) Await(k, seen);
    }
}
