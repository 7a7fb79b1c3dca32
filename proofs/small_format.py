#!/usr/bin/env python3
"""Exhaustive checks, on scaled-down formats, of the arguments Gappa does not take: the tie rule
and the decision of FILTER.md §1, the rounding to a 64-bit grid by σ of LANEPASS.md §2, and the
monotonic roundings LANEPASS.md §5 and FILTER.md §8 rest on. "Doubles" of P bits and an
"extended" of X bits, every value emulated exactly in integers: the same schemes with g = X − P
(11 in the real formats) take every input here.

--plant rounds the small double's ties to odd: the tie rule must then fail."""

import math
import sys

PLANT = "--plant" in sys.argv
P, X = 7, 11          # the small double and extended significands
G = X - P             # the extended grid has 2^G points per unit u of the sum


def round_int(n, shift, odd_ties=False):
    """n / 2^shift rounded to an integer, ties to even (or to odd)."""
    if shift <= 0:
        return n << -shift
    q, r = divmod(n, 1 << shift)
    half = 1 << (shift - 1)
    if r > half or (r == half and ((q % 2 == 1) != odd_ties)):
        q += 1
    return q


def check_filter_s1():
    """S = M·u, M in [2^(P−1), 2^P); a term T on a fine grid (2^-F units) with S + T in S's
    binade. Literal: S + T rounded to X bits (the grid u/2^G there), then to P bits (u). The
    claims: q (the literal's M' − M) is floor(m/2^G) + (above half) + (tie and M + floor odd),
    m = T rounded to the grid; and where τ = T/u lies farther than 2^-(G+1) from every
    half-integer, q is τ's nearest integer whatever M is."""
    F = G + 6  # the term's own grid: finer than the extended one
    failures = 0
    cases = 0
    lo_m, hi_m = 1 << (P - 1), 1 << P
    for M in range(lo_m, hi_m):
        for T in range(-(M << F), ((hi_m - M) << F)):
            total = (M << F) + T  # in units 2^-F
            # the extended rounding: a multiple of 2^(F−G) (the grid u/2^G, S + T in [2^(P−1), 2^P) u)
            ext = round_int(total, F - G) << (F - G)
            if not (lo_m << F) <= ext < (hi_m << F):
                continue
            cases += 1
            literal = round_int(ext, F, odd_ties=PLANT) - M
            m = round_int(T, F - G)  # T on the grid, in units u/2^G
            fl, rest = divmod(m, 1 << G)
            half = 1 << (G - 1)
            q = fl + (1 if rest > half else 0) + (1 if rest == half and (M + fl) % 2 == 1 else 0)
            if q != literal:
                failures += 1
                continue
            # the decision: τ farther than 2^-(G+1) from every half-integer
            frac = T % (1 << F)
            distance = abs(frac - (1 << (F - 1)))  # from the half-integer, in 2^-F
            if distance > (1 << (F - G - 1)):
                nearest = T >> F if frac < (1 << (F - 1)) else (T >> F) + 1
                if literal != nearest:
                    failures += 1
    return "FILTER.md §1: the tie rule and the decision", cases, failures


def check_lanes_s2():
    """σ = 1.5·2^(P−1)·u: for |Vl| < 2^(P−2)·u on a fine grid, fl(Vl + σ) − σ is Vl/u rounded to
    an integer with ties to even, and the difference Vl − k·u is exact."""
    F = 8
    failures = cases = 0
    sigma = 3 << (P - 2)  # 1.5·2^(P−1), in units u
    limit = 1 << (P - 2)
    for v in range(-(limit << F) + 1, limit << F):
        # v·2^-F units; the sum Vl + σ rounded to P bits: σ's binade [2^(P−1), 2^P) has unit 1
        s = (sigma << F) + v
        rounded = round_int(s, F, odd_ties=PLANT)  # P-bit grid of unit u there
        k = rounded - sigma
        cases += 1
        if k != round_int(v, F):
            failures += 1
    return "LANEPASS.md §2: the rounding by σ", cases, failures


def round_p(num, den, bits):
    """num/den (positive) rounded to `bits` significant bits, as (mantissa, exponent)."""
    e = num.bit_length() - den.bit_length()
    while (num << max(0, -e)) >= (den << max(0, e)) * 2:
        e += 1
    while (num << max(0, -e)) < (den << max(0, e)):
        e -= 1
    shift = bits - 1 - e  # scale so that the mantissa has `bits` bits
    n, d = (num << shift, den) if shift >= 0 else (num, den << -shift)
    q, r = divmod(n, d)
    if 2 * r > d or (2 * r == d and q % 2 == 1):
        q += 1
    return q * 2 ** -shift if shift >= 0 else q * 2 ** -shift


def check_monotone():
    """Every correctly rounded square root of the integers below 2^(2P), and every product by a
    constant and sum with a constant over two binades of P-bit values, is monotone."""
    failures = cases = 0
    prev = 0
    for i in range(1, 1 << (2 * P)):
        r = math.isqrt(i << (4 * P))  # √i·2^(2P), floor
        # √i rounded to P bits: from the floor and the remainder, exactly
        e = r.bit_length() - P
        q, rest = divmod(r, 1 << e) if e > 0 else (r, 0)
        exact_half = (q * 2 + 1) << (e - 1) if e > 0 else None
        if e > 0:
            # above the half when √i·2^(2P) > (2q+1)·2^(e−1): compare squares
            if exact_half * exact_half < (i << (4 * P)) or (exact_half * exact_half == (i << (4 * P)) and q % 2 == 1):
                q += 1
            value = q << e
        else:
            value = r
        cases += 1
        failures += value < prev
        prev = value
    values = [m * 2 ** e for e in (0, 1) for m in range(1 << (P - 1), 1 << P)]
    for c in values[:: max(1, len(values) // 32)]:
        prev_p = prev_s = None
        for x in values:
            p = round_p(x.numerator * c.numerator if hasattr(x, "numerator") else int(x * c * 4), 4 if not hasattr(x, "numerator") else 1, P)
            s = round_p(int((x + c) * 4), 4, P)
            cases += 1
            failures += (prev_p is not None and p < prev_p) + (prev_s is not None and s < prev_s)
            prev_p, prev_s = p, s
    return "LANEPASS.md §5, FILTER.md §8: monotonic roundings", cases, failures


def round_value(n, bits, odd_ties=False):
    """An integer n (a value in units 2^-K) rounded to `bits` significant bits, ties to even."""
    if n == 0:
        return 0
    sign = -1 if n < 0 else 1
    m = abs(n)
    shift = max(0, m.bit_length() - bits)
    return sign * (round_int(m, shift, odd_ties) << shift)


def check_two_sum():
    """TwoSum (LANEPASS.md §1): s = fl(a + b), bb = fl(s − a), aa = fl(s − bb), db = fl(b − bb),
    da = fl(a − aa), e = fl(da + db); then s + e = a + b exactly, for every pair of P-bit values
    over twelve binades, either sign (no exponent limits, as doubles far from their ends)."""
    bits = 6
    values = [sign * (m << e) for e in range(12) for m in range(1 << (bits - 1), 1 << bits) for sign in (1, -1)]
    failures = cases = 0

    def fl(n):
        return round_value(n, bits, PLANT)

    for a in values:
        for b in values:
            s = fl(a + b)
            bb = fl(s - a)
            aa = fl(s - bb)
            e = fl(fl(a - aa) + fl(b - bb))
            cases += 1
            failures += s + e != a + b
    return "LANEPASS.md §1: TwoSum is error-free", cases, failures


def check_fast_two_sum():
    """Fast2Sum (LANEPASS.md §3.5): s = fl(a + b), e = fl(b − fl(s − a)); then s + e = a + b
    exactly where |a| >= |b| (Dekker's condition) or where a + b is itself a value of the format,
    for every pair of P-bit values over twelve binades, either sign, and zeros. The pairs that meet
    neither condition are counted apart: some of them must fail, or the check shows nothing."""
    bits = 6
    values = [0] + [sign * (m << e) for e in range(12) for m in range(1 << (bits - 1), 1 << bits)
                    for sign in (1, -1)]
    failures = cases = outside_failures = 0

    def fl(n):
        return round_value(n, bits, PLANT)

    for a in values:
        for b in values:
            s = fl(a + b)
            e = fl(b - fl(s - a))
            if abs(a) >= abs(b) or fl(a + b) == a + b:
                cases += 1
                failures += s + e != a + b
            else:
                outside_failures += s + e != a + b
    failures += outside_failures == 0
    return "LANEPASS.md §3.5: Fast2Sum is error-free where its conditions hold", cases, failures


def main():
    bad = 0
    checks = (check_filter_s1, check_lanes_s2, check_monotone, check_two_sum, check_fast_two_sum)
    for check in checks:
        name, cases, failures = check()
        print(f"{'ok  ' if failures == 0 else 'FAIL'} {name}: {cases} cases, {failures} failures")
        bad += failures != 0
    print(f"{len(checks) - bad} of {len(checks)} exhaustive checks hold (P = {P}, X = {X}; TwoSum and Fast2Sum with 6 bits)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
