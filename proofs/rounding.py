"""The half units of FloatFields.h, per binade: a real v with |v| <= X rounded to nearest moves by
at most h(X) = 2^(floor(log2 X) − p), p = 53 for doubles, 64 for the extended format. TermBound
and BatchHalfWidth evaluate h at run time for the magnitudes X they compute (each an upper bound
of what it stands for), so a box per binade of X fixes the half unit: these goals cover what the
code computes, every binade of the ranges the code takes, and the composite goals of the other
sections check the sums of these terms.

filter-1: the extended rounding of S + term moves it by at most 2^-(g+1) <= 2^-12 of the sum's
unit u: for a sum in the binade [2^e, 2^(e+1)) the extended grid is 2^(e−63), u = 2^(e−52) for
normal sums and 2^-1074 in the subnormal range (e = p − 1074, g = 63 − p, p >= 12).

rounding-53: doubles, every normal binade (the bounds' magnitudes are normal: FloatFields.h).
rounding-64: the extended format, every binade the filter's literal steps reach from double
inputs: a and b below 2^1051, the squares and diff up to 2^2102 and down to 2^-2200, the term
k·diff within 2^±3500 with k = π·H (|exponent| <= 3500, inside the normal range ±16382)."""

from fractions import Fraction as Q

from common import PRECISE, Goal


def lemma(fmt, e, error_exp):
    # |v| up to 2^(e+1): the top of the binade rounds to it, within the same half unit.
    return f"""@rnd = float<{fmt}, ne>;
{{ v in [-1b{e + 1}, 1b{e + 1}] -> rnd(v) - v in [-1b{error_exp}, 1b{error_exp}] }}
"""


def filter1(plant=False):
    for e in range(-1074 + 12, 1024):
        unit = e - 52 if e >= -1022 else -1074
        g = unit - (e - 63)
        # the error is at most 2^(e-64) = 2^-(g+1)·u, and 2^-(g+1) <= 2^-12
        assert g >= 11
        bound = unit - (g + 1) - (1 if plant else 0)
        yield Goal("filter-1", f"sum in 2^{e}", lemma("x86_80", e, bound), PRECISE)


def rounding53(plant=False):
    for e in range(-1022, 1024):
        yield Goal("rounding-53", f"2^{e}", lemma("ieee_64", e, e - 53 - (1 if plant else 0)), PRECISE)


def rounding64(plant=False):
    for e in range(-3500, 3501):
        yield Goal("rounding-64", f"2^{e}", lemma("x86_80", e, e - 64 - (1 if plant else 0)), PRECISE)


SECTIONS = [
    ("filter-1", "the extended rounding's 2^-(g+1) halved", filter1),
    ("rounding-53", "h53 halved", rounding53),
    ("rounding-64", "h64 halved", rounding64),
]
