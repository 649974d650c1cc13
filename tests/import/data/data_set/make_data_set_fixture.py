#!/usr/bin/python3
# Makes the class workbook the data-set tests read (written by pandas) and the descriptives expected of it, per
# variable and per group, from pandas' groupby(...).agg(...), scipy.stats for the further statistics and exact
# fractions for the sums and means. Run with Debian's python3; the files are written beside this script and
# committed.
import math
import os
import random
from decimal import Decimal
from fractions import Fraction

import numpy
import pandas
import scipy.stats

here = os.path.dirname(os.path.abspath(__file__))
random.seed(23)

rows = []
for i in range(40):
    sex = random.choice(["دختر", "پسر"])
    height = round(random.gauss(158 if sex == "دختر" else 170, 8), 1)
    weight = round(random.gauss(55 if sex == "دختر" else 66, 9), 2)
    rows.append({"نام": "دانش‌آموز %d" % (i + 1), "جنسیت": sex, "قد": height, "وزن": weight})
# What a real class sheet holds: an absent pupil, a missing weight, a weight typed with Persian digits and the
# Arabic decimal separator, and two pupils without a sex.
rows[4]["قد"] = "غایب"
rows[6]["وزن"] = None
rows[8]["وزن"] = "۶۵٫۵"
rows[11]["جنسیت"] = None
rows[30]["جنسیت"] = None
frame = pandas.DataFrame(rows, columns=["نام", "جنسیت", "قد", "وزن"])
frame.to_excel(os.path.join(here, "class.xlsx"), index=False, sheet_name="کلاس")

# The numbers as the program reads them.
numbers = frame.copy()
numbers.loc[8, "وزن"] = 65.5
numbers["قد"] = pandas.to_numeric(numbers["قد"], errors="coerce")
numbers["وزن"] = pandas.to_numeric(numbers["وزن"], errors="coerce")


def fixed(value, decimals):
    # The exact binary value rounded to `decimals` places, ties to even, as the program writes it.
    return format(Decimal(value), ".%df" % decimals)


def describe(values):
    values = [float(v) for v in values]
    n = len(values)
    exact_sum = sum(Fraction(v) for v in values)
    array = numpy.array(values)
    s = scipy.stats
    mean = float(exact_sum / n)
    sd = float(numpy.std(array, ddof=1))
    ci = s.t.interval(0.95, n - 1, loc=mean, scale=sd / math.sqrt(n))
    w, p = s.shapiro(array)
    return {
        "count": n, "mean": mean, "sum": float(exact_sum), "median": float(numpy.median(array)),
        "variance": float(numpy.var(array, ddof=1)), "sd": sd, "min": float(array.min()), "max": float(array.max()),
        "q1": float(numpy.quantile(array, 0.25)), "q3": float(numpy.quantile(array, 0.75)),
        "skewness": float(s.skew(array, bias=True)), "kurtosis": float(s.kurtosis(array, fisher=True, bias=True)),
        "sample_skewness": float(s.skew(array, bias=False)),
        "sample_kurtosis": float(s.kurtosis(array, fisher=True, bias=False)),
        "sem": float(s.sem(array)),
        "ci": "[%s, %s]" % (fixed(ci[0], 2), fixed(ci[1], 2)),
        "shapiro": "W=%s, %s" % (fixed(w, 3), "p<0.001" if p < 0.001 else "p=" + fixed(p, 3)),
    }


lines = []
for variable in ["قد", "وزن"]:
    whole = numbers[variable].dropna()
    for key, value in describe(whole).items():
        lines.append("%s\t\t%s\t%r" % (variable, key, value))
    # pandas' own aggregation for the split, checked against the exact figures above.
    by_sex = numbers.groupby("جنسیت", sort=False)[variable].agg(["count", "mean", "median", "var", "std", "min", "max"])
    for sex in numbers["جنسیت"].dropna().unique():
        values = numbers.loc[numbers["جنسیت"] == sex, variable].dropna()
        figures = describe(values)
        assert by_sex.loc[sex, "count"] == figures["count"]
        assert math.isclose(by_sex.loc[sex, "mean"], figures["mean"], rel_tol=1e-12)
        assert math.isclose(by_sex.loc[sex, "var"], figures["variance"], rel_tol=1e-9)
        for key, value in figures.items():
            lines.append("%s\t%s\t%s\t%r" % (variable, sex, key, value))
with open(os.path.join(here, "class_expected.txt"), "w", encoding="utf-8") as f:
    f.write("# variable, group (empty: no split), measure, value; made by make_data_set_fixture.py\n")
    f.write("\n".join(lines) + "\n")
