"""Reads a DOCX file with python-docx and prints what a reader of the document sees, as JSON.

Output: {"paragraphs": [{"style": name, "text": text, "pictures": [{"cx": emu, "cy": emu, "sha256": hex,
"content_type": type}], "bidi": bool, "align": jc or null, "runs": [[text, rtl]]}], "page": [width_emu, height_emu],
"zip": [[name, [y, m, d, h, min, s], method]]}.
"""
import hashlib
import json
import sys
import zipfile

import docx
from docx.oxml.ns import qn


def main(path):
    document = docx.Document(path)
    paragraphs = []
    for paragraph in document.paragraphs:
        pictures = []
        for inline in paragraph._p.iter(qn("wp:inline")):
            extent = inline.find(qn("wp:extent"))
            blip = next(inline.iter(qn("a:blip")))
            part = document.part.related_parts[blip.get(qn("r:embed"))]
            pictures.append({
                "cx": int(extent.get("cx")),
                "cy": int(extent.get("cy")),
                "sha256": hashlib.sha256(part.blob).hexdigest(),
                "content_type": part.content_type,
            })
        ppr = paragraph._p.pPr
        runs = []
        for run in paragraph.runs:
            rpr = run._r.rPr
            runs.append([run.text, rpr is not None and rpr.find(qn("w:rtl")) is not None])
        paragraphs.append({
            "style": paragraph.style.name,
            "text": paragraph.text,
            "pictures": pictures,
            "bidi": ppr is not None and ppr.find(qn("w:bidi")) is not None,
            "align": None if paragraph.alignment is None else str(paragraph.alignment),
            "runs": runs,
        })
    section = document.sections[0]
    with zipfile.ZipFile(path) as archive:
        entries = [[info.filename, list(info.date_time), info.compress_type] for info in archive.infolist()]
        bad = archive.testzip()
    result = {
        "paragraphs": paragraphs,
        "page": [section.page_width, section.page_height],
        "zip": entries,
        "zip_ok": bad is None,
    }
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv[1])
