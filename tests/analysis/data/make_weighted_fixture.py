#!/usr/bin/python3
"""Writes weighted_fixture.txt: value lists with frequency weights, and what each measure gives on the list in
which every value is repeated by its weight (numpy.repeat), as pandas, numpy and scipy compute it.

The mean and the sum are exact (fractions.Fraction, rounded once to a double, as the program rounds them). The
others come from numpy and scipy in doubles, so the test compares them within a relative 1e-9; scipy's
Shapiro-Wilk works in single precision and is compared within 1e-5 (W) and 1e-4 (p). The mode follows the
program's rule (the largest summed weight, of equal ones the value whose first row comes first; none below two),
the outliers the two-sigma rule with each outlying row listed once.

Run: /usr/bin/python3 make_weighted_fixture.py  (writes weighted_fixture.txt next to this script)
"""

import os
import random
from fractions import Fraction

import numpy
import pandas
import scipy.stats

SEED = 3232
KEYS = ["mean", "median", "mode", "variance", "standard_deviation", "skewness", "kurtosis", "range",
        "first_quartile", "third_quartile", "interquartile_range", "coefficient_of_variation", "pearson",
        "outliers", "mean_without_outliers", "median_without_outliers", "count", "minimum", "maximum", "sum",
        "standard_error", "ci_lower", "ci_upper", "sample_skewness", "sample_kurtosis", "shapiro_w", "shapiro_p"]


def exact_mean(values, weights):
    total = sum(weights)
    return float(sum(Fraction(x) * w for x, w in zip(values, weights)) / total)


def mode_of(values, weights):
    totals = {}
    for x, w in zip(values, weights):
        if w > 0:
            totals[x] = totals.get(x, 0) + w
    best = max(totals.values())
    if best < 2:
        return "none"
    for x, w in zip(values, weights):
        if w > 0 and totals[x] == best:
            return repr(x)


def measures(values, weights):
    repeated = numpy.repeat(numpy.array(values), numpy.array(weights))
    series = pandas.Series(repeated)
    n = len(repeated)
    out = {}
    mean = exact_mean(values, weights)
    out["mean"] = repr(mean)
    out["median"] = repr(float(series.median()))
    out["mode"] = mode_of(values, weights)
    variance = float(series.var(ddof=1))
    sd = float(series.std(ddof=1))
    out["variance"] = repr(variance)
    out["standard_deviation"] = repr(sd)
    out["skewness"] = repr(float(scipy.stats.skew(repeated, bias=True)))
    out["kurtosis"] = repr(float(scipy.stats.kurtosis(repeated, bias=True)))
    out["range"] = repr(float(repeated.max() - repeated.min()))
    q1, q3 = numpy.percentile(repeated, [25, 75], method="linear")
    out["first_quartile"] = repr(float(q1))
    out["third_quartile"] = repr(float(q3))
    out["interquartile_range"] = repr(float(q3 - q1))
    out["coefficient_of_variation"] = repr(sd / mean)
    out["pearson"] = repr(float(scipy.stats.pearsonr(numpy.arange(n), repeated)[0]))
    outlying = [abs(x - mean) > 2 * sd for x in values]
    out["outliers"] = " ".join(repr(x) for x, w, o in zip(values, weights, outlying) if o and w > 0) or "none"
    kept_values = [x for x, o in zip(values, outlying) if not o]
    kept_weights = [w for w, o in zip(weights, outlying) if not o]
    out["mean_without_outliers"] = repr(exact_mean(kept_values, kept_weights))
    out["median_without_outliers"] = repr(float(numpy.median(numpy.repeat(kept_values, kept_weights))))
    out["count"] = str(n)
    out["minimum"] = repr(float(repeated.min()))
    out["maximum"] = repr(float(repeated.max()))
    out["sum"] = repr(float(sum(Fraction(x) * w for x, w in zip(values, weights))))
    se = float(scipy.stats.sem(repeated))
    out["standard_error"] = repr(se)
    t = float(scipy.stats.t.ppf(0.975, n - 1))
    out["ci_lower"] = repr(mean - t * se)
    out["ci_upper"] = repr(mean + t * se)
    out["sample_skewness"] = repr(float(scipy.stats.skew(repeated, bias=False)))
    out["sample_kurtosis"] = repr(float(scipy.stats.kurtosis(repeated, bias=False)))
    if 3 <= n <= 5000:
        w, p = scipy.stats.shapiro(repeated)
        out["shapiro_w"] = repr(float(w))
        out["shapiro_p"] = repr(float(p))
    else:
        out["shapiro_w"] = out["shapiro_p"] = "none"
    return out


def cases():
    rng = random.Random(SEED)
    # Hand-made: the class data with a 99 kept as a value, a zero weight, one heavy row, ties across rows.
    yield [17.0, 15.0, 99.0, 18.0, 12.0], [2, 3, 0, 1, 4]
    yield [1.5, 2.5, 2.5, 10.0, -3.25], [1, 2, 1, 7, 3]
    yield [4.0, 4.0, 5.0, 6.0, 40.0], [3, 0, 2, 2, 1]
    yield [-0.125, 3.0, 1e6, 2.0, 7.75, 7.75], [10, 20, 1, 15, 5, 5]
    for size, top in [(8, 5), (20, 12), (40, 30), (60, 150), (30, 1000)]:
        values = [round(rng.gauss(50, 15), 2) for _ in range(size)]
        weights = [rng.randint(0, top) for _ in range(size)]
        weights[0] = max(weights[0], 1)
        yield values, weights


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "weighted_fixture.txt")
    with open(path, "w", encoding="utf-8") as out:
        out.write("# Weighted value lists and what each measure gives on the list with every value repeated by its\n")
        out.write("# weight, made by make_weighted_fixture.py (pandas, numpy, scipy, exact fractions); do not edit.\n")
        out.write("# values<TAB>values; weights<TAB>weights; then key<TAB>expected for each key, 'none' for no value.\n")
        for values, weights in cases():
            out.write("values\t" + " ".join(repr(x) for x in values) + "\n")
            out.write("weights\t" + " ".join(str(w) for w in weights) + "\n")
            expected = measures(values, weights)
            for key in KEYS:
                out.write(key + "\t" + expected[key] + "\n")


if __name__ == "__main__":
    main()
