#pragma once

// Workbooks read in a child process. liborcus and libzip parse whatever a file holds; a fault of theirs (a crash,
// a loop, memory without end) must not take the window and the user's entries with it. The window's imports
// therefore start this program again with an internal option (sheet_reader_child.h); that child reads the file with
// read_spreadsheet_file, under a memory ceiling, and writes the sheets back on its standard output in frames
// (sheet_frames.h), with its progress on the way. A child that dies, runs past the time bound or runs out of memory
// becomes a load error here (the damaged-file description, or std::bad_alloc for memory), and nothing read is
// kept. Delimited text is read in this process: libcsv is small and bounded row by row.

#include "import/imported_sheet.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace da {

class Progress;

// How the child is started. The defaults run this program; tests put a program of their own in front.
struct SheetReaderChild
{
    QString program;       // empty: this program (QCoreApplication::applicationFilePath())
    QStringList arguments; // before the reader's own option
    // Then the child is taken for hung: five times what the largest workbook the import takes (12,000,000 cells)
    // needs on a small machine.
    std::chrono::milliseconds time_limit{std::chrono::minutes(3)};
};

// The sheets of the file as read_spreadsheet_file gives them, and its failures as the same exceptions with the
// same descriptions; a workbook (a zip archive by its content) is read by the child that `child` says how to start,
// anything else here. Call it on a worker thread: it waits for the child, checking the token, and a cancel kills
// the child at once.
std::vector<ImportedSheet> read_spreadsheet_file_apart(const QString& path, Progress* progress = nullptr,
                                                       ImportedItems form = ImportedItems::Texts,
                                                       const SheetReaderChild& child = {});

} // namespace da
