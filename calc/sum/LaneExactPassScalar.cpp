// The lanes' exact pass one pass at a time, in plain doubles with std::fma: the reference the
// other versions are tested against on every host (LaneExactPassVersions.h).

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
// Twice pairs two single lanes, so each step takes two passes, with offsets 0 and 1 from Iota.
constinit const LaneVersion kLanesScalar{lane_pass::RunOf<ScalarKernel>, lane_pass::AtOf<ScalarKernel>};

#endif  // CYLMASS_LANES_SCALAR
