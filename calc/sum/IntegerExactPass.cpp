#include "calc/sum/IntegerExactPass.h"

// The passes are independent: the processor overlaps several of them, each a chain of dependent
// products and shifts.
int IntegerGridUnitsRun(const IntegerPassConstants& c, int64_t first, int count, int64_t* m, int* left)
{
    int n = 0;
    for (int j = 0; j < count; ++j) {
        if (!IntegerGridUnits(c, first + j, m[j])) [[unlikely]] left[n++] = j;
    }
    return n;
}

int IntegerGridUnitsAt(const IntegerPassConstants& c, const int64_t* passes, int count, int64_t* m, int* left)
{
    int n = 0;
    for (int j = 0; j < count; ++j) {
        if (!IntegerGridUnits(c, passes[j], m[j])) [[unlikely]] left[n++] = j;
    }
    return n;
}
