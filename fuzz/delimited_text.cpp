// Fuzzes the reading of delimited text files (CSV, TSV, text): the choice of encoding (UTF-8, UTF-16 of either byte
// order, code page 1256), of the delimiter, and libcsv's parse of every kind of line end and quoting.
//
// Properties: the reader either refuses the bytes with a SpreadsheetError or gives one sheet whose every item reads
// as a value and whose columns are lettered in order, with no notice or the code page's; nothing else escapes it.

#include "fuzz_support.h"
#include "import/spreadsheet_import.h"
#include "values/number_forms.h"

#include <cstdint>

using namespace da::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto sheets = da::read_delimited_text(bytes, QStringLiteral("fuzz"));
        FUZZ_CHECK(sheets.size() == 1, std::to_string(sheets.size()));
        FUZZ_CHECK(sheets[0].notice.isEmpty() || sheets[0].notice.contains(QStringLiteral("Windows-1256")),
                   sheets[0].notice.toStdString());
        for (std::size_t c = 0; c < sheets[0].columns.size(); ++c) {
            const auto& column = sheets[0].columns[c];
            FUZZ_CHECK(column.letter == da::column_letter(c), column.letter.toStdString());
            for (const QString& item : column.items)
                FUZZ_CHECK(da::parse_value(item).has_value(), item.toStdString());
        }
    } catch (const da::SpreadsheetError&) {
    }
    return 0;
}
