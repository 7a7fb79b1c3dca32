// The long run of the filter's check, run by hand (not a test: it takes minutes):
//   filter_soak STRETCHES PASSES THREADS [FIRST_SEED [soft]]
// checks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on),
// every decision against the exact steps, with the build's exact type (or the software type),
// and prints the totals.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/extended/SoftExtended.h"
#include "calc/sum/ExactPassType.h"
#include "tests/calc/FilterCheck.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s STRETCHES PASSES THREADS [FIRST_SEED [soft]]\n", argv[0]);
        return 2;
    }
    const int64_t stretches = std::atoll(argv[1]);
    const int64_t passes = std::atoll(argv[2]);
    const int threads = std::atoi(argv[3]);
    const uint64_t firstSeed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    const bool soft = argc > 5 && std::string(argv[5]) == "soft";
    std::atomic<int64_t> next{0};
    std::mutex lock;
    FilterCheck total;
    int64_t failed = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            SetNumericEnvironment();
            for (int64_t k; (k = next.fetch_add(1)) < stretches;) {
                std::mt19937_64 rng(firstSeed + static_cast<uint64_t>(k));
                const Stretch s = RandomStretch(rng, passes);
                FilterCheck check;
                if (soft) {
                    CheckStretch<SoftExtended>(s, check);
                } else {
                    CheckStretch<ExactPassType>(s, check);
                }
                const std::lock_guard<std::mutex> guard(lock);
                total.batched += check.batched;
                total.single += check.single;
                total.exact += check.exact;
                total.mismatches += check.mismatches;
                total.beyondGrid += check.beyondGrid;
                if (check.worstShare > total.worstShare) total.worstShare = check.worstShare;
                if (check.worstBatchShare > total.worstBatchShare) total.worstBatchShare = check.worstBatchShare;
                if (check.mismatches != 0 || check.worstShare > 1 || check.worstBatchShare > 1) {
                    ++failed;
                    std::printf("MISMATCH seed %llu: %s\n", static_cast<unsigned long long>(firstSeed + k),
                                Describe(s).c_str());
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();
    std::printf("stretches %lld passes %lld: batched %lld single %lld exact %lld (beyond the grid %lld) mismatches %lld worst share %.4f "
                "(batches %.4f), %lld stretches failed\n",
                static_cast<long long>(stretches), static_cast<long long>(stretches * passes),
                static_cast<long long>(total.batched), static_cast<long long>(total.single),
                static_cast<long long>(total.exact), static_cast<long long>(total.beyondGrid),
                static_cast<long long>(total.mismatches), total.worstShare, total.worstBatchShare,
                static_cast<long long>(failed));
    return failed == 0 ? 0 : 1;
}
