#pragma once

// Workbooks read in a child process. liborcus and libzip parse whatever a file holds; a fault of theirs (a crash,
// a loop, memory without end) must not take the window and the user's entries with it. The window's imports
// therefore start this program again with an internal option; that child reads the file with
// read_spreadsheet_file, under a memory ceiling, and writes the sheets back on its standard output in a compact
// binary form, with its progress on the way. A child that dies, runs past the time bound or runs out of memory
// becomes a load error here (the damaged-file description, or std::bad_alloc for memory), and nothing read is
// kept. Delimited text is read in this process: libcsv is small and bounded row by row.
//
// Every program that imports through the child answers the option first thing in its main():
//     if (const auto status = da::answer_sheet_reader_option(argc, argv)) return *status;

#include "reports/spreadsheet_import.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace da {

class Progress;

// The sheets of the file as read_spreadsheet_file gives them, and its failures as the same exceptions with the
// same descriptions; a workbook (a zip archive by its content) is read by the child, anything else here. Call it
// on a worker thread: it waits for the child, checking the token, and a cancel kills the child at once.
std::vector<ImportedSheet> read_spreadsheet_file_apart(const QString& path, Progress* progress = nullptr,
                                                       ImportedItems form = ImportedItems::Texts);

// How the child is started. The defaults run this program; tests put a program of their own in front.
struct SheetReaderChild
{
    QString program;       // empty: this program (QCoreApplication::applicationFilePath())
    QStringList arguments; // before the reader's own option
    // Then the child is taken for hung: five times what the largest workbook the import takes (12,000,000 cells)
    // needs on a small machine.
    std::chrono::milliseconds time_limit{std::chrono::minutes(3)};
};
// The settings every start uses; change them only while no import is under way.
SheetReaderChild& sheet_reader_child();

// The memory the child may take: its address space on POSIX systems, its committed memory on Windows (not under
// AddressSanitizer, which reserves terabytes for itself). A workbook of the largest number of cells the import
// takes (12,000,000 numbers, 88 MB) peaks at 1.34 GB of address space in the child, the program's own included.
inline constexpr std::int64_t sheet_reader_memory_limit = 1536LL * 1024 * 1024;

// The reading a child does; read_spreadsheet_file unless a test gives another.
using SheetReader = std::function<std::vector<ImportedSheet>(const QString&, Progress*, ImportedItems)>;

// When argv[1] is the child's internal option: reads the file it names and writes the outcome on the standard
// output, and returns the exit status. Otherwise nothing.
std::optional<int> answer_sheet_reader_option(int argc, char** argv, const SheetReader& reader = {});

} // namespace da
