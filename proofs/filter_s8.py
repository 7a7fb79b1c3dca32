"""FILTER.md §8: a change point's square fl(fl(fl(fl(x) − d)·fl(1/c))²) within 13·2^-53 of
((x − d)/c)², relatively, wherever 2d <= x (the blocks' check 2d <= K − 1, x >= K − 1).

Scale-free in x with d (and in c alone): x in [1, 2], c in [1, 2); d per binade and sign from
2^-60 of x up to 2^60 times it for d < 0, up to x/2 for d > 0, and one box around zero.
Gappa takes the relative errors of the subtraction through the hints below (x − d >= x/2)."""

from fractions import Fraction as Q

from common import Goal, interval

RELATIVE = 13 * Q(2) ** -53


def d_boxes():
    yield -(Q(2) ** -60), Q(2) ** -60
    for m in range(-60, -1):
        yield Q(2) ** m, Q(2) ** (m + 1)
    yield Q(2) ** -1, Q(1)  # up to x/2 by the hypothesis x − 2d >= 0
    for m in range(-60, 60):
        yield -Q(2) ** (m + 1), -Q(2) ** m


def goals(plant=False):
    bound = RELATIVE / 2 if plant else RELATIVE
    for lo, hi in d_boxes():
        text = f"""@rnd = float<ieee_64, ne>;
xr = rnd(X);
df = rnd(xr - d);
rt = rnd(df * rnd(1 / c));
q = rnd(rt * rt);
DF = X - d; RT = DF * (1 / c); SQ = RT * RT;
{{ X in [1, 2] /\\ c in [1, 2] /\\ d in {interval(lo, hi)} /\\ X - 2 * d in [0, 1b62]
  -> (q - SQ) / SQ in {interval(-bound, bound)} }}
DF -> (X - 2 * d) / 2 + X / 2;
(df - DF) / DF -> (xr - X) / DF + (df - (xr - d)) / DF;
(xr - X) / DF -> ((xr - X) / X) * (X / DF);
(df - (xr - d)) / DF -> ((df - (xr - d)) / (xr - d)) * ((xr - d) / DF);
"""
        yield Goal("filter-8", f"d in [{float(lo):.3g}, {float(hi):.3g}]", text)


SECTION = "filter-8"
PLANT = "the squares' 13·2^-53 halved"
