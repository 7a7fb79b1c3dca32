#!/usr/bin/env python3
"""LANEPASS.md §4, the range: with R and t scaled by 2^-top (the larger of them in [1, 2)) and
their exponents at most 250 apart, every value a lane takes for 1 <= i < 2^52 is a normal double
far from overflow. The exponents are followed through the steps as the note does (a value's
binade, and for a sum or difference the unit it is a multiple of), and each of the note's
figures is checked against them. --plant widens the gap to 251: the note's b >= 2^-313 must then
fail."""

import sys

GAP = 251 if "--plant" in sys.argv else 250
DOUBLE_MIN_NORMAL = -1022
DOUBLE_MAX = 1023

# The larger of |R|, |t| in [1, 2), the smaller at least 2^-GAP; both doubles (53 bits).
small_exp = -GAP
small_unit = small_exp - 52
# s = √i in [1, 2^26); a = s·R to 64 bits: |a| in [2^small_exp, 2^27).
a_low, a_high = small_exp, 27
a_unit = a_low - 63
# b = a + t, nonzero: a multiple of the smaller of a's unit and t's last bit.
b_low = min(a_unit, small_unit)
b_below = 2 ** a_high + 2  # |b| <= |a| + |t| below this
# The squares, and diff (nonzero) a multiple of the smaller square's unit.
sq_low = 2 * min(a_low, b_low)
sq_high = 55 if b_below ** 2 <= 2 ** 55 else 56
diff_low = sq_low - 63
# The errors: at least 2^-41 of a unit, the unit 2^-63 of its value.
err_low = diff_low - 63 - 41

checks = [
    ("a within 2^-250 .. 2^27", a_low >= -250 and a_high <= 27),
    ("b at least 2^-313", b_low >= -313),
    ("squares within 2^-626 .. 2^55", sq_low >= -626 and sq_high <= 55),
    ("diff at least 2^-690", diff_low >= -690),
    ("error terms above 2^-800", err_low > -800),
    ("all normal", err_low > DOUBLE_MIN_NORMAL and sq_high < DOUBLE_MAX),
    # the units' powers 2^(±(63 − E)) for E over the values' binades
    ("powers of two of the units normal", all(DOUBLE_MIN_NORMAL <= 63 - E <= DOUBLE_MAX and
                                                DOUBLE_MIN_NORMAL <= E - 63 <= DOUBLE_MAX
                                                for E in range(diff_low, sq_high + 1))),
]
failed = [name for name, ok in checks if not ok]
for name, ok in checks:
    print(("ok  " if ok else "FAIL") + " " + name)
print(f"{len(checks) - len(failed)} of {len(checks)} range figures hold (gap 2^{GAP})")
sys.exit(1 if failed else 0)
