// The long run of the filter's check, run by hand (not a test: it takes minutes):
//   filter_soak STRETCHES PASSES THREADS [FIRST_SEED [soft]]
// checks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on),
// every decision against the exact steps, with the build's exact type (or the software type),
// and prints the totals.
#include <cstdio>
#include <string>

#include "calc/extended/SoftExtended.h"
#include "calc/sum/ExactPassType.h"
#include "tests/calc/FilterCheck.h"
#include "tests/calc/SoakDriver.h"

int main(int argc, char** argv)
{
    SoakArguments a;
    if (!ReadSoakArguments(argc, argv, "STRETCHES PASSES THREADS [FIRST_SEED [soft]]", a)) return 2;
    const bool soft = argc > 5 && std::string(argv[5]) == "soft";
    FilterCheck total;
    int64_t failed = 0;
    struct Result {
        Stretch stretch;
        FilterCheck check;
    };
    SoakStretches(
        a,
        [&](uint64_t, std::mt19937_64& rng) {
            Result r{RandomStretch(rng, a.passes), {}};
            if (soft) {
                CheckStretch<SoftExtended>(r.stretch, r.check);
            } else {
                CheckStretch<ExactPassType>(r.stretch, r.check);
            }
            return r;
        },
        [&](uint64_t seed, const Result& r) {
            const FilterCheck& check = r.check;
            total.batched += check.batched;
            total.single += check.single;
            total.exact += check.exact;
            total.mismatches += check.mismatches;
            total.beyondGrid += check.beyondGrid;
            if (check.worstShare > total.worstShare) total.worstShare = check.worstShare;
            if (check.worstBatchShare > total.worstBatchShare) total.worstBatchShare = check.worstBatchShare;
            if (check.mismatches != 0 || check.worstShare > 1 || check.worstBatchShare > 1) {
                ++failed;
                std::printf("MISMATCH seed %llu: %s\n", static_cast<unsigned long long>(seed), Describe(r.stretch).c_str());
            }
        });
    std::printf("stretches %lld passes %lld: batched %lld single %lld exact %lld (beyond the grid %lld) mismatches %lld worst share %.4f "
                "(batches %.4f), %lld stretches failed\n",
                static_cast<long long>(a.stretches), static_cast<long long>(a.stretches * a.passes),
                static_cast<long long>(total.batched), static_cast<long long>(total.single),
                static_cast<long long>(total.exact), static_cast<long long>(total.beyondGrid),
                static_cast<long long>(total.mismatches), total.worstShare, total.worstBatchShare,
                static_cast<long long>(failed));
    return failed == 0 ? 0 : 1;
}
