// The long run of the runs' check, run by hand (not a test: it takes minutes):
//   runs_soak STRETCHES PASSES THREADS [FIRST_SEED]
// walks STRETCHES random stretches of PASSES passes each (one seed each, from FIRST_SEED on) by
// runs, to a limit and as the workers' summaries, every pass a run covers and every decision of
// the model against the exact steps, with the build's exact type, and for each seed a second
// stretch aimed at one of the wall sum's regimes (AimedStretches.h), and prints the totals of both.
#include <cstdio>

#include "calc/sum/ExactPassType.h"
#include "tests/calc/AimedStretches.h"
#include "tests/calc/RunCheck.h"
#include "tests/calc/SoakDriver.h"

namespace {

// The aimed stretches' seeds: another stream than the plain ones'.
constexpr uint64_t kAimedStream = 0x9e3779b97f4a7c15;

struct Totals {
    RunCheck check;
    PassShares shares;
    int64_t summaryMismatches = 0;
    int64_t stretches = 0, covered = 0, failed = 0;
};

struct Walked {
    RunCheck check;
    PassShares shares;
    RunCheck summaryCheck;  // the same stretch summarised
    bool runs = false;

    bool Failed() const { return check.mismatches + summaryCheck.mismatches != 0; }
};

Walked Walk(const Stretch& s)
{
    Walked w;
    w.runs = CheckRunStretch<ExactPassType>(s, w.check, w.shares);
    PassShares summaryShares;
    CheckRunStretch<ExactPassType>(s, w.summaryCheck, summaryShares, RunWalk::kSummary);
    return w;
}

void Add(Totals& totals, const Walked& w)
{
    ++totals.stretches;
    totals.covered += w.runs;
    totals.check.checked += w.check.checked;
    totals.check.mismatches += w.check.mismatches;
    totals.check.beyondGrid += w.check.beyondGrid;
    totals.shares.runs += w.shares.runs;
    totals.shares.filtered += w.shares.filtered;
    totals.shares.exact += w.shares.exact;
    totals.summaryMismatches += w.summaryCheck.mismatches;
    totals.failed += w.Failed();
}

void Print(const char* what, const Totals& t, int64_t passes)
{
    std::printf("%s: stretches %lld (by runs %lld) of %lld passes: runs %lld, the model alone %lld, exact %lld; "
                "checked %lld, mismatches %lld (summarised: %lld), beyond the integer store %lld, %lld stretches failed\n",
                what, static_cast<long long>(t.stretches), static_cast<long long>(t.covered),
                static_cast<long long>(passes), static_cast<long long>(t.shares.runs),
                static_cast<long long>(t.shares.filtered), static_cast<long long>(t.shares.exact),
                static_cast<long long>(t.check.checked), static_cast<long long>(t.check.mismatches),
                static_cast<long long>(t.summaryMismatches), static_cast<long long>(t.check.beyondGrid),
                static_cast<long long>(t.failed));
}

}  // namespace

int main(int argc, char** argv)
{
    SoakArguments a;
    if (!ReadSoakArguments(argc, argv, "STRETCHES PASSES THREADS [FIRST_SEED]", a)) return 2;
    Totals plain, aimed;
    int64_t byRegime[static_cast<int>(Regime::kCount)] = {};
    int64_t coveredByRegime[static_cast<int>(Regime::kCount)] = {};
    struct Result {
        Stretch stretch;
        Walked walked;
        Stretch aimed;
        Regime regime;
        Walked aimedWalked;
    };
    SoakStretches(
        a,
        [&](uint64_t seed, std::mt19937_64& rng) {
            Result r;
            r.stretch = RandomRunStretch(rng, a.passes);
            r.walked = Walk(r.stretch);
            std::mt19937_64 aimedRng(seed ^ kAimedStream);
            r.aimed = AimedStretch(aimedRng, a.passes, r.regime);
            r.aimedWalked = Walk(r.aimed);
            return r;
        },
        [&](uint64_t seed, const Result& r) {
            Add(plain, r.walked);
            Add(aimed, r.aimedWalked);
            ++byRegime[static_cast<int>(r.regime)];
            coveredByRegime[static_cast<int>(r.regime)] += r.aimedWalked.runs;
            PrintMismatches(seed, r.walked.Failed(), r.stretch, r.aimedWalked.Failed(), r.regime, r.aimed);
        });
    Print("spread", plain, a.passes);
    Print("aimed", aimed, a.passes);
    std::printf("aimed at (of them by runs):");
    for (int k = 0; k < static_cast<int>(Regime::kCount); ++k) {
        std::printf(" %s %lld (%lld)", RegimeName(static_cast<Regime>(k)), static_cast<long long>(byRegime[k]),
                    static_cast<long long>(coveredByRegime[k]));
    }
    std::printf("\n");
    return plain.failed + aimed.failed == 0 ? 0 : 1;
}
