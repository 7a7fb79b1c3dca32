#pragma once
// What a thread's arithmetic allows the fast sum: the exact steps at all (with the x87 register,
// its control word; the software type needs nothing), and double-precision shortcuts (double
// arithmetic rounding to nearest, with gradual underflow). Each thread reads its own once.

#include "base/NumericEnvironment.h"
#include "calc/extended/X87Instructions.h"

struct ThreadArithmetic {
    bool exactSteps = false;
    bool doublesNearest = false;
};

template <class X>
bool ExactStepsReady()
{
    return true;
}

#if CYLMASS_EXTENDED_IS_X87
template <>
inline bool ExactStepsReady<X87Register>()
{
    return X87Register::ControlWordReady();
}
#endif

template <class X>
ThreadArithmetic ThisThreadsArithmetic()
{
    return {ExactStepsReady<X>(), DoublesRoundToNearest()};
}
