#pragma once
// The x87 control word's state that the calculation relies on: 64-bit significand precision and
// rounding to nearest. Exceptions stay masked; overflow is found by testing each rounding to double.

// Sets that state for the calling thread. The frame calls it once at start-up.
void SetNumericEnvironment();

// True when the calling thread's control word holds that state.
bool NumericEnvironmentIsSet();

// True when every double operation is rounded to double, to nearest, ties to even, with gradual
// underflow (no flushing of subnormal results or operands to zero): the state in which a
// double-precision model of the calculation's steps may stand in for some of them. Nothing sets
// it: it is the processor's default, and the calculation checks it where it relies on it.
bool DoublesRoundToNearest();
