#!/usr/bin/python3
"""The work of `data-analyzer --stats FILE --columns all --group COLUMN --options all`, done with pandas.

Reads the CSV file with read_csv, splits its rows by the group column with groupby, and computes for each number
column and group the same measures (numpy and scipy.stats), then writes the table as CSV to standard output. The
benchmarks time it against the command line.

    /usr/bin/python3 bench/pandas_data_set.py FILE.csv COLUMN
"""
import sys

import numpy
import pandas
from scipy import stats


def measures(values):
    """The measures of --options all, in the program's order."""
    x = numpy.asarray(values, dtype=float)
    n = len(x)
    ordered = numpy.sort(x)
    mean = x.mean()
    sd = x.std(ddof=1) if n > 1 else float("nan")
    distinct, counts = numpy.unique(ordered, return_counts=True)
    mode = distinct[counts.argmax()] if counts.max() > 1 else float("nan")
    q1, q3 = numpy.quantile(ordered, [0.25, 0.75])
    outlier = numpy.abs(x - mean) > 2 * sd if sd > 0 else numpy.zeros(n, dtype=bool)
    kept = x[~outlier]
    sem = sd / numpy.sqrt(n)
    half = stats.t.ppf(0.975, n - 1) * sem
    shapiro = stats.shapiro(x) if 3 <= n <= 5000 else (float("nan"), float("nan"))
    return [
        mean, numpy.median(ordered), mode, x.var(ddof=1), sd, stats.skew(x), stats.kurtosis(x),
        ordered[-1] - ordered[0], q1, q3, q3 - q1, sd / mean * 100, numpy.corrcoef(numpy.arange(n), x)[0, 1],
        " ".join(repr(v) for v in x[outlier]), kept.mean(), numpy.median(kept), n, ordered[0], ordered[-1],
        x.sum(), sem, "[%.2f, %.2f]" % (mean - half, mean + half), stats.skew(x, bias=False),
        stats.kurtosis(x, bias=False), "W=%.4f p=%.4f" % shapiro,
    ]


def main():
    path, group = sys.argv[1], sys.argv[2]
    table = pandas.read_csv(path)
    variables = [name for name in table.columns if pandas.api.types.is_numeric_dtype(table[name])]
    rows = []
    for name, part in table.groupby(group, sort=False):
        results = [measures(part[variable].dropna().to_numpy()) for variable in variables]
        for m in range(len(results[0])):
            rows.append([m, name] + [column[m] for column in results])
    pandas.DataFrame(rows, columns=["measure", "group"] + variables).sort_values(["measure"], kind="stable").to_csv(
        sys.stdout, index=False)


if __name__ == "__main__":
    main()
