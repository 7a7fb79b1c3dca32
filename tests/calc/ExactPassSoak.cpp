// The long run of the integer exact pass's and the lanes' check, run by hand (not a test: it
// takes minutes):
//   exact_pass_soak STRETCHES PASSES THREADS [FIRST_SEED]
// checks STRETCHES stretches of PASSES passes each (one seed each, from FIRST_SEED on), every pass
// the integer pass and the lanes take against the software type and, on x86, the x87 unit, and
// prints the totals. Every other stretch is on the benchmark's grid (H = 1, t = 1, R/t from 1e-6 to 1e14, on
// the binade of the sum grown to its first pass), the rest random (FilterCheck.h).
#include <cstdio>

#include "tests/calc/ExactPassCheck.h"
#include "tests/calc/FilterCheck.h"
#include "tests/calc/SoakDriver.h"

int main(int argc, char** argv)
{
    SoakArguments a;
    if (!ReadSoakArguments(argc, argv, "STRETCHES PASSES THREADS [FIRST_SEED]", a)) return 2;
    ExactPassCheck total;
    ExactPassCheck lanes;
    int64_t failed = 0;
    struct Result {
        Stretch stretch;
        ExactPassCheck check;
        ExactPassCheck lanes;
    };
    constexpr double kRatios[] = {1e-6, 1e-3, 1, 1e2, 1e4, 1e6, 1e7, 1e8, 1e9, 1e10, 1e12, 1e14};
    SoakStretches(
        a,
        [&](uint64_t seed, std::mt19937_64& rng) {
            Result r{RandomStretch(rng, a.passes), {}, {}};
            if (seed % 2 == 0) {
                const size_t k = static_cast<size_t>(rng() % (sizeof kRatios / sizeof kRatios[0]));
                r.stretch.h = 1;
                r.stretch.t = 1;
                r.stretch.r = kRatios[k];
                r.stretch.sumFactor = 1;
            }
            CheckIntegerPasses(r.stretch.h, r.stretch.t, r.stretch.r, SumExponent(r.stretch), r.stretch.sumFactor < 0,
                               r.stretch.first, r.stretch.passes, r.check);
            CheckLanePasses(r.stretch.h, r.stretch.t, r.stretch.r, SumExponent(r.stretch), r.stretch.sumFactor < 0,
                            r.stretch.first, r.stretch.passes, r.lanes);
            return r;
        },
        [&](uint64_t seed, const Result& r) {
            total.Add(r.check);
            lanes.Add(r.lanes);
            if (r.check.mismatches != 0 || r.lanes.mismatches != 0) {
                ++failed;
                std::printf("MISMATCH seed %llu at pass %lld (%s): %s\n", static_cast<unsigned long long>(seed),
                            static_cast<long long>(r.check.mismatches != 0 ? r.check.firstMismatch : r.lanes.firstMismatch),
                            r.check.mismatches != 0 ? "integer pass" : "lanes", Describe(r.stretch).c_str());
            }
        });
    std::printf("stretches %lld passes %lld: integer pass left %lld, mismatches %lld; lanes (%s) left %lld, "
                "mismatches %lld; %lld stretches failed\n",
                static_cast<long long>(a.stretches), static_cast<long long>(total.passes),
                static_cast<long long>(total.left), static_cast<long long>(total.mismatches),
                LanePassAvailable() ? "available" : "none here", static_cast<long long>(lanes.left),
                static_cast<long long>(lanes.mismatches), static_cast<long long>(failed));
    return failed == 0 ? 0 : 1;
}
