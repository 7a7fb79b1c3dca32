// The whole sum's soak, run by hand (not a test: one input at the largest N takes the literal loop
// about 10 s):
//   wall_sum_soak COUNT THREADS [FIRST_SEED [reach]]
// draws COUNT inputs aimed at the regimes (WallSumRegimes.h, N up to 2^31 - 1), one seed each from
// FIRST_SEED on, THREADS inputs at a time, and compares the fast sum on the input's threads and
// chunks, SumWalls (on the usable CPUs) and, for runs of up to 2^20 passes in the x87 build, the
// fast sum with the software type's steps, with the literal loop, bit for bit. The same for fuzz
// inputs, decoded as fuzz_wall_sum decodes them:
//   wall_sum_soak --files FILE... [reach]
// With "reach", every input's literal passes are walked once more for what they reach (WallSumReach.h).
// Prints a line per input. A fast sum that runs longer than a minute plus 50 times the literal
// loop's time is a hang: the soak prints it and ends at once with exit code 3; a difference ends
// it with exit code 1 once every input is done.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/NumericEnvironment.h"
#include "calc/extended/Extended.h"
#include "calc/sum/FastWallSum.h"
#include "calc/sum/LiteralWallSum.h"
#include "calc/sum/WallPass.h"
#include "calc/sum/WallSum.h"
#include "tests/calc/SoakDriver.h"
#include "tests/calc/WallSumReach.h"
#include "tests/calc/WallSumRegimes.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    uint64_t seed = 0;
    std::string file;
    std::vector<uint8_t> bytes;
};

bool Decode(const Job& job, WallSumCase& c)
{
    if (!job.file.empty()) {
        InputBits input(job.bytes.data(), job.bytes.size());
        return DecodeWallSumCase(input, kFuzzLimits, c);
    }
    std::mt19937_64 rng(job.seed);
    RandomBits bits(rng);
    return DecodeWallSumCase(bits, kSoakLimits, c);
}

bool Same(const WallSum& a, const WallSum& b)
{
    return a.overflowPass == b.overflowPass &&
           (a.overflowPass != 0 || std::bit_cast<uint64_t>(a.sum) == std::bit_cast<uint64_t>(b.sum));
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string Tops(uint64_t mask)
{
    std::string s;
    for (int p = 0; p < 64; ++p) {
        if ((mask >> p & 1) != 0) s += (s.empty() ? "" : ",") + std::to_string(p);
    }
    return s.empty() ? "none" : s;
}

std::string DescribeReach(const WallSumReach& r)
{
    std::string s = "tops crossed by 1-3 units p=" + Tops(r.fewUnitTops) + ", bottoms p=" + Tops(r.fewUnitBottoms) +
                    ", crossings " + std::to_string(r.crossings);
    if (r.positiveSum && r.negativeSum) s += ", sums of both signs";
    if (r.positiveTerm && r.negativeTerm) s += ", terms of both signs";
    if (r.largeTermPasses > 0) s += ", terms at least half the sum on " + std::to_string(r.largeTermPasses) + " passes";
    if (r.overflowPass != 0) s += ", overflow at pass " + std::to_string(r.overflowPass);
    return s;
}

// One slot per soak thread: the fast sum it runs and until when.
struct Watched {
    std::atomic<int64_t> deadline{0};  // steady clock ticks; 0: none
    std::mutex lock;
    std::string what;
};

class Watchdog {
public:
    explicit Watchdog(size_t slots) : slots_(slots), thread_([this] { Watch(); }) {}
    ~Watchdog()
    {
        done_.store(true);
        thread_.join();
    }
    void Arm(size_t slot, const std::string& what, double seconds)
    {
        {
            const std::lock_guard<std::mutex> guard(slots_[slot].lock);
            slots_[slot].what = what;
        }
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        slots_[slot].deadline.store(until.time_since_epoch().count());
    }
    void Disarm(size_t slot) { slots_[slot].deadline.store(0); }

private:
    void Watch()
    {
        while (!done_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const int64_t now = Clock::now().time_since_epoch().count();
            for (Watched& w : slots_) {
                const int64_t deadline = w.deadline.load();
                if (deadline == 0 || now < deadline) continue;
                const std::lock_guard<std::mutex> guard(w.lock);
                std::printf("HANG %s\n", w.what.c_str());
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    }
    std::vector<Watched> slots_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct Totals {
    int64_t inputs = 0, skipped = 0, failed = 0;
    int64_t byRegime[static_cast<int>(Regime::kCount)] = {};
    double literalSeconds = 0, fastSeconds = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Job> jobs;
    int threads = 1;
    bool reach = false;
    if (argc >= 3 && std::string(argv[1]) == "--files") {
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]) == "reach") {
                reach = true;
                continue;
            }
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            Job job;
            job.file = argv[i];
            job.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            jobs.push_back(std::move(job));
        }
    } else if (argc >= 3) {
        const int64_t count = std::atoll(argv[1]);
        threads = std::max(1, std::atoi(argv[2]));
        const uint64_t firstSeed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
        reach = argc > 4 && std::string(argv[4]) == "reach";
        for (int64_t k = 0; k < count; ++k) jobs.push_back({firstSeed + static_cast<uint64_t>(k), {}, {}});
    } else {
        std::fprintf(stderr, "usage: %s COUNT THREADS [FIRST_SEED [reach]]\n       %s --files FILE... [reach]\n", argv[0],
                     argv[0]);
        return 2;
    }

    PrintInstructionSet();
    Watchdog watchdog(static_cast<size_t>(threads));
    std::atomic<size_t> next{0};
    std::mutex lock;
    Totals totals;
    const auto soak = [&](size_t slot) {
        SetNumericEnvironment();
        for (size_t k; (k = next.fetch_add(1)) < jobs.size();) {
            const Job& job = jobs[k];
            const std::string name = job.file.empty() ? "seed " + std::to_string(job.seed) : job.file;
            WallSumCase c;
            if (!Decode(job, c)) {
                const std::lock_guard<std::mutex> guard(lock);
                ++totals.skipped;
                std::printf("%s: not finite, skipped\n", name.c_str());
                continue;
            }
            const std::string what = name + ": " + Describe(c);
            const bool whole = WholeSum(c);
            auto from = Clock::now();
            WallSum literal;
            if (whole) {
                literal = SumWallsLiteral(c.n, c.h, c.t, c.r);
            } else {
                literal.sum = c.start;
                literal.overflowPass =
                    LiteralPasses(MakeWallPassConstants<Extended>(c.h, c.t, c.r), c.first, c.n - c.first + 1, literal.sum);
            }
            const double literalSeconds = Seconds(from);
            std::string differs;
            double fastSeconds = 0;
            const auto fast = [&](const char* way, auto sum) {
                watchdog.Arm(slot, std::string(way) + " on " + what, 60 + 50 * literalSeconds);
                from = Clock::now();
                const WallSum got = sum();
                fastSeconds += Seconds(from);
                watchdog.Disarm(slot);
                if (Same(literal, got)) return;
                char text[160];
                std::snprintf(text, sizeof text, " %s gives %a (overflow pass %lld)", way, got.sum,
                              static_cast<long long>(got.overflowPass));
                differs += text;
            };
            if (whole) {
                fast("SumWallsFast", [&] { return SumWallsFast(c.n, c.h, c.t, c.r, c.threads, c.chunkPasses); });
                fast("SumWalls", [&] { return SumWalls(c.n, c.h, c.t, c.r); });
#if CYLMASS_EXTENDED_IS_X87
                if (c.n <= (1 << 20)) {
                    fast("SumWallsFastSoft", [&] { return SumWallsFastSoft(c.n, c.h, c.t, c.r, c.threads, c.chunkPasses); });
                }
#endif
            } else {
                fast("SumWallsFastFrom",
                     [&] { return SumWallsFastFrom(c.first, c.start, c.n, c.h, c.t, c.r, c.threads, c.chunkPasses); });
            }
            std::string reached;
            if (reach) {
                const WallSumReach r = ReachOf(c.first, c.start, c.n, c.h, c.t, c.r);
                reached = " | " + DescribeReach(r);
                if (!Same(literal, {r.sum, r.overflowPass})) differs += " the pass-by-pass walk differs";
            }
            const std::lock_guard<std::mutex> guard(lock);
            ++totals.inputs;
            ++totals.byRegime[static_cast<int>(c.regime)];
            totals.literalSeconds += literalSeconds;
            totals.fastSeconds += fastSeconds;
            if (!differs.empty()) ++totals.failed;
            std::printf("%s | literal %a (overflow pass %lld) %.3f s, fast %.3f s | %s%s\n", what.c_str(), literal.sum,
                        static_cast<long long>(literal.overflowPass), literalSeconds, fastSeconds,
                        differs.empty() ? "same" : ("DIFFERS:" + differs).c_str(), reached.c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) workers.emplace_back(soak, static_cast<size_t>(w));
    for (std::thread& t : workers) t.join();

    std::printf("inputs %lld (skipped %lld), differing %lld; by regime:", static_cast<long long>(totals.inputs),
                static_cast<long long>(totals.skipped), static_cast<long long>(totals.failed));
    for (int k = 0; k < static_cast<int>(Regime::kCount); ++k) {
        std::printf(" %s %lld", RegimeName(static_cast<Regime>(k)), static_cast<long long>(totals.byRegime[k]));
    }
    std::printf("; literal %.1f s, fast %.1f s\n", totals.literalSeconds, totals.fastSeconds);
    return totals.failed == 0 ? 0 : 1;
}
