"""FILTER.md §4: the batches' increment and the expansion's truncation.

Increment: step = fl(j·fl(fl(j·d2) + d1)) with d1 = fl(fl(c/2)·r), d2 = fl(fl(−d1/4)·fl(r·r)),
r = fl(1/fl(√x)), against j·c/(2√x) − j²·c/(8x^(3/2)), as a share of I = 8|d1| + 64|d2| taken
exactly at f = x − 8 (the code's I, at the stretch's first pass f <= x − 8, is at least that). The
share is scale-free in c, so c lies in [1, 2); boxes: a quarter of a binade of x from 24 (first
>= 16) to 2^52, a quarter of c's, j over [−8, 7]. Goal: at most 2^-50 of I (TermBatches.cpp).

Truncation: √(x + j) − √x − j/(2√x) + j²/(8x^(3/2)) times (x − 8)^(5/2) lies within 32 (the
Lagrange remainder with ξ >= x − 8 >= f, |j|³/16 <= 32), per j and binade of x. Gappa takes the
closed form as a hint, ρ·x^(5/2) = j³(r + 3)/(8(r + 1)³) with r = √(1 + j/x); the identity is
z3's (why3/remainder.smt2)."""

from fractions import Fraction as Q

from common import Goal, dyadic, interval

INCREMENT_SHARE = Q(2) ** -50  # the code's 0x1p-50·I
TRUNCATION = 32


def x_boxes():
    for k in range(4, 52):
        lo, hi = Q(2) ** k, Q(2) ** (k + 1)
        for n in range(4):
            a, b = lo + (hi - lo) * n / 4, lo + (hi - lo) * (n + 1) / 4
            a = max(a, Q(24))
            if a < b:
                yield k, a, b


def increment_goals(plant=False):
    share = INCREMENT_SHARE / 2 if plant else INCREMENT_SHARE
    for k, a, b in x_boxes():
        for n in range(4):
            c_lo, c_hi = 1 + Q(n, 4), 1 + Q(n + 1, 4)
            text = f"""@rnd = float<ieee_64, ne>;
r0 = rnd(sqrt(x));
inv = rnd(1 / r0);
d1 = rnd((c / 2) * inv);
d2 = rnd(rnd(-d1 / 4) * rnd(inv * inv));
step = rnd(j * rnd(rnd(j * d2) + d1));
D1 = (c / 2) * (1 / sqrt(x)); D2 = (-D1 / 4) * ((1 / sqrt(x)) * (1 / sqrt(x)));
STEP = j * (j * D2 + D1);
I = 8 * (c / 2) / sqrt(x - 8) + 64 * (c / 8) / ((x - 8) * sqrt(x - 8));
{{ x in {interval(a, b)} /\\ c in {interval(c_lo, c_hi)} /\\ j in [-8, 7]
  -> (step - STEP) / I in {interval(-share, share)} }}
"""
            yield Goal("filter-4-increment", f"x in [{float(a):.6g}, {float(b):.6g}], c in [{c_lo}, {c_hi}]", text)


def truncation_goals(plant=False):
    bound = TRUNCATION / 2 if plant else TRUNCATION
    for k in range(4, 52):
        a, b = max(Q(2) ** k, Q(24)), Q(2) ** (k + 1)
        for j in range(-8, 8):
            if j == 0:
                continue
            text = f"""s = sqrt(x); t = sqrt(x + j);
rho = t - s - j / (2 * s) + j * j / (8 * x * s);
f = x - 8;
r = sqrt(1 + j / x); g = 1 - 8 / x;
{{ x in {interval(a, b)} /\\ j = {j} -> rho * (f * f * sqrt(f)) in {interval(-bound, bound)} }}
rho * (f * f * sqrt(f)) -> j * j * j * (r + 3) / (8 * (r + 1) * (r + 1) * (r + 1)) * (g * g * sqrt(g));
"""
            yield Goal("filter-4-truncation", f"x in 2^{k}, j = {j}", text)


SECTIONS = [
    ("filter-4-increment", "the increment's 2^-50·I halved", increment_goals),
    ("filter-4-truncation", "the truncation's 32 halved", truncation_goals),
]
