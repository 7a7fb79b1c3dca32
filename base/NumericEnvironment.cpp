/*
 * Reads, changes and rewrites the x87 control word, keeping the bits outside the fields it sets.
 */
#include "base/NumericEnvironment.h"

#include <fpu_control.h>

namespace {
// Precision and rounding fields of the x87 control word.
constexpr fpu_control_t kModeMask = _FPU_EXTENDED | _FPU_RC_ZERO;
constexpr fpu_control_t kWanted = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM |
                                  _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
}  // namespace

void SetNumericEnvironment()
{
    fpu_control_t cw;
    _FPU_GETCW(cw);
    // Clears before setting: OR alone could not turn another rounding mode into nearest, whose
    // bits are zero.
    cw = (cw & ~(kModeMask | _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM)) |
         kWanted;
    _FPU_SETCW(cw);
}

bool NumericEnvironmentIsSet()
{
    fpu_control_t cw;
    _FPU_GETCW(cw);
    // Exception masks are not tested.
    return (cw & kModeMask) == (_FPU_EXTENDED | _FPU_RC_NEAREST);
}
