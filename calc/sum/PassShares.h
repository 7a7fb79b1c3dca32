#pragma once
// How the passes of a sum or of a stretch were taken, for the benchmark's shares and the tests.

#include <cstdint>

struct PassShares {
    int64_t runs = 0;      // by runs of equal units
    int64_t filtered = 0;  // by the double-precision model alone (batches, single decisions)
    int64_t exact = 0;     // by the exact or literal steps

    PassShares& operator+=(const PassShares& other)
    {
        runs += other.runs;
        filtered += other.filtered;
        exact += other.exact;
        return *this;
    }
};
