#pragma once

// A report as PDF: the same blocks as its Word document, in the same order, laid out by pango and drawn on cairo's
// PDF surface on A4 pages with 1-inch margins, in the Noto fonts of the interface. Paragraphs read in the direction
// of their first letter (`direction_runs`), Persian ones right-aligned, headings at the right edge, tables with
// their first column on the right and their header repeated on each page, pictures at their width (6 inches) and
// at most 300 dpi; the document title is the report's first heading. The text layer holds each shaped cluster's
// letters, not presentation forms, so that a viewer finds and copies the Persian words.

#include <QByteArray>
#include <QString>

namespace da {

class DocxDocument;

// The PDF file's bytes.
QByteArray report_pdf_bytes(const DocxDocument& document);

// Writes the PDF, replacing `path` only once everything is written (FileError on failure).
void save_report_pdf(const DocxDocument& document, const QString& path);

} // namespace da
