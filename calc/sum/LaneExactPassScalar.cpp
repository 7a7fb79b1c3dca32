// The lanes' exact pass one pass at a time, where the processor has a fused multiply-add but no
// vector version of its own here (s390x): std::fma is then one instruction.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "calc/sum/LaneExactPass.h"
#include "calc/sum/LaneExactPassVersions.h"

#if CYLMASS_LANES_SCALAR

#include "calc/sum/LaneKernel.h"

// The kernel's own one lane (LaneKernel.h), two side by side.
using ScalarKernel = lane_pass::Twice<lane_pass::ScalarLane>;
constinit const LaneVersion kLanesScalar{lane_pass::RunOf<ScalarKernel>, lane_pass::AtOf<ScalarKernel>};

#endif  // CYLMASS_LANES_SCALAR
