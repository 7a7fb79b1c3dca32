/*
 * Binds the literal loop template to Extended behind an ordinary, non-template function.
 */
#include "calc/sum/LiteralWallSum.h"

#include "calc/extended/Extended.h"

WallSum SumWallsLiteral(int32_t n, double h, double t, double r)
{
    return LiteralWallSum<Extended>(n, h, t, r);
}
