#pragma once
// The 80-bit extended type: sign, 15-bit exponent with bias 16383, 64-bit significand with an
// explicit integer bit. Every operation rounds its exact result to the nearest value with a 64-bit
// significand, ties to even. The rest of the calculation uses only what this header declares.
//
// Chosen at build time: the x87 `long double` where the target has it (NativeExtended.h), else
// the same arithmetic in integers (SoftExtended.h), which gives the same bits. Defining
// CYLMASS_SOFT_EXTENDED (the CMake option of that name) forces the software type.

#include <cfloat>

#include "calc/extended/ExtendedBits.h"

#if !defined(CYLMASS_SOFT_EXTENDED) && LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#include "calc/extended/NativeExtended.h"
// The x87-specific code (control word, hand-tuned kernels) builds only with the native type.
#define CYLMASS_EXTENDED_IS_X87 1
using Extended = NativeExtended;
#else
#include "calc/extended/SoftExtended.h"
#define CYLMASS_EXTENDED_IS_X87 0
using Extended = SoftExtended;
#endif

// The extended value nearest to pi.
inline Extended ExtendedPi() { return Extended::FromBits(kExtendedPiBits); }
