#pragma once
// What a wall sum gives back, whichever way it was computed.

#include <cstdint>

struct WallSum {
    double sum = 0.0;          // the running sum after the last pass; meaningless on overflow
    int64_t overflowPass = 0;  // the pass whose sum was too large for a double; 0 when none was
};
