#pragma once
// The type in which the fast scheme takes its exact passes for the build's extended type: the
// bare x87 register with its hand-picked instructions where the build uses the x87 FPU, else the
// software type itself.

#include "calc/extended/Extended.h"
#include "calc/extended/SoftExtended.h"
#include "calc/extended/X87Instructions.h"

#if CYLMASS_EXTENDED_IS_X87
using ExactPassType = X87Register;
#else
using ExactPassType = SoftExtended;
#endif
