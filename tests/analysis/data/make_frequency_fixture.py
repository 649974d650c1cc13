#!/usr/bin/python3
"""Writes frequency_fixture.json: a column of cell texts and its frequency table, counted by pandas.

A cell is keyed as the program reads a data-set cell: spaces and tabs at both ends are trimmed; an empty cell is
missing; a cell that Python's float() reads (after the Arabic decimal separator U+066B becomes "." and the
thousands separator U+066C is dropped) is the number, keyed by repr() (the shortest round-trip text, "1.0",
"1e-05", "nan"); any other cell is its trimmed text. The pool below holds only forms that float() and the program
read alike (Persian and ASCII digits, exponents, inf and nan; no underscores or hexadecimal).

pandas.Series.value_counts counts the keys (missing cells dropped). The rows of the numbers are written in
ascending order (NaN last), each with its count and three percentages, one decimal, correctly rounded from
count * 100 / of (Python's exact integer division): of every cell, of the cells that are not missing, and the
running count of those. The texts' order is the ICU collation of the "fa" locale, which Python does not have here:
their counts and first two percentages are given by value, and the test checks their order with cases of its own.

Run: /usr/bin/python3 make_frequency_fixture.py  (writes frequency_fixture.json next to this script)
"""

import json
import math
import os
import random

import pandas

SEED = 16180
CELL_COUNT = 2500
NUMBERS = ["1", "1.0", " 2 ", "2.50", "-3", "1e3", "1000", "0.1", "\u06f1\u06f2", "12", "1\u066b5", "1.5",
           "-0", "0", "inf", "-inf", "nan", "1e-05", "0.00001", "\t7\t", "1\u066c234", "1234"]
TEXTS = ["مرد", "زن", " زن ", "پسر", "تهران", "گروه A", "A", "b", "B", "داده‌ها", "ژاله", "ب", "ت", "ی",
         "چ", "1e", "12a", "-", "."]
MISSING = ["", " ", "\t", "  \t "]


def key_of(cell):
    text = cell.strip(" \t")
    if not text:
        return None
    try:
        return repr(float(text.replace("\u066b", ".").replace("\u066c", "")))
    except ValueError:
        return text


def percent(count, of):
    return format(count * 100 / of, ".1f")


def main():
    rng = random.Random(SEED)
    pool = NUMBERS + TEXTS + MISSING
    cells = [rng.choice(pool) for _ in range(CELL_COUNT)]
    cells += pool  # every form at least once
    keys = pandas.Series([key_of(c) for c in cells], dtype=object)
    counts = {k: int(n) for k, n in keys.value_counts(dropna=True).items()}
    total = len(cells)
    missing = int(keys.isna().sum())
    valid = total - missing

    def is_number(key):
        try:
            float(key)
            return key == repr(float(key))
        except ValueError:
            return False

    numbers = sorted((k for k in counts if is_number(k)), key=lambda k: (math.isnan(float(k)), float(k), k))
    running = 0
    number_rows = []
    for k in numbers:
        running += counts[k]
        number_rows.append([k, str(counts[k]), percent(counts[k], total), percent(counts[k], valid),
                            percent(running, valid)])
    text_rows = {k: [k, str(n), percent(n, total), percent(n, valid)] for k, n in counts.items() if not is_number(k)}
    fixture = {
        "cells": cells,
        "number_rows": number_rows,
        "text_rows": text_rows,
        "missing_row": ["گمشده", str(missing), percent(missing, total), "", ""],
        "total_row": ["جمع", str(total), "100.0", "", ""],
    }
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "frequency_fixture.json"), "w", encoding="utf-8", newline="\n") as out:
        json.dump(fixture, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
