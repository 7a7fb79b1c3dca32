#pragma once
// The threads of one fast sum and the protocol by which they share its rounds.
//
// A round is a fixed array of chunks that the job (the summation) owns. Who may touch a chunk:
//   - between rounds, the calling thread alone: it writes the round's plan into the chunks, then
//     publishes the round (Publish);
//   - during a round, chunk c belongs to the one thread that claimed it (a worker, or the
//     calling thread in TakeOne) from its claim until it stamps c ready for the round; from
//     then on, to the calling thread again, which applies it (and may summarise its rest anew);
//   - Close ends the round: no chunk can be claimed any more, and it waits for every claimed one
//     to be stamped, so that the next plan may rewrite them all.
// The orders that make this hold are at the fields below. Every wait is for a chunk some thread
// holds, or for the next round: a thread the system holds back delays only its own chunks, and
// nobody waits for a worker that never started (the calling thread then takes every chunk).

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "calc/sum/ThreadArithmetic.h"

class RoundWorkers {
public:
    // What the threads do with the chunks they claim.
    class Job {
    public:
        // The arithmetic state of the calling thread (each worker asks once, at its start).
        virtual ThreadArithmetic ThisThreadsArithmetic() const noexcept = 0;
        // Summarises chunk c of the round in progress, on whichever thread claimed it.
        virtual void SummariseChunk(size_t c, const ThreadArithmetic& arithmetic) noexcept = 0;

    protected:
        ~Job() = default;
    };

    // Starts up to workers threads for the job's `chunks` chunks. Nothing throws after the first
    // thread starts; a thread that cannot be had leaves its share to the others.
    RoundWorkers(Job& job, size_t chunks, size_t workers);
    // Ends the workers and joins them.
    ~RoundWorkers();
    RoundWorkers(const RoundWorkers&) = delete;
    RoundWorkers& operator=(const RoundWorkers&) = delete;

    // The workers that take chunks: 0 when none could be started.
    size_t Workers() const { return workerCount_; }

    // The calling thread's side. Publish: the chunks are written; returns the new round.
    uint32_t Publish();
    // Whether chunk c is summarised for the round (its writes are then visible here).
    bool Ready(size_t c, uint32_t round) const
    {
        return ready_[c].round.load(std::memory_order_acquire) == round;
    }
    // While chunk c is not ready: takes a chunk of its own where that does not hold up the round,
    // else waits (spinning a little, then asleep) until c is stamped (with any round).
    void TakeOneOrAwait(size_t c, uint32_t round, const ThreadArithmetic& arithmetic) noexcept;
    // No more claims in the round; returns once every chunk claimed from `from` on is stamped.
    void Close(uint32_t round, size_t from) noexcept;

private:
    enum State : uint32_t { kUntried, kStarted, kFailed };
    struct Worker {
        RoundWorkers* pool = nullptr;
        size_t index = 0;
        pthread_t thread{};
        // Set once: by the thread that starts it, or by the destructor for the children of a
        // worker that never started.
        std::atomic<uint32_t> state{kUntried};
        int cpu = -1;  // the CPU it starts on, else anywhere
    };
    static void* WorkerMain(void* arg);
    // Chooses the CPUs the workers start on (the source says why).
    void PlaceWorkers() noexcept;
    void Start(Worker& worker) noexcept;
    // pthread_create's result, the thread held to `cpu` at its start (none: -1).
    int Create(Worker& worker, int cpu) noexcept;
    // A worker's life: start its children (2w + 1 and 2w + 2, so that starting them all takes a
    // few thread creations, not one per worker), then take chunks round after round.
    void Work(size_t worker) noexcept;
    // Claims a chunk of the round and summarises it; false when none is left.
    bool TakeOne(const ThreadArithmetic& arithmetic) noexcept;
    bool CallerTakes() const noexcept;
    void Await(size_t c, uint32_t seen) noexcept;

    Job& job_;
    const size_t chunks_;
    size_t workerCount_ = 0;
    std::unique_ptr<Worker[]> workers_;
    // The CPUs the process may run on, as the calling thread had them; a worker placed on one of
    // them takes them all back once it runs.
    cpu_set_t cpus_{};

    // The round in the high half, the next chunk to claim in the low half. Written by Publish
    // (release, after the chunks) and Close (acq_rel); claimed by fetch_add (acq_rel: the claim
    // may be of a later round than the one that woke the worker, whose chunks it must see).
    // A cache line of its own: every claim writes it, while the idle workers spin on round_.
    alignas(64) std::atomic<uint64_t> claim_{0};
    // The latest round, which idle workers wait on (release by Publish, acquire by the workers).
    alignas(64) std::atomic<uint32_t> round_{0};
    std::atomic<bool> finished_{false};  // set once, by the destructor, before its last round_
    // Per chunk, the round whose summary it holds, stamped by the claimer after its writes; a
    // cache line each, as neighbours are stamped by different threads.
    struct alignas(64) Stamp {
        std::atomic<uint32_t> round{0};
    };
    std::unique_ptr<Stamp[]> ready_;
    // The chunk the calling thread sleeps on, else kNoChunk. Sequentially consistent with the
    // stamps: either the claimer sees the calling thread waiting and wakes it, or the calling
    // thread sees the stamp and does not sleep; waking nobody would cost a system call.
    static constexpr size_t kNoChunk = ~size_t{0};
    std::atomic<size_t> awaited_{kNoChunk};
};
