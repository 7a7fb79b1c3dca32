// The numeric environment of a build with the software extended type: its arithmetic always rounds
// to nearest at a 64-bit significand and raises nothing, so there is no control word to set.
#include "base/NumericEnvironment.h"

void SetNumericEnvironment() {}

bool NumericEnvironmentIsSet() { return true; }
