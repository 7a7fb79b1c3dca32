#include "base/NumericEnvironment.h"

#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0

// Doubles are evaluated in wider registers (the x87 FPU of a 32-bit x86 build without SSE math)
// and rounded to double only when stored: no single operation rounds to double as a model of it
// assumes, whatever the rounding direction.
bool DoublesRoundToNearest() { return false; }

#elif defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__))

#include <xmmintrin.h>

// Doubles go through SSE, whose control register the C library's rounding query does not read on
// this target (it reads the x87 control word).
bool DoublesRoundToNearest()
{
    constexpr unsigned kRounding = 3u << 13;     // 0: to nearest
    constexpr unsigned kFlushToZero = 1u << 15;  // subnormal results become zero
    constexpr unsigned kDenormalsAreZero = 1u << 6;
    return (_mm_getcsr() & (kRounding | kFlushToZero | kDenormalsAreZero)) == 0;
}

#else

#include <cfenv>

// Only the rounding direction: flushing to zero is off unless a program turns it on.
bool DoublesRoundToNearest() { return std::fegetround() == FE_TONEAREST; }

#endif
