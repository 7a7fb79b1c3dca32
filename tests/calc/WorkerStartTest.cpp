// The fast sum where the system gives it no worker threads: pthread_create is replaced here, in
// this test's own program, by one that fails on request, so the threads the sum asks for never
// start. It must still end, alone, with the literal loop's bits.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/NumericEnvironment.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"

namespace {

// The next `startsLeft` thread creations succeed, the `failuresLeft` after them fail.
std::atomic<int> startsLeft{0};
std::atomic<int> failuresLeft{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = startsLeft.load(); left > 0;) {
        if (startsLeft.compare_exchange_weak(left, left - 1)) return real(thread, attributes, start, arg);
    }
    for (int left = failuresLeft.load(); left > 0;) {
        if (failuresLeft.compare_exchange_weak(left, left - 1)) return EAGAIN;
    }
    return real(thread, attributes, start, arg);
}

namespace {

struct StartCase {
    const char* name;
    int starts;    // how many of the next thread creations succeed
    int failures;  // how many fail after them
    int threads;
};

class WorkerStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(WorkerStart, SumsWithTheWorkersThatStart)
{
    SetNumericEnvironment();
    const StartCase& c = GetParam();
    // Crossing binades on every thread's chunks, and runs far out.
    const int32_t n = 1 << 20;
    const WallSum literal = SumWallsLiteral(n, 2, 0.01, 1);
    startsLeft = c.starts;
    failuresLeft = c.failures;
    const WallSum fast = SumWallsFast(n, 2, 0.01, 1, c.threads, kWallSumChunkPasses);
    startsLeft = 0;
    failuresLeft = 0;
    EXPECT_EQ(std::bit_cast<uint64_t>(fast.sum), std::bit_cast<uint64_t>(literal.sum));
    EXPECT_EQ(fast.overflowPass, literal.overflowPass);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerStart,
                         ::testing::Values(StartCase{"NoWorker", 0, 1, 2}, StartCase{"NoneOfSeven", 0, 1, 8},
                                           StartCase{"SomeOfFive", 1, 2, 6}, StartCase{"LastOfThree", 2, 1, 4}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
