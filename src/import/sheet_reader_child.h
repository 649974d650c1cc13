#pragma once

// The workbook reader child's side: this program started again with an internal option reads the file it is given
// under a memory ceiling and writes the sheets on its standard output in frames, with its progress on the way.
//
// Every program that imports through the child answers the option first thing in its main():
//     if (const auto status = da::answer_sheet_reader_option(argc, argv)) return *status;

#include "import/imported_sheet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace da {

class Progress;

// The memory the child may take: its address space on POSIX systems, its committed memory on Windows (not under
// AddressSanitizer, which reserves terabytes for itself). A workbook of the largest number of cells the import
// takes (12,000,000 numbers, 88 MB) peaks at 1.34 GB of address space in the child, the program's own included.
inline constexpr std::int64_t sheet_reader_memory_limit = 1536LL * 1024 * 1024;

// The reading a child does; read_spreadsheet_file unless the caller gives another (tests give children that crash,
// hang or run out of memory).
using SheetReader = std::function<std::vector<ImportedSheet>(const QString&, Progress*, ImportedItems)>;

// When argv[1] is the child's internal option: reads the file it names and writes the outcome on the standard
// output, and returns the exit status. Otherwise nothing.
std::optional<int> answer_sheet_reader_option(int argc, char** argv, const SheetReader& reader = {});

} // namespace da
