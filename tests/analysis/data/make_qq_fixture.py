#!/usr/bin/python3
"""Writes qq_fixture.txt: value lists with the points and the reference line of their normal Q-Q plot.

The expected numbers do not come from the program. The plotting positions are R's ppoints, (i - a) / (n + 1 - 2a)
with a = 3/8 for n <= 10 and 1/2 above, taken exactly as fractions and rounded once to a double; the theoretical
quantiles are scipy.stats.norm.ppf of those doubles. The reference line is R's qqline: it runs through
(norm.ppf(0.25), Q1) and (norm.ppf(0.75), Q3), with the quartiles of R's default type 7 (linear interpolation
between the sorted values at (n - 1) p) taken exactly as fractions of the doubles and rounded once.

Run: /usr/bin/python3 make_qq_fixture.py  (writes qq_fixture.txt next to this script)
"""

import os
import random
from fractions import Fraction

import scipy.stats

SEED = 31415


def plotting_positions(n):
    a = Fraction(3, 8) if n <= 10 else Fraction(1, 2)
    return [float((i - a) / (n + 1 - 2 * a)) for i in range(1, n + 1)]


def quantile_type7(sorted_values, p):
    h = (len(sorted_values) - 1) * Fraction(p)
    lo = int(h)
    hi = min(lo + 1, len(sorted_values) - 1)
    x_lo = Fraction(sorted_values[lo])
    x_hi = Fraction(sorted_values[hi])
    return float(x_lo + (h - lo) * (x_hi - x_lo))


def cases():
    rng = random.Random(SEED)
    yield [2.0, 1.0]
    yield [3.5, 7.0, 1.25, 9.0, 4.0]
    yield [float(k) for k in range(10, 0, -1)]  # n = 10, the last with a = 3/8
    yield [float(k) for k in range(1, 12)]  # n = 11, the first with a = 1/2
    yield [5.0, 5.0, 5.0, 6.0]  # ties
    yield [-1e300, 0.0, 1e300]
    yield [round(rng.gauss(50, 12), 2) for _ in range(30)]
    yield [rng.expovariate(0.5) for _ in range(101)]
    yield [float(rng.randint(-3, 3)) for _ in range(57)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = [
        "# Normal Q-Q plots made by make_qq_fixture.py (exact fractions and scipy.stats.norm.ppf); do not edit by hand.",
        "# values<TAB>the values; theoretical<TAB>the normal quantiles of the plotting positions, in rank order;",
        "# line<TAB>x1 y1 x2 y2, the quartile pairs the reference line runs through. Numbers as Python's repr.",
    ]
    for values in cases():
        ordered = sorted(values)
        theoretical = scipy.stats.norm.ppf(plotting_positions(len(values)))
        line = [scipy.stats.norm.ppf(0.25), quantile_type7(ordered, Fraction(1, 4)), scipy.stats.norm.ppf(0.75),
                quantile_type7(ordered, Fraction(3, 4))]
        lines.append("values\t" + " ".join(repr(v) for v in values))
        lines.append("theoretical\t" + " ".join(repr(float(x)) for x in theoretical))
        lines.append("line\t" + " ".join(repr(float(x)) for x in line))
    with open(os.path.join(here, "qq_fixture.txt"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
