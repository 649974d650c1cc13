"""Reads the tables of a DOCX file with python-docx and prints them as JSON.

Output: {"body": [kind], "tables": [{"style": name, "right_to_left": bool, "borders": [edge], "rows":
[[{"text": text, "bidi": bool, "align": jc, "bold": bool}]]}]}; "body" lists the body's blocks in order
("p:STYLE:TEXT" for a paragraph, "table" for a table).
"""
import json
import sys

import docx
from docx.oxml.ns import qn


def style_borders(style):
    borders = style.element.find(qn("w:tblPr") + "/" + qn("w:tblBorders"))
    if borders is None:
        return []
    return [child.tag.split("}")[1] for child in borders if child.get(qn("w:val")) == "single"]


def main(path):
    document = docx.Document(path)
    body = []
    for child in document.element.body.iterchildren():
        if child.tag == qn("w:p"):
            paragraph = docx.text.paragraph.Paragraph(child, document)
            body.append("p:%s:%s" % (paragraph.style.name, paragraph.text))
        elif child.tag == qn("w:tbl"):
            body.append("table")
    tables = []
    for table in document.tables:
        rows = []
        for row in table.rows:
            cells = []
            for cell in row.cells:
                paragraph = cell.paragraphs[0]
                ppr = paragraph._p.pPr
                cells.append({
                    "text": cell.text,
                    "bidi": ppr is not None and ppr.find(qn("w:bidi")) is not None,
                    "align": None if paragraph.alignment is None else str(paragraph.alignment),
                    "bold": any(run.bold for run in paragraph.runs),
                })
            rows.append(cells)
        tables.append({
            "style": table.style.name if table.style is not None else None,
            "right_to_left": table.table_direction is not None and int(table.table_direction) == 1,
            "borders": style_borders(table.style) if table.style is not None else [],
            "rows": rows,
        })
    json.dump({"body": body, "tables": tables}, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv[1])
