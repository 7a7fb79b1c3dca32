"""FILTER.md §3: E₃, the model's evaluation y = fl(fl(c·fl(√i)) + d) against y*(i) = c*·√i + d*.

The evaluation is scale-free (every rounding scales with c and d by a power of two), so c lies in
[1, 2) and c's sign is that of the sum's direction (a negative c is the mirror of a positive one
with d's sign turned). One box per binade of i (i < 2^52), per binade and sign of d from 2^-56 to
2^64 times c√i's (beyond, d's rounding is all there is: the per-rounding goals of filter-3r), and one for |d| below; |c − c*| and |d − d*| at most the code's slopeError and
offsetError for these binades (a rounding to double and 2^-62 of the value). The goal is the
formula evaluated exactly at the box's top values, with TermFilter.cpp's h₅₃(max(|c|√last', |d|))
for the sum where c and d have opposite signs.

Planted: E₃ halved."""

from common import PRECISE, Q, Goal, h53, fl_sqrt, interval

SECTION = "filter-3"
PLANT = "E3 halved"

C_TOP = 2 - Q(2) ** -52


def constant_error(top):
    # |c − c*| for |c| < 2^(e+1): half its last place and 2^-62 of it (TermFilter.cpp).
    return h53(top) + top * Q(2) ** -62


def e3(last, c, d, ec, ed, opposite=False):
    """E₃ of FILTER.md §3 at the stretch's last pass, for |c| <= c, |d| <= d; where c and d have
    opposite signs the sum's magnitude is at most the larger of c√last' and |d|."""
    root = fl_sqrt(last)
    root_up = root + h53(root)  # √last'
    value = max(c * root_up, d) if opposite else c * root_up + d
    return ec * root_up + c * h53(root) + h53(c * root_up) + ed + h53(value)


def d_boxes(k):
    """(low, high) of |d| per box for i's binade k: one below 2^-56 of c√i, then binades."""
    bottom, top = k // 2 - 56, (k + 1) // 2 + 64
    yield Q(0), Q(2) ** bottom
    for m in range(bottom, top):
        yield Q(2) ** m, Q(2) ** (m + 1) - Q(2) ** (m - 52)


def boxes():
    for k in range(0, 52):
        first, last = 2 ** k, 2 ** (k + 1) - 1
        for lo, hi in d_boxes(k):
            for sign in (1, -1):
                if lo == 0 and sign < 0:
                    continue
                yield k, first, last, lo, hi, sign


def goal_text(first, last, lo, hi, sign, bound):
    ec = constant_error(C_TOP)
    ed = constant_error(hi)
    d_range = interval(lo, hi) if sign > 0 else interval(-hi, -lo)
    if lo == 0:
        d_range = interval(-hi, hi)
    return f"""@rnd = float<ieee_64, ne>;
s = rnd(sqrt(i));
p = rnd(c * s);
y = rnd(p + d);
{{ i in [{first}, {last}] /\\ c in {interval(1, C_TOP)} /\\ d in {d_range}
  /\\ cs - c in {interval(-ec, ec)} /\\ ds - d in {interval(-ed, ed)}
  -> y - (cs * sqrt(i) + ds) in {interval(-bound, bound)} }}
"""


def goals(plant=False):
    for k, first, last, lo, hi, sign in boxes():
        bound = e3(last, C_TOP, hi, constant_error(C_TOP), constant_error(hi), opposite=sign < 0 and lo > 0)
        if plant:
            bound /= 2
        box = f"i in 2^{k}, |d| in [{float(lo):.3g}, {float(hi):.3g}], sign {sign:+d}"
        yield Goal(SECTION, box, goal_text(first, last, lo, hi, sign, bound), PRECISE)
