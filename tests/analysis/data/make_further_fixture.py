#!/usr/bin/python3
"""Writes further_fixture.txt: value lists with the result text of each of nine further measures.

The expected results do not come from the program. Count, minimum, maximum and sum come from exact
rational arithmetic (fractions.Fraction) on the doubles of the list. The standard error, the confidence
interval and the sample skewness and kurtosis are evaluated exactly too (Fractions, square roots as
60-digit Decimals), with the t quantile from scipy.stats.t.ppf, and checked against scipy.stats (sem, skew
and kurtosis with bias=False). W and p of the Shapiro-Wilk test come from scipy.stats.shapiro. Each result
is written as the program writes it: two decimals correctly rounded from the double with ties to even
(format(x, '.2f')), the interval as "[lo, hi]", the test as "W=0.934, p=0.412" (three decimals each, "p<0.001" below 0.001), or
the text that says why the measure is not available.

The program's count, minimum, maximum and sum are exact (the sum rounded once), so they need no margin.
The standard error and the interval carry a few roundings, the skewness and kurtosis sums of n terms in
doubles, and scipy's t quantile is accurate to about 1e-10 (relative): as in make_measures_fixture.py, a
list is kept only if each of these lies clearly away from a place where its text changes (x.xx5, and 0,
where "-0.00" and "0.00" meet), by an error bound given with each measure below, far above the program's.

scipy's Shapiro-Wilk works in single precision: its W carries about six or seven correct digits, and the
p-value inherits that error magnified by 1 / (1 - W) for large lists. No margin can make its third decimal
certain, so lists are not dropped for W or p; the test accepts a difference of one unit in the third
decimal and reports how many texts differ. The two lists of 5000 values are drawn from a uniform and an
exponential distribution, so that their W is far enough from 1 for single precision. scipy is given the
values scaled by a power of two into [-1, 1] (exact, and W does not change under scaling), so that large
and tiny magnitudes fit single precision. A probability below 0 from single-precision rounding is
written as 0.

Run: /usr/bin/python3 make_further_fixture.py  (writes further_fixture.txt next to this script)
"""

import math
import os
import random
import warnings
from decimal import Decimal, getcontext
from fractions import Fraction

import scipy.stats

SEED = 27182
CASE_COUNT = 300
TOO_FEW_2 = "N/A (حداقل دو داده لازم است)"
TOO_FEW_3 = "N/A (حداقل سه داده لازم است)"
TOO_FEW_4 = "N/A (حداقل چهار داده لازم است)"
ALL_EQUAL = "N/A (همه داده‌ها برابرند)"
OUTSIDE_3_TO_5000 = "N/A (فقط برای 3 تا 5000 داده)"
KEYS = ["count", "minimum", "maximum", "sum", "standard_error", "confidence_interval", "sample_skewness",
        "sample_kurtosis", "shapiro_wilk"]

# Relative error bounds (see the docstring): a few units in the last place would do; these are wide.
NEAR_EXACT = 2.0 ** -48  # standard error, the mean in the interval
ORDINARY = 2.0 ** -36  # skewness and kurtosis: sums of up to 5000 terms in doubles
T_QUANTILE = 1e-9  # scipy's t quantile against the program's

getcontext().prec = 60


class KnifeEdge(Exception):
    """The list puts a measure too close to a place where its text changes."""


def fixed2(x):
    return format(x, ".2f")


def to_decimal(fraction):
    return Decimal(fraction.numerator) / Decimal(fraction.denominator)


def check_clear(value, bound):
    """Raises KnifeEdge when value (Fraction or Decimal) is within bound of x.xx5 or of 0."""
    v = Fraction(value)
    hundredths = v * 100
    boundary = (Fraction(math.floor(hundredths)) + Fraction(1, 2)) / 100
    nearest = min(abs(v - boundary), abs(v - (boundary - Fraction(1, 100))), abs(v))
    if nearest <= Fraction(bound):
        raise KnifeEdge()


def ieee_minimum(xs):
    return min(xs, key=lambda x: (x, math.copysign(1.0, x)))  # -0 below +0


def ieee_maximum(xs):
    return max(xs, key=lambda x: (x, math.copysign(1.0, x)))


def scaled_into_unit(xs):
    """The values times 2^-e, e the exponent of the largest magnitude (exact, each within [-1, 1]), and 2^e."""
    exponent = math.frexp(max(abs(x) for x in xs))[1]
    ys = [math.ldexp(x, -exponent) for x in xs]
    assert all(math.ldexp(y, exponent) == x for x, y in zip(xs, ys))
    return ys, math.ldexp(1.0, exponent)


def shapiro_wilk_text(xs):
    n = len(xs)
    if n < 3 or n > 5000:
        return OUTSIDE_3_TO_5000
    if len(set(xs)) == 1:
        return ALL_EQUAL
    w, p = scipy.stats.shapiro(scaled_into_unit(xs)[0])
    w = float(w)
    p = min(max(float(p), 0.0), 1.0)
    return f"W={w:.3f}, p<0.001" if p < 0.001 else f"W={w:.3f}, p={p:.3f}"


def expected_texts(xs):
    """The nine texts for the list xs of floats, or KnifeEdge."""
    n = len(xs)
    fs = [Fraction(x) for x in xs]
    total = sum(fs)
    mean = total / n
    mean_double = float(mean)
    deviations = [f - mean for f in fs]
    ss = sum(d * d for d in deviations)
    all_equal = len(set(xs)) == 1
    ys, scale = scaled_into_unit(xs)  # for scipy's cross-checks, which work in doubles
    texts = {}

    texts["count"] = str(n)
    texts["minimum"] = fixed2(ieee_minimum(xs))
    texts["maximum"] = fixed2(ieee_maximum(xs))
    # IEEE: an exactly zero sum is -0 only when every term is -0.
    negative_zeros = all(x == 0 and math.copysign(1.0, x) < 0 for x in xs)
    texts["sum"] = fixed2(-0.0 if negative_zeros else float(total))

    if n < 2:
        texts["standard_error"] = texts["confidence_interval"] = TOO_FEW_2
    else:
        deviation = to_decimal(ss / (n - 1)).sqrt()
        error = deviation / Decimal(n).sqrt()
        assert math.isclose(float(error), scipy.stats.sem(ys) * scale, rel_tol=1e-6, abs_tol=1e-12 * scale)
        if ss != 0:
            check_clear(error, NEAR_EXACT * float(error))
        texts["standard_error"] = fixed2(float(error))
        t = scipy.stats.t.ppf(0.975, n - 1)
        half = Decimal(float(t)) * error
        bounds = []
        for side in (-1, 1):
            end = to_decimal(mean) + side * half
            if ss != 0:  # a zero spread gives the program's mean exactly at both ends
                bound = NEAR_EXACT * (abs(mean_double) + abs(float(end))) + (T_QUANTILE + NEAR_EXACT) * float(half)
                check_clear(end, bound)
            bounds.append(fixed2(float(end)))
        texts["confidence_interval"] = f"[{bounds[0]}, {bounds[1]}]"

    # The program's mean is off by up to half a unit in its last place; that shifts every deviation.
    mean_error = abs(mean_double) * 2.0 ** -53
    m2 = ss / n
    absolute_m3 = sum(abs(d) ** 3 for d in deviations) / n
    if n < 3:
        texts["sample_skewness"] = TOO_FEW_3
    elif all_equal:
        texts["sample_skewness"] = ALL_EQUAL
    else:
        m3 = sum(d ** 3 for d in deviations) / n
        root_m2 = to_decimal(m2).sqrt()
        factor = Decimal(n * (n - 1)).sqrt() / (n - 2)
        g1 = to_decimal(m3) / (to_decimal(m2) * root_m2)
        skewness = g1 * factor
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            scipy_skewness = scipy.stats.skew(ys, bias=False)
        assert math.isclose(float(skewness), scipy_skewness, rel_tol=1e-6, abs_tol=1e-6)
        g1_bound = ORDINARY * float(to_decimal(absolute_m3) / root_m2 ** 3) + 4 * mean_error / float(root_m2)
        check_clear(skewness, float(factor) * g1_bound + NEAR_EXACT * abs(float(skewness)))
        texts["sample_skewness"] = fixed2(float(skewness))

    if n < 4:
        texts["sample_kurtosis"] = TOO_FEW_4
    elif all_equal:
        texts["sample_kurtosis"] = ALL_EQUAL
    else:
        m4 = sum(d ** 4 for d in deviations) / n
        g2 = m4 / m2 ** 2 - 3
        kurtosis = ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3))
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            scipy_kurtosis = scipy.stats.kurtosis(ys, bias=False)
        assert math.isclose(float(kurtosis), scipy_kurtosis, rel_tol=1e-6, abs_tol=1e-6)
        g2_bound = (ORDINARY * (float(m4 / m2 ** 2) + 3)
                    + 8 * mean_error * float(to_decimal(absolute_m3) / to_decimal(m2) ** 2))
        factor = (n + 1) * (n - 1) / ((n - 2) * (n - 3))
        check_clear(kurtosis, factor * g2_bound + NEAR_EXACT * abs(float(kurtosis)))
        texts["sample_kurtosis"] = fixed2(float(kurtosis))

    texts["shapiro_wilk"] = shapiro_wilk_text(xs)
    return texts


def random_list(rng):
    roll = rng.random()
    if roll < 0.3:
        n = rng.choice([1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 50, 100])
    elif roll < 0.95:
        n = rng.randint(1, 80)
    else:
        n = rng.randint(200, 1000)
    kind = rng.choice(["normal", "normal", "skewed", "integers", "pool", "cents", "large", "tiny", "offset",
                       "equal"])
    if kind == "normal":
        centre, spread = rng.uniform(-100, 100), rng.uniform(0.5, 20)
        return [round(rng.gauss(centre, spread), 4) for _ in range(n)]
    if kind == "skewed":
        if rng.random() < 0.5:
            return [round(rng.expovariate(rng.uniform(0.1, 2)), 4) for _ in range(n)]
        return [round(rng.lognormvariate(0, rng.uniform(0.2, 1)), 4) for _ in range(n)]
    if kind == "integers":
        return [float(rng.randint(-9, 9)) for _ in range(n)]
    if kind == "pool":  # few distinct values: many ties
        pool = [round(rng.uniform(-50, 50), 3) for _ in range(rng.randint(2, 4))]
        return [rng.choice(pool) for _ in range(n)]
    if kind == "cents":
        return [round(rng.uniform(-500, 500), 2) for _ in range(n)]
    if kind == "large":  # beyond about 1e10 a unit in the last place shows in the second decimal
        magnitude = 10.0 ** rng.randint(5, 9)
        return [rng.gauss(0, 1) * magnitude for _ in range(n)]
    if kind == "tiny":
        magnitude = 10.0 ** -rng.randint(6, 250)
        return [rng.gauss(5, 1) * magnitude for _ in range(n)]
    if kind == "offset":  # a large common part and a small spread
        base = rng.choice([1e9, 123456789.5, -2500.25])
        return [base + round(rng.gauss(0, 3), 3) for _ in range(n)]
    value = rng.choice([0.0, 7.0, -3.25, 1e300, 4.125])
    return [value] * n


def chosen_lists(rng):
    """Lists every fixture holds: the edges of each measure's range and the largest lists."""
    return [
        [-0.0],
        [2.5],
        [1.0, 4.0],
        [3.0, 3.0],
        [-0.0, 0.0, -0.0],
        [1.0, 2.0, 2.0],  # W = 3/4, the smallest for three values: p = 0
        [1.0, 2.0, 4.0],
        [5.0, 5.0, 5.0, 5.0],
        [1.0, 2.0, 3.0, 10.0],
        [round(rng.uniform(0, 100), 2) for _ in range(5000)],
        [round(rng.expovariate(0.1), 3) for _ in range(5000)],
        [float(rng.randint(0, 99)) for _ in range(5001)],
    ]


def main():
    rng = random.Random(SEED)
    lines = [
        "# Value lists and the expected result texts of nine further measures, made by make_further_fixture.py",
        "# (exact rational arithmetic and scipy.stats); do not edit by hand.",
        "# values<TAB>the values as round-trip texts, separated by spaces; then one line per measure,",
        "# key<TAB>expected text, with the keys in this order:",
        "# " + " ".join(KEYS) + ".",
        "# The confidence interval is the 95% interval of the mean; shapiro_wilk texts come from scipy's",
        "# single-precision computation and may differ by one unit in the third decimal.",
    ]
    cases = [(xs, expected_texts(xs)) for xs in chosen_lists(rng)]  # none of them lies on a knife edge
    dropped = 0
    while len(cases) < CASE_COUNT:
        xs = random_list(rng)
        try:
            cases.append((xs, expected_texts(xs)))
        except KnifeEdge:
            dropped += 1
    for xs, texts in cases:
        lines.append("")
        lines.append("values\t" + " ".join(repr(x) for x in xs))
        for key in KEYS:
            lines.append(f"{key}\t{texts[key]}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "further_fixture.txt")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    print(f"{len(cases)} lists written, {dropped} dropped for lying on a knife edge")


if __name__ == "__main__":
    main()
