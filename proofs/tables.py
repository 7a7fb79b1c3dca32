#!/usr/bin/env python3
"""Writes the box tops the unit test ProofBoxTopsTest compares the code's bounds with
(tests/calc/ProofBoxTops.inc), or with --check says whether the file is current.

E₃ rows (FILTER.md §3, filter_s3.py): last, c, d, |c − c*|, |d − d*| and E₃ at these values,
rounded down and up to doubles. Batch rows (§4, filter_s4.py): the first pass f, the slope c
(scaled by a power of two so that the allowance lies near 2^-8, where y's half unit is far below it) and the
increment's and the truncation's allowance, 2^-50·I + 32·c·f^(-5/2), rounded down and up."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from common import Q, ilog2, round_bits  # noqa: E402
import filter_s3  # noqa: E402
import filter_s4  # noqa: E402

OUT = os.path.join(HERE, "..", "tests", "calc", "ProofBoxTops.inc")


def down(x):
    r = round_bits(x, 53)
    if r > x:
        r -= Q(2) ** (ilog2(r) - 52) if r != Q(2) ** ilog2(r) else Q(2) ** (ilog2(r) - 53)
    return r


def up(x):
    return -down(-x)


def hexd(x):
    return float(x).hex()


def sqrt_down(x):
    # a rational at most √x, within 2^-80 of it relatively
    import math
    n = math.isqrt(int(x * 2 ** 160))
    return Q(n, 2 ** 80)


def e3_rows():
    for n, (k, first, last, lo, hi, sign) in enumerate(filter_s3.boxes()):
        if n % 41:
            continue
        c, d = filter_s3.C_TOP, sign * hi
        ec, ed = filter_s3.constant_error(c), filter_s3.constant_error(hi)
        bound = filter_s3.e3(last, c, hi, ec, ed, opposite=sign < 0 and lo > 0)
        yield f"    {{{last}, {hexd(c)}, {hexd(d)}, {hexd(ec)}, {hexd(ed)}, {hexd(down(bound))}, {hexd(up(bound))}}},"


def batch_rows():
    for k, a, b in filter_s4.x_boxes():
        if int(b) - int(a) < 16:
            continue
        x = int(b) - 1  # the box's top middle; its first pass f = x − 8
        f = x - 8
        for c_top in (Q(5, 4), Q(2) - Q(2) ** -52):
            rf = sqrt_down(Q(f))
            increment = 8 * (c_top / 2) / rf + 64 * (c_top / 8) / (f * rf)
            truncation = filter_s4.TRUNCATION * c_top / (f * f * rf)
            allowance = filter_s4.INCREMENT_SHARE * increment + truncation
            # scaled so that the allowance lies near 2^-8; only where y's half unit then lies far
            # below it, so that the comparison sees the allowance
            scale = Q(2) ** (-8 - ilog2(allowance))
            if c_top * scale * rf * Q(2) ** -52 > allowance * scale * Q(2) ** -10:
                continue
            yield (f"    {{{f}, {hexd(c_top * scale)}, {hexd(down(allowance * scale))}, "
                   f"{hexd(up(allowance * scale * (1 + Q(2) ** -70)))}}},")


def text():
    lines = ["// Written by proofs/tables.py: the box tops of the proofs' goals (do not edit).",
             "// {last, c, d, |c - c*|, |d - d*|, E3 down, E3 up}",
             "#define CYLMASS_PROOF_E3_ROWS \\"]
    lines += [r + " \\" for r in e3_rows()]
    lines += ["", "// {first, c, allowance down, allowance up}", "#define CYLMASS_PROOF_BATCH_ROWS \\"]
    lines += [r + " \\" for r in batch_rows()]
    lines += ["// end of the tables", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    t = text()
    if "--check" in sys.argv:
        current = open(OUT).read() if os.path.exists(OUT) else ""
        if current != t:
            print("tests/calc/ProofBoxTops.inc is not what proofs/tables.py writes: run it")
            sys.exit(1)
        print("tests/calc/ProofBoxTops.inc is current")
    else:
        open(OUT, "w").write(t)
