#include "calc/sum/IntegerExactPass.h"

using namespace integer_pass;

namespace {

// Passes a few at a time, step by step: one pass is a long chain of dependent products, shifts
// and the square root's two divisions, longer than the processor looks ahead, so side by side the
// chains overlap (measured: about twice as fast as pass after pass).
constexpr int kSideBySide = 8;

// Lanes 0 .. count - 1 (count <= kSideBySide) of the passes number(0) .., whether each was taken.
template <class Number>
[[gnu::always_inline]] inline unsigned Lanes(const IntegerPassConstants& c, Number number, int count, int64_t* m)
{
    Value s[kSideBySide], a[kSideBySide], b[kSideBySide], diff[kSideBySide];
    unsigned taken = 0;
    unsigned zeros = 0;
    for (int j = 0; j < count; ++j) {
        // A lane whose root is left still takes the steps below, on this value, and is dropped.
        s[j] = {kTop, 0, false};
        taken |= static_cast<unsigned>(SquareRoot(number(j), s[j])) << j;
    }
    for (int j = 0; j < count; ++j) a[j] = Multiply(s[j], c.radius);
    for (int j = 0; j < count; ++j) {
        bool zero = false;
        b[j] = Add(a[j], c.thickness, zero);
        taken &= ~(static_cast<unsigned>(zero) << j);
    }
    for (int j = 0; j < count; ++j) {
        const Value outer = Multiply(b[j], b[j]);
        const Value inner = Multiply(a[j], a[j]);
        bool zero = false;
        diff[j] = Add(outer, {inner.sig, inner.exp, !inner.negative}, zero);
        zeros |= static_cast<unsigned>(zero) << j;
    }
    for (int j = 0; j < count; ++j) m[j] = (zeros >> j) & 1 ? 0 : ToInteger(Multiply(c.k, diff[j]));
    return taken;
}

template <class Number>
int Passes(const IntegerPassConstants& c, Number number, int count, int64_t* m, int* left)
{
    int n = 0;
    for (int done = 0; done < count; done += kSideBySide) {
        const int len = std::min(kSideBySide, count - done);
        const unsigned taken = Lanes(c, [&](int j) { return number(done + j); }, len, m + done);
        if (taken != (1u << len) - 1) [[unlikely]] {
            for (int j = 0; j < len; ++j) {
                if (((taken >> j) & 1) == 0) left[n++] = done + j;
            }
        }
    }
    return n;
}

}  // namespace

int IntegerGridUnitsRun(const IntegerPassConstants& c, int64_t first, int count, int64_t* m, int* left)
{
    return Passes(c, [first](int j) { return first + j; }, count, m, left);
}

int IntegerGridUnitsAt(const IntegerPassConstants& c, const int64_t* passes, int count, int64_t* m, int* left)
{
    return Passes(c, [passes](int j) { return passes[j]; }, count, m, left);
}
