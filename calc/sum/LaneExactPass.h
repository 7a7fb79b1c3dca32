#pragma once
// A pass's exact grid units (ExactGridUnits) several passes at once in double lanes with fused
// multiply-add: each 64-bit step value held as an exact pair of doubles, each step's result
// approximated within a proven bound by error-free transformations and rounded to 64 bits, ties
// to even, where the bound cannot reach a rounding midpoint. A lane the derivation does not cover
// (near a power of two, a square root or any step too close to a midpoint, a term too small or
// too large for the lanes' integer store) is left, counted, to the callers' scalar exact pass.
// The derivation is in LANEPASS.md.
//
// Versions (LaneExactPassVersions.h): 8 lanes with AVX-512 (F, DQ, VL) and 4 with AVX2 and FMA on
// x86-64 (chosen at run time), 2 NEON lanes on AArch64; none elsewhere or where a narrower set is
// forced (then LanePassAvailable() is false).

#include <cmath>
#include <cstdint>

#include "calc/extended/ExtendedBits.h"
#include "calc/sum/FloatFields.h"

// A binade's scaled constants as the lanes take them: R and t exactly as doubles, k = pi*H*scale
// as a 53-bit high part and an 11-bit low part times 2^kExponent.
struct LanePassConstants {
    double radius = 0;
    double thickness = 0;
    double kHigh = 0;   // k's significand's top 53 bits, in [1, 2) with k's sign
    double kLow = 0;    // its last 11 bits, below 2^-52
    double kScale = 0;  // 2^kExponent, the exponent clamped to +-1000 (LANEPASS.md 3.7)
    bool shortRadius = false;  // R has at most 41 significant bits: s R exact in the lanes
    bool sterbenz = false;     // LaneSterbenz: the kernel's shapes for |t| <= |R|/4
    int thicknessLowBit = 0;   // the exponent of t's lowest set bit
    // R and t doubles of moderate exponent, k's exponent moderate, doubles rounding to nearest
    // (LANEPASS.md 4); else every pass is left.
    bool usable = false;
};

LanePassConstants MakeLanePassConstants(const ExtendedBits& radius, const ExtendedBits& thickness,
                                        const ExtendedBits& k, bool doublesNearest);

// |t| <= |R|/4, so |t| <= |a|/4 for every pass (|a| >= |R| from i >= 1): the premise of the
// kernel's shapes that take b = a + t by Fast2Sum (LANEPASS.md 3.3) and the squares' difference
// as exact by Sterbenz (3.5), the known binades' shapes among them. 4|t| is exact.
inline bool LaneSterbenz(const LanePassConstants& c) { return std::fabs(c.thickness) * 4 <= std::fabs(c.radius); }

// The stretch of passes the kernel last found the first five steps' binades the same for
// (LANEPASS.md 5), and those binades: a look-up the kernel keeps between its calls, which only
// saves it the finding again.
struct LaneKnownStretch {
    double first = 1;
    double last = 0;  // empty
    int exponents[5] = {};
    // Within it, passes whose term's binade by k's scale was found the same (LaneTermBinade).
    double termFirst = 1;
    double termLast = 0;  // none
    int termExponent = 0;
};

// A binade's lanes: their constants, and the look-up the kernel writes on every call that finds a
// new stretch. Each sum's walk and summary has its own (one thread's at a time).
class LanePass {
public:
    LanePass() = default;  // unusable: every pass left
    explicit LanePass(const LanePassConstants& constants) : constants_(constants) {}

    const LanePassConstants& Constants() const { return constants_; }

private:
    friend int LaneGridUnitsRun(LanePass& lanes, int64_t first, int count, int64_t* m, int* left);
    friend int LaneGridUnitsAt(LanePass& lanes, const int64_t* passes, int count, int64_t* m, int* left);

    LanePassConstants constants_;
    LaneKnownStretch known_;
};

// A step's value is taken only where its high part's fraction field lies this far from both ends
// of its binade (512 last places of a double, 2^20 units of the 64-bit grid): LANEPASS.md 2.
constexpr uint64_t kLaneEdge = 512;

// The batch-level findings of the kernel's known shapes (LANEPASS.md 5), for ascending passes
// first .. last (whole numbers, 1 .. 2^52 - 1), by the kernel's own steps in one lane:
// the binades 2^e of the first five steps' high parts (s, a, b, outer, inner), the same for every
// pass and each 512 double last places or more from its edges; false where they are not, and
// wherever the known shapes' premise (LaneSterbenz) fails.
bool LaneStepBinades(const LanePassConstants& c, double first, double last, int exponents[5]);
// Bounds on |diff| = |outer - inner| over those passes, given their steps' binades: false where
// the bound's derivation does not hold (t not above b's unit).
struct LaneDiffBounds {
    double low = 0;
    double high = 0;
};
bool LaneDiffEnvelope(const LanePassConstants& c, const int exponents[5], double first, double last,
                      LaneDiffBounds& bounds);
// The binade of the term by k's scale, the same for every pass and inside the lanes' integer
// store (2^23 .. 2^62): false where it is not.
bool LaneTermBinade(const LanePassConstants& c, const int exponents[5], double first, double last, int& exponent);

// Whether this processor has a version of the lanes.
bool LanePassAvailable();

// The longest stretch taken at once.
constexpr int kLanePassBatch = 256;

// m of the passes first .. first + count - 1 (count <= kLanePassBatch) into m[0 .. count - 1].
// Returns how many it left, their offsets (ascending) in left[]; their m are not meaningful. With
// no version or unusable constants every pass is left.
int LaneGridUnitsRun(LanePass& lanes, int64_t first, int count, int64_t* m, int* left);
// The same for the passes passes[0 .. count - 1].
int LaneGridUnitsAt(LanePass& lanes, const int64_t* passes, int count, int64_t* m, int* left);
