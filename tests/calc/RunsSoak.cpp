// The long run of the runs' check, run by hand (not a test: it takes minutes):
//   runs_soak STRETCHES PASSES THREADS [FIRST_SEED]
// walks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on) by
// runs, every pass a run covers and every decision of the model against the exact steps, with
// the build's exact type, and prints the totals.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/sum/ExactPassType.h"
#include "tests/calc/RunCheck.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s STRETCHES PASSES THREADS [FIRST_SEED]\n", argv[0]);
        return 2;
    }
    const int64_t stretches = std::atoll(argv[1]);
    const int64_t passes = std::atoll(argv[2]);
    const int threads = std::atoi(argv[3]);
    const uint64_t firstSeed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    std::atomic<int64_t> next{0};
    std::mutex lock;
    RunCheck total;
    PassShares shares;
    int64_t covered = 0, failed = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            SetNumericEnvironment();
            for (int64_t k; (k = next.fetch_add(1)) < stretches;) {
                std::mt19937_64 rng(firstSeed + static_cast<uint64_t>(k));
                const Stretch s = RandomRunStretch(rng, passes);
                RunCheck check;
                PassShares stretchShares;
                const bool runs = CheckRunStretch<ExactPassType>(s, check, stretchShares);
                const std::lock_guard<std::mutex> guard(lock);
                covered += runs;
                total.checked += check.checked;
                total.mismatches += check.mismatches;
                shares.runs += stretchShares.runs;
                shares.filtered += stretchShares.filtered;
                shares.exact += stretchShares.exact;
                if (check.mismatches != 0) {
                    ++failed;
                    std::printf("MISMATCH seed %llu: %s\n", static_cast<unsigned long long>(firstSeed + k),
                                Describe(s).c_str());
                }
            }
        });
    }
    for (std::thread& t : workers) t.join();
    std::printf("stretches %lld (by runs %lld) of %lld passes: runs %lld, the model alone %lld, exact %lld; "
                "checked %lld, mismatches %lld, %lld stretches failed\n",
                static_cast<long long>(stretches), static_cast<long long>(covered), static_cast<long long>(passes),
                static_cast<long long>(shares.runs), static_cast<long long>(shares.filtered),
                static_cast<long long>(shares.exact), static_cast<long long>(total.checked),
                static_cast<long long>(total.mismatches), static_cast<long long>(failed));
    return failed == 0 ? 0 : 1;
}
