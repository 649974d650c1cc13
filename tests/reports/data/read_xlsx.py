"""Reads an Excel workbook with openpyxl and prints what a reader of it sees, as JSON.

Output: {"sheets": [name], "rtl": bool, "rows": [[{"value": v, "type": t, "format": f, "bold": b}]],
"widths": {"A": w, "B": w}, "others": [{"rtl": bool, "cells": [[v, t]]}]}; t is openpyxl's data type ("s" text,
"n" number, "f" formula); "others" are the sheets after the first, their cells row by row.
"""
import json
import sys

import openpyxl


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        rows.append([{"value": cell.value, "type": cell.data_type, "format": cell.number_format,
                      "bold": bool(cell.font.b)} for cell in row])
    result = {
        "sheets": book.sheetnames,
        "rtl": bool(sheet.sheet_view.rightToLeft),
        "rows": rows,
        "widths": {key: sheet.column_dimensions[key].width for key in ("A", "B")},
        "others": [{"rtl": bool(other.sheet_view.rightToLeft),
                    "cells": [[cell.value, cell.data_type] for row in other.iter_rows() for cell in row]}
                   for other in book.worksheets[1:]],
    }
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv[1])
