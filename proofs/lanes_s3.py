"""LANEPASS.md §3: each step's error ε and the exactness its rounding rests on, scaled into one
binade (every step is scale-free: a power of two scales its pair and its unit u exactly).

3.1 per binade of i below 2^52: the residual i − d² is exact (a double: the residual theorem),
    and fl(r/d) lies within 2^-42 u_2s of 2δ = 2r/(√i + d), the root's step held doubled (Gappa
    takes i − d² = (√i − d)(√i + d) as a hint, an identity).
3.2 a = s·R: e = fma(d, R, −p) exact, |Vl − (sl·R + e)| <= 2^-41 u_a, |Vl| <= 3·2^10 u_a, for a
    in [1, 2) and in [2, 4) (|sl| <= 2^10 u_s).
3.3 b's low sum be + l_a rounded once: within 2^-53·2^13 u_b (|be| <= ulp53(b)/2, |l_a| <=
    3·2^10 u_a, u_a <= 2 u_b where |t| <= |R|/4).
3.4 the squares: e exact, ε = |fl(2hl + e) − (2hl + e + l²)| < 2^-34 u_o (b) and 2^-38 u_i (a).
3.5 diff: where the squares lie within 9/16 .. 25/16 of each other, ds = po − pi is exact
    (Sterbenz) and so is the low parts' difference (multiples of u_i/2 below 2^19 of them).
3.6 the term: e exact, ε = |Vl − (kh·Dl + kl·Dh + e + kl·Dl)| < 2^-39 u.
3.7 the integer store, per binade E of A from 23 to 62: H is A rounded to a multiple of 2^12
    (Gappa takes H − A as the sum's rounding, H's subtraction being exact), r = A − H and
    z = r + B exact (B a multiple of 2^(E−63) below 2^13.3)."""

from fractions import Fraction as Q

from common import Goal

U = "1b-63"  # u for a value in [1, 2)


def s31(plant=False):
    drop = 2 if plant else 0  # planted: ε over 4 (2^-44 u_2s)
    for k in range(0, 52):
        lo, hi = 2 ** k, 2 ** (k + 1) - 1
        e = k // 2  # √i's binade; the doubled step's is e + 1
        eps = f"1b{e + 1 - 63 - 42 - drop}"
        yield Goal("lanes-3.1", f"i in 2^{k} residual", f"""@rnd = float<ieee_64, ne>;
d = rnd(sqrt(i));
r = rnd(i - d * d);
{{ i in [{lo}, {hi}] /\\ @FIX(i, 0) -> r - (i - d * d) in [0, 0] }}
i - d * d -> (sqrt(i) - d) * (sqrt(i) + d);
""")
        if k == 0:
            continue  # i = 1: a square, no correction
        yield Goal("lanes-3.1", f"i in 2^{k} correction", f"""@rnd = float<ieee_64, ne>;
d = rnd(sqrt(i));
r = rnd(i - d * d);
sl2 = rnd(r / d);
M = r / d;
DELTA2 = 2 * r / (sqrt(i) + d);
{{ i in [{lo}, {hi}] -> sl2 - DELTA2 in [-{eps}, {eps}] }}
i - d * d -> (sqrt(i) - d) * (sqrt(i) + d);
sl2 - DELTA2 -> (sl2 - M) + DELTA2 * ((sqrt(i) - d) / (2 * d));
""")


def product_goal(section, box, h_range, l_range, low_bound, eps, vl_bound, square):
    if square:
        defs = "p = rnd(h * h);\ne = rnd(h * h - p);\nVl = rnd(2 * h * l + e);\nX = 2 * h * l + e + l * l;"
        hyp = f"hh in {h_range} /\\ h * h in {low_bound}"
        exact = "e - (h * h - p) in [0, 0]"
        hint = "Vl - X -> (Vl - (2 * h * l + e)) - l * l;"
    else:
        defs = "p = rnd(h * R);\ne = rnd(h * R - p);\nVl = rnd(l * R + e);\nX = l * R + e;"
        hyp = f"hh in {h_range} /\\ RR in [1, 2] /\\ h * R in {low_bound}"
        exact = "e - (h * R - p) in [0, 0]"
        hint = ""
    return Goal(section, box, f"""@rnd = float<ieee_64, ne>;
h = rnd(hh); R = rnd(RR);
{defs}
{{ {hyp} /\\ l in {l_range}
  -> {exact} /\\ Vl - X in [-{eps}, {eps}] /\\ Vl in [-{vl_bound}, {vl_bound}] }}
{hint}
""")


# Planted for the products and sums: ε over 16. Their stated ε are up to eight times what the
# steps reach (a rounding's half unit against the sum of its inputs' worst cases); the lane's
# decision leaves 2^-30 u, far more than any ε, so that slack costs no lane.
PLANT_SHIFT = 4


def s32(plant=False):
    p = PLANT_SHIFT if plant else 0
    # a in [1, 2): u_a = 2^-63, |Vl| <= 3·2^10 u_a; a in [2, 4): u_a = 2^-62.
    yield product_goal("lanes-3.2", "a in [1, 2)", "[1, 2]", "[-1b-53, 1b-53]", "[1, 2]",
                       f"1b{-63 - 41 - p}", "3b-53", False)
    yield product_goal("lanes-3.2", "a in [2, 4)", "[1, 2]", "[-1b-53, 1b-53]", "[2, 4]",
                       f"1b{-62 - 41 - p}", "3b-52", False)


def s33(plant=False):
    p = PLANT_SHIFT if plant else 0
    # b in [1, 2): u_b = 2^-63; be within ulp53(bs)/2 = 2^-53, l_a within 3·2^10 u_a, u_a <= 2u_b.
    yield Goal("lanes-3.3", "b in [1, 2)", f"""@rnd = float<ieee_64, ne>;
Vl = rnd(be + la);
{{ be in [-1b-53, 1b-53] /\\ la in [-3b-52, 3b-52] -> Vl - (be + la) in [-1b{-53 + 13 - 63 - p}, 1b{-53 + 13 - 63 - p}] }}
""")


def s34(plant=False):
    p = PLANT_SHIFT if plant else 0
    # b: |l| < 2^14 u_b, the square in [1, 2) or [2, 4) (u_o 2^-63 or 2^-62).
    for lo_, hi_, uo in (("1", "2", -63), ("2", "4", -62)):
        yield product_goal("lanes-3.4", f"outer in [{lo_}, {hi_})", "[1, 2]", "[-1b-49, 1b-49]",
                           f"[{lo_}, {hi_}]", f"1b{uo - 34 - p}", f"1b{uo + 17}", True)
        # a: |l| <= 3·2^10 u_a + u_a/2 < 2^12 u_a.
        yield product_goal("lanes-3.4", f"inner in [{lo_}, {hi_})", "[1, 2]", "[-1b-51, 1b-51]",
                           f"[{lo_}, {hi_}]", f"1b{uo - 38 - p}", f"1b{uo + 15}", True)


def s35(plant=False):
    # po, pi doubles within 9/16 .. 25/16 of each other; low parts multiples of u_i/2 = 2^-64
    # (pi in [1, 2)) below 2^18 of their units (u_o up to 2u_i).
    top = "1b-44" if not plant else "1b-10"  # planted: low parts far beyond their bound
    yield Goal("lanes-3.5", "pi in [1, 2)", f"""@rnd = float<ieee_64, ne>;
po = rnd(PO); pi = rnd(PI);
ds = rnd(po - pi);
ws = rnd(lo - li);
{{ PI in [1, 2] /\\ PO in [0.5625, 3.125] /\\ PO - 0.5625 * PI in [0, 4] /\\ 1.5625 * PI - PO in [0, 4]
  /\\ lo in [-{top}, {top}] /\\ @FIX(lo, -64) /\\ li in [-1b-45, 1b-45] /\\ @FIX(li, -63)
  -> ds - (po - pi) in [0, 0] /\\ ws - (lo - li) in [0, 0] }}
""")


def s36(plant=False):
    p = PLANT_SHIFT if plant else 0
    # k = kh + kl, kh in [1, 2), |kl| < 2^-52; diff's pair Dh in [1, 2), |Dl| < 2^10 u_D.
    for lo_, hi_, u in (("1", "2", -63), ("2", "4", -62)):
        yield Goal("lanes-3.6", f"term in [{lo_}, {hi_})", f"""@rnd = float<ieee_64, ne>;
kh = rnd(KH); Dh = rnd(DH);
pp = rnd(kh * Dh);
e = rnd(kh * Dh - pp);
Vl = rnd(kh * Dl + rnd(kl * Dh + e));
{{ KH in [1, 2] /\\ DH in [1, 2] /\\ kh * Dh in [{lo_}, {hi_}] /\\ kl in [-1b-52, 1b-52] /\\ Dl in [-1b-53, 1b-53]
  -> e - (kh * Dh - pp) in [0, 0] /\\ Vl - (kh * Dl + kl * Dh + e + kl * Dl) in [-1b{u - 39 - p}, 1b{u - 39 - p}] }}
Vl - (kh * Dl + kl * Dh + e + kl * Dl) -> (Vl - (kh * Dl + rnd(kl * Dh + e))) + (rnd(kl * Dh + e) - (kl * Dh + e)) - kl * Dl;
""")


def s37(plant=False):
    shift = 3 * 2 ** 63  # 1.5·2^64
    for E in range(23, 63):
        bmax = "10086b-10" if not plant else "1b14"  # 2^13.3 < 10086/1024; planted: 2^14
        yield Goal("lanes-3.7", f"A in 2^{E}", f"""@rnd = float<ieee_64, ne>;
A = rnd(AA);
S = rnd(A + {shift});
H = rnd(S - {shift});
r = rnd(A - H);
z = rnd(r + B);
{{ AA in [1b{E}, 1b{E + 1}] /\\ B in [-{bmax}, {bmax}] /\\ @FIX(B, {E - 63})
  -> @FIX(H, 12) /\\ H - (S - {shift}) in [0, 0] /\\ H - A in [-1b11, 1b11]
  /\\ r - (A - H) in [0, 0] /\\ z - (r + B) in [0, 0] }}
H - A -> (H - (S - {shift})) + (S - (A + {shift}));
""")


SECTIONS = [
    ("lanes-3.1", "ε over 4", s31),
    ("lanes-3.2", "ε over 16", s32),
    ("lanes-3.3", "ε over 16", s33),
    ("lanes-3.4", "ε over 16", s34),
    ("lanes-3.5", "the low parts unbounded", s35),
    ("lanes-3.6", "ε over 16", s36),
    ("lanes-3.7", "B up to 2^14", s37),
]
