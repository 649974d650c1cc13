// Fuzzes the reading of workbooks (Office Open XML and OpenDocument): libzip's look into the package, the rewriting
// of the parts liborcus misses, liborcus's parse and the arranging of its cells into columns.
//
// Properties: the reader either refuses the bytes with a SpreadsheetError or gives sheets whose every item reads as
// a finite value, whose columns are lettered in order and within Excel's sheet, and whose counts of cells left out
// hold their blank ones; nothing else escapes it.

#include "fuzz_support.h"
#include "import/spreadsheet_import.h"
#include "values/number_forms.h"

#include <cmath>
#include <cstdint>

using namespace da::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto sheets = da::read_workbook(bytes);
        for (const auto& sheet : sheets) {
            FUZZ_CHECK(sheet.columns.size() <= 16'384, std::to_string(sheet.columns.size()));
            for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
                const auto& column = sheet.columns[c];
                FUZZ_CHECK(column.letter == da::column_letter(c), column.letter.toStdString());
                FUZZ_CHECK(column.blank <= column.left_out, std::to_string(column.blank));
                for (const QString& item : column.items) {
                    const auto value = da::parse_value(item);
                    FUZZ_CHECK(value && std::isfinite(*value), item.toStdString());
                }
            }
        }
    } catch (const da::SpreadsheetError&) {
    }
    return 0;
}
