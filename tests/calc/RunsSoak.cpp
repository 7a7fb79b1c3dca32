// The long run of the runs' check, run by hand (not a test: it takes minutes):
//   runs_soak STRETCHES PASSES THREADS [FIRST_SEED]
// walks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on) by
// runs, every pass a run covers and every decision of the model against the exact steps, with
// the build's exact type, and prints the totals.
#include <cstdio>

#include "calc/sum/ExactPassType.h"
#include "tests/calc/RunCheck.h"
#include "tests/calc/SoakDriver.h"

int main(int argc, char** argv)
{
    SoakArguments a;
    if (!ReadSoakArguments(argc, argv, "STRETCHES PASSES THREADS [FIRST_SEED]", a)) return 2;
    RunCheck total;
    PassShares shares;
    int64_t covered = 0, failed = 0;
    struct Result {
        Stretch stretch;
        RunCheck check;
        PassShares shares;
        bool runs;
    };
    SoakStretches(
        a,
        [&](uint64_t, std::mt19937_64& rng) {
            Result r{RandomRunStretch(rng, a.passes), {}, {}, false};
            r.runs = CheckRunStretch<ExactPassType>(r.stretch, r.check, r.shares);
            return r;
        },
        [&](uint64_t seed, const Result& r) {
            covered += r.runs;
            total.checked += r.check.checked;
            total.mismatches += r.check.mismatches;
            shares.runs += r.shares.runs;
            shares.filtered += r.shares.filtered;
            shares.exact += r.shares.exact;
            if (r.check.mismatches != 0) {
                ++failed;
                std::printf("MISMATCH seed %llu: %s\n", static_cast<unsigned long long>(seed), Describe(r.stretch).c_str());
            }
        });
    std::printf("stretches %lld (by runs %lld) of %lld passes: runs %lld, the model alone %lld, exact %lld; "
                "checked %lld, mismatches %lld, %lld stretches failed\n",
                static_cast<long long>(a.stretches), static_cast<long long>(covered), static_cast<long long>(a.passes),
                static_cast<long long>(shares.runs), static_cast<long long>(shares.filtered),
                static_cast<long long>(shares.exact), static_cast<long long>(total.checked),
                static_cast<long long>(total.mismatches), static_cast<long long>(failed));
    return failed == 0 ? 0 : 1;
}
