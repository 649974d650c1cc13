#pragma once

// Reads a DOCX file back with a real client (Debian's python-docx) and gives its paragraphs in order.

#include <QString>

#include <vector>

namespace da::testing {

struct DocxBlock
{
    QString style; // "Heading 1", "Heading 2", "Normal"
    QString text;
    int pictures = 0;
    double picture_width_inches = 0;
    double picture_height_inches = 0;
};

// Fails the test (and returns nothing) when python-docx cannot read the file.
std::vector<DocxBlock> read_docx_blocks(const QString& path);

} // namespace da::testing
