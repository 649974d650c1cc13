#!/usr/bin/python3
"""Writes measures_fixture.txt: value lists with the result text of each of the sixteen measures.

The expected results come from exact rational arithmetic (fractions.Fraction) and the statistics module,
not from the program: each measure is evaluated exactly on the doubles of the list, rounded once to a
double and written as the program writes it: two decimals correctly rounded from the double's exact value
with ties to even (format(x, '.2f')), or the shortest round-trip text (repr) for the mode and outliers.

The program computes some measures in ordinary double arithmetic (quartiles, skewness, kurtosis,
correlation) or with a second rounding (standard deviation = sqrt of the rounded variance), so its double
may differ from the exactly rounded one by a few units in the last place. A list is therefore kept only
if every such measure lies clearly away from a boundary where its two-decimal text changes (x.xx5, and 0,
where "-0.00" and "0.00" meet): the distance must exceed an error bound given with each measure below,
far above the program's error. Mean, median, range and mode are rounded once by the program as well, so
they are exact. The outlier rule compares |x - mean| with 2 s; lists where the two sides are within a
relative 1e-9 of each other are dropped too.

Run: /usr/bin/python3 make_measures_fixture.py  (writes measures_fixture.txt next to this script)
"""

import math
import os
import random
import statistics
from decimal import Decimal, localcontext
from fractions import Fraction

SEED = 31415
CASE_COUNT = 320
NO_REPETITION = "N/A (تکراری وجود ندارد)"
NOT_COMPUTABLE = "N/A"

# Relative error bounds (see the docstring): a few units in the last place would do; these are wide.
NEAR_EXACT = 2.0 ** -48  # variance, standard deviation, coefficient of variation, quartiles
ORDINARY = 2.0 ** -40  # skewness, kurtosis, correlation: sums of n <= 50 terms in doubles


class KnifeEdge(Exception):
    """The list puts a measure too close to a place where its text changes."""


def fixed2(x):
    return format(x, ".2f")  # 'nan', 'inf', '-inf' for the non-finite values, as the program writes them


def value_list(xs):
    return "[" + ", ".join(repr(x) for x in xs) + "]"


def to_decimal(fraction):
    return Decimal(fraction.numerator) / Decimal(fraction.denominator)


def signed_sqrt_ratio(sign_of, square):
    """sign(sign_of) * sqrt(square) as a Decimal of 60 digits."""
    root = to_decimal(square).sqrt()
    return -root if sign_of < 0 else root


def check_clear(value, bound, exact_zero_is_exact=False):
    """Raises KnifeEdge when value (Fraction or Decimal) is within bound of x.xx5 or of 0.

    exact_zero_is_exact: the program also gets exactly zero whenever the exact value is zero (a variance
    of equal values, a quartile that is a value, equal quartiles), so zero itself is no knife edge.
    """
    v = Fraction(value)
    if v == 0 and exact_zero_is_exact:
        return
    hundredths = v * 100
    boundary = (Fraction(math.floor(hundredths)) + Fraction(1, 2)) / 100
    nearest = min(abs(v - boundary), abs(v - (boundary - Fraction(1, 100))), abs(v))
    if nearest <= Fraction(bound):
        raise KnifeEdge()


def exact_quantile(ys, p):
    """Linear interpolation between closest ranks on the sorted values ys (Fractions).

    Returns the quantile, the magnitude of the values it comes from (for the error bound) and whether it
    is one of the values itself, which the program then returns unchanged.
    """
    n = len(ys)
    h = (n - 1) * p
    k = math.floor(h)
    g = h - k
    if k >= n - 1:
        return ys[n - 1], abs(ys[n - 1]), True
    quantile = ys[k] + g * (ys[k + 1] - ys[k])
    return quantile, max(abs(ys[k]), abs(ys[k + 1])), g == 0 or ys[k] == ys[k + 1]


def expected_texts(xs):
    """The sixteen texts for the list xs of floats, or KnifeEdge."""
    n = len(xs)
    fs = [Fraction(x) for x in xs]
    ys = sorted(fs)
    mean = sum(fs) / n
    mean_double = float(mean)
    assert mean_double == statistics.mean(xs)
    # The program's mean is off by up to half a unit in its last place; that shifts every deviation.
    mean_error = Fraction(abs(mean_double)) * Fraction(2) ** -53
    deviations = [f - mean for f in fs]
    ss = sum(d * d for d in deviations)
    texts = {}

    texts[1] = fixed2(mean_double)
    median = statistics.median(xs)
    assert median == float((ys[(n - 1) // 2] + ys[n // 2]) / 2)
    texts[2] = fixed2(median)

    most = statistics.multimode(xs)[0]  # the most frequent values in order of first occurrence
    texts[3] = repr(most) if xs.count(most) > 1 else NO_REPETITION

    if n >= 2:
        variance = ss / (n - 1)
        assert float(variance) == statistics.variance(xs)
        check_clear(variance, NEAR_EXACT * float(variance), True)
        texts[4] = fixed2(float(variance))
        deviation = to_decimal(variance).sqrt()
        assert float(deviation) == statistics.stdev(xs)
        check_clear(deviation, NEAR_EXACT * float(deviation), True)
        texts[5] = fixed2(float(deviation))
    else:
        texts[4] = texts[5] = NOT_COMPUTABLE

    m2 = ss / n
    if m2 == 0:
        texts[6] = texts[7] = "nan"
    else:
        m3 = sum(d ** 3 for d in deviations) / n
        m4 = sum(d ** 4 for d in deviations) / n
        absolute_m3 = sum(abs(d) ** 3 for d in deviations) / n
        root_m2 = math.sqrt(m2)
        skewness = signed_sqrt_ratio(m3, m3 * m3 / m2 ** 3)
        check_clear(skewness, ORDINARY * float(absolute_m3) / root_m2 ** 3 + 4 * float(mean_error) / root_m2)
        texts[6] = fixed2(float(skewness))
        kurtosis = m4 / m2 ** 2 - 3
        check_clear(kurtosis, ORDINARY * (float(m4 / m2 ** 2) + 3)
                    + 8 * float(mean_error * absolute_m3 / m2 ** 2))
        texts[7] = fixed2(float(kurtosis))

    texts[8] = fixed2(float(ys[-1] - ys[0]))

    q1, q1_scale, q1_is_value = exact_quantile(ys, Fraction(1, 4))
    q3, q3_scale, q3_is_value = exact_quantile(ys, Fraction(3, 4))
    if n >= 2:
        inclusive = statistics.quantiles(xs, n=4, method="inclusive")
        scale = max(abs(x) for x in xs)
        assert abs(inclusive[0] - float(q1)) <= 1e-12 * scale and abs(inclusive[2] - float(q3)) <= 1e-12 * scale
    check_clear(q1, NEAR_EXACT * float(q1_scale), q1_is_value)
    check_clear(q3, NEAR_EXACT * float(q3_scale), q3_is_value)
    check_clear(q3 - q1, 2 * NEAR_EXACT * float(max(q1_scale, q3_scale)), q1 == q3)
    texts[9] = fixed2(float(q1))
    texts[10] = fixed2(float(q3))
    texts[11] = fixed2(float(q3 - q1))

    if n < 2 or mean == 0:
        texts[12] = NOT_COMPUTABLE
    elif ss == 0:
        texts[12] = fixed2(0.0 / mean_double)  # IEEE: a zero spread over a negative mean is -0.0
    else:
        ratio = signed_sqrt_ratio(mean, (ss / (n - 1)) / (mean * mean))
        check_clear(ratio, (NEAR_EXACT + 4 * float(mean_error / abs(mean))) * abs(float(ratio)))
        texts[12] = fixed2(float(ratio))

    positions = [Fraction(t) for t in range(n)]
    mean_position = Fraction(n - 1, 2)
    stt = sum((t - mean_position) ** 2 for t in positions)
    sxt = sum(d * (t - mean_position) for d, t in zip(deviations, positions))
    if ss == 0:
        texts[13] = "nan"
    else:
        r = signed_sqrt_ratio(sxt, sxt * sxt / (ss * stt))
        absolute = sum(abs(d) * abs(t - mean_position) for d, t in zip(deviations, positions))
        check_clear(r, ORDINARY * float(absolute) / math.sqrt(ss * stt) + ORDINARY)
        texts[13] = fixed2(float(r))

    outliers = []
    remaining = []
    for x, d in zip(xs, deviations):
        outlier = False
        if n >= 2 and ss != 0:
            four_variance = 4 * ss / (n - 1)
            if abs(d * d / four_variance - 1) < Fraction(1, 10 ** 9):
                raise KnifeEdge()
            outlier = d * d > four_variance
        (outliers if outlier else remaining).append(x)
    texts[14] = value_list(outliers)
    texts[15] = fixed2(float(sum(Fraction(x) for x in remaining) / len(remaining)))
    texts[16] = fixed2(statistics.median(remaining))
    return texts


def random_list(rng):
    n = rng.choice([1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 30, 50]) if rng.random() < 0.3 else rng.randint(1, 50)
    kind = rng.choice(["integers", "cents", "magnitudes", "pool", "cluster", "offset", "small"])
    if kind == "integers":
        xs = [float(rng.randint(-9, 9)) for _ in range(n)]
    elif kind == "cents":
        xs = [round(rng.uniform(-500, 500), 2) for _ in range(n)]
    elif kind == "magnitudes":
        xs = [rng.uniform(-1, 1) * 10.0 ** rng.randint(-3, 4) for _ in range(n)]
    elif kind == "pool":
        pool = [rng.uniform(-50, 50) for _ in range(rng.randint(1, 5))] + [0.0, 1.5]
        xs = [rng.choice(pool) for _ in range(n)]
    elif kind == "cluster":  # mostly near one value with a few far ones, so that outliers appear
        centre = rng.uniform(-100, 100)
        xs = [centre + rng.gauss(0, 1) for _ in range(n)]
        for _ in range(rng.randint(0, 2)):
            xs[rng.randrange(n)] = centre + rng.choice([-1, 1]) * rng.uniform(20, 200)
    elif kind == "offset":  # a large common part and a small spread
        base = rng.choice([1000.0, 9999.5, -2500.25])
        xs = [base + rng.uniform(-3, 3) for _ in range(n)]
    else:
        xs = [rng.uniform(0, 0.05) for _ in range(n)]
    return xs


def main():
    rng = random.Random(SEED)
    lines = [
        "# Value lists and the expected result texts of the sixteen measures, made by",
        "# make_measures_fixture.py (exact rational arithmetic); do not edit by hand.",
        "# values<TAB>the values as round-trip texts; then measure number<TAB>expected text.",
    ]
    kept = 0
    dropped = 0
    while kept < CASE_COUNT:
        xs = random_list(rng)
        try:
            texts = expected_texts(xs)
        except KnifeEdge:
            dropped += 1
            continue
        kept += 1
        lines.append("")
        lines.append("values\t" + " ".join(repr(x) for x in xs))
        for number in range(1, 17):
            lines.append(f"{number}\t{texts[number]}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "measures_fixture.txt")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    print(f"{kept} lists written, {dropped} dropped for lying on a knife edge")


if __name__ == "__main__":
    main()
