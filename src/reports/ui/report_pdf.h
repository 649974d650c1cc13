#pragma once

// A report as PDF: the same blocks as its Word document, in the same order, drawn by Qt's own PDF writer on A4
// pages with 1-inch margins. Persian paragraphs are right to left and right-aligned, pictures 6 inches wide at
// 300 dpi, and the document title is the report's first heading.

#include <QByteArray>
#include <QString>

namespace da {

class DocxDocument;

// The PDF file's bytes.
QByteArray report_pdf_bytes(const DocxDocument& document);

// Writes the PDF, replacing `path` only once everything is written (FileError on failure).
void save_report_pdf(const DocxDocument& document, const QString& path);

} // namespace da
