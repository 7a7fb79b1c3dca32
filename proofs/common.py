"""Exact arithmetic for the goal generators: dyadic rationals, the half units of FloatFields.h and
double rounding, all in Fraction, and the Gappa text of a goal."""

from fractions import Fraction as Q
import math

# Where Gappa's default threshold keeps a slightly worse bound (E₃: 0.08 %), a goal asks for these.
PRECISE = ["-Echange-threshold=0", "-Eprecision=120"]


def ilog2(x):
    """floor(log2 x) for a positive rational."""
    x = Q(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Q(2) ** e > x:
        e -= 1
    return e


def half_unit(x, bits):
    """h(x) = 2^(floor(log2 x) - bits): 64 for the extended format, 53 for doubles; 0 for 0."""
    return Q(2) ** (ilog2(x) - bits) if x > 0 else Q(0)


def h64(x):
    return half_unit(x, 64)


def h53(x):
    return half_unit(x, 53)


def round_bits(x, bits):
    """x rounded to nearest, ties to even, with a significand of `bits` bits (no exponent limits)."""
    x = Q(x)
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    x = abs(x)
    scale = Q(2) ** (ilog2(x) - bits + 1)
    m = x / scale
    n = math.floor(m)
    rest = m - n
    if rest > Q(1, 2) or (rest == Q(1, 2) and n % 2 == 1):
        n += 1
    return sign * n * scale


def fl(x):
    return round_bits(x, 53)


def fl_sqrt(n):
    """The correctly rounded double root of a positive integer below 2^53."""
    return Q(math.sqrt(n))


def dyadic(x):
    """Gappa's exact text for a dyadic rational: m b e."""
    x = Q(x)
    if x == 0:
        return "0"
    d = x.denominator
    assert d & (d - 1) == 0, "not dyadic"
    return f"{x.numerator}b-{d.bit_length() - 1}"


def up_dyadic(x, bits=80):
    """A dyadic at least x, within 2^-bits of it relatively (for rationals that are not dyadic)."""
    x = Q(x)
    if x == 0:
        return Q(0)
    e = ilog2(abs(x)) - bits
    return Q(math.ceil(x / Q(2) ** e)) * Q(2) ** e


def down_dyadic(x, bits=80):
    return -up_dyadic(-x, bits)


def interval(lo, hi):
    return f"[{dyadic(lo)}, {dyadic(hi)}]"


class Goal:
    """One Gappa run: a name (section and box), the text, and whether a planted error is in it."""

    def __init__(self, section, box, text, flags=()):
        self.section = section
        self.box = box
        self.text = text
        self.flags = list(flags)
