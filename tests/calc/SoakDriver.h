#pragma once
// What the hand-run soaks share: their arguments, and random stretches checked on many threads,
// one seed each, the totals gathered under one lock.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/sum/InstructionSets.h"

struct SoakArguments {
    int64_t stretches = 0;
    int64_t passes = 0;
    int threads = 1;
    uint64_t firstSeed = 1;
};

// The instruction set the sum's kernels run with (CYLMASS_INSTRUCTION_SET may force one), printed
// first, so that a soak's totals say which versions they hold.
inline void PrintInstructionSet()
{
    std::printf("instruction_set: %s\n", InstructionSetName(ChosenInstructionSet()));
}

// STRETCHES PASSES THREADS [FIRST_SEED ...]; false, after printing the usage, when they are missing.
inline bool ReadSoakArguments(int argc, char** argv, const char* usage, SoakArguments& out)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return false;
    }
    out.stretches = std::atoll(argv[1]);
    out.passes = std::atoll(argv[2]);
    out.threads = std::atoi(argv[3]);
    out.firstSeed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    PrintInstructionSet();
    return true;
}

// Calls check(seed, rng) for every stretch, on the given threads, each in the program's numeric
// environment; then add(result) under the lock, in no particular order.
template <class Check, class Add>
void SoakStretches(const SoakArguments& a, Check check, Add add)
{
    std::atomic<int64_t> next{0};
    std::mutex lock;
    std::vector<std::thread> workers;
    for (int w = 0; w < a.threads; ++w) {
        workers.emplace_back([&] {
            SetNumericEnvironment();
            for (int64_t k; (k = next.fetch_add(1)) < a.stretches;) {
                const uint64_t seed = a.firstSeed + static_cast<uint64_t>(k);
                std::mt19937_64 rng(seed);
                auto result = check(seed, rng);
                const std::lock_guard<std::mutex> guard(lock);
                add(seed, result);
            }
        });
    }
    for (std::thread& t : workers) t.join();
}
