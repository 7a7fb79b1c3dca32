"""FILTER.md §2: E₂, the literal steps (every one rounded to the extended format) against the
real model k·(2R√i·t + t²), in units of u (u = 1 here: a power of two scales every step).

R in [1, 2) (the mirror case R < 0 is the same with t's sign turned), |k| in [1, 2); boxes on a
subgrid: every fourth binade of i below 2^52 (and the last), and every fourth binade of |t| from
2^-40 to 2^20 of R√i's, both signs of t. The goal is the formula of §2 as TermBound evaluates it,
exactly at the box's top values; Gappa takes the decomposition of §2 as hints (identities it
checks itself).

Planted: E₂ halved."""

import math

from common import PRECISE, Q, Goal, h64, interval

SECTION = "filter-2"
PLANT = "E2 halved"

R_TOP = Q(2)
K_TOP = Q(2)


def sqrt_up(x):
    n = math.isqrt(int(Q(x) * 2 ** 200)) + 1
    return Q(n, 2 ** 100)


def e2(last, r, t, k):
    """E₂ of §2 for |R| <= r, |t| <= t, |k| <= k at the stretch's last pass."""
    root = sqrt_up(last)
    A = r * (root + h64(root)) * (1 + Q(2) ** -63)  # >= |a|: s and a rounded
    B = (A + t) * (1 + Q(2) ** -63)                 # >= |a + t|, |b|
    hB = h64(B)
    a_error = r * h64(root) + h64(A)
    cancellation = 2 * B * hB + hB * hB + h64(B * B) + h64(A * A)
    D = 2 * A * t + t * t + cancellation
    hD = h64(D)
    bracket = 2 * t * a_error + cancellation + hD
    return k * bracket + h64(k * (D + hD))


def boxes():
    ks = list(range(0, 52, 4)) + [51]
    for k in ks:
        half = k // 2
        for m in range(half - 40, half + 21, 4):
            for sign in (1, -1):
                yield k, m, sign


def goals(plant=False):
    for k, m, sign in boxes():
        first, last = 2 ** k, 2 ** (k + 1) - 1
        lo, hi = Q(2) ** m, Q(2) ** (m + 1)
        bound = e2(last, R_TOP, hi, K_TOP)
        if plant:
            bound /= 2
        t_range = interval(lo, hi) if sign > 0 else interval(-hi, -lo)
        text = f"""@x = float<x86_80, ne>;
s = x(sqrt(i));
a = x(s * R);
b = x(a + t);
outer = x(b * b);
inner = x(a * a);
diff = x(outer - inner);
term = x(kk * diff);
Y = kk * (2 * R * sqrt(i) * t + t * t);
{{ i in [{first}, {last}] /\\ R in [1, 2] /\\ t in {t_range} /\\ kk in [1, 2]
  -> term - Y in {interval(-bound, bound)} }}
term - Y -> (term - kk * diff) + kk * (diff - (outer - inner)) + kk * ((outer - inner) - (2 * R * sqrt(i) * t + t * t));
(outer - inner) - (2 * R * sqrt(i) * t + t * t) -> 2 * t * (a - R * sqrt(i)) + 2 * (a + t) * (b - (a + t)) + (b - (a + t)) * (b - (a + t)) + (outer - b * b) - (inner - a * a);
a - R * sqrt(i) -> (a - s * R) + R * (s - sqrt(i));
"""
        yield Goal(SECTION, f"i in 2^{k}, |t| in 2^{m}, sign {sign:+d}", text, PRECISE)
