#pragma once
// The floating-point unit's state that the calculation relies on: 64-bit significand precision and
// rounding to nearest. Exceptions stay masked; overflow is found by testing each rounding to double.

// Sets that state for the calling thread. The frame calls it once at start-up.
void SetNumericEnvironment();

// True when the calling thread's unit runs in that state.
bool NumericEnvironmentIsSet();
