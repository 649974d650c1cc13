// Fuzzes the parent's reading of the workbook reader child's frames: the greeting, the frames' sizes and tags, the
// sheets' and columns' payloads and the failures they carry, given in pieces as a pipe gives them.
//
// Properties: the reading either gives sheets whose columns are as many as their sheet frames said, and which
// written again read back the same, or throws one of the exceptions a child's failure stands for; nothing else
// escapes it.

#include "import/sheet_frames.h"
#include "fuzz_support.h"
#include "values/atomic_file.h"

#include <cstdint>
#include <new>
#include <stdexcept>

namespace {

std::vector<da::ImportedSheet> read_frames(const QByteArray& bytes, qsizetype piece)
{
    da::FrameReader reader;
    QByteArray buffer;
    for (qsizetype at = 0; at < bytes.size() && !reader.ended(); at += piece) {
        buffer += bytes.mid(at, piece);
        reader.take(buffer, nullptr);
    }
    return reader.result();
}

QByteArray frames_of(const std::vector<da::ImportedSheet>& sheets)
{
    QByteArray bytes(da::sheet_frames_greeting.data(), qsizetype(da::sheet_frames_greeting.size()));
    QByteArray framed;
    for (const da::ImportedSheet& sheet : sheets) {
        bytes += da::sheet_frame(framed, sheet);
        for (const da::ImportedColumn& column : sheet.columns)
            bytes += da::column_frame(framed, column);
    }
    bytes += da::sheets_end_frame(framed, sheets.size());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces; the rest is what the child wrote.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const std::vector<da::ImportedSheet> sheets = read_frames(bytes, piece);
        const QByteArray again = frames_of(sheets);
        const std::vector<da::ImportedSheet> read_again = read_frames(again, 4096);
        FUZZ_CHECK(read_again.size() == sheets.size(), std::to_string(sheets.size()));
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            FUZZ_CHECK(read_again[s].name == sheets[s].name, sheets[s].name.toStdString());
            FUZZ_CHECK(read_again[s].columns.size() == sheets[s].columns.size(), std::to_string(s));
            for (std::size_t c = 0; c < sheets[s].columns.size(); ++c)
                FUZZ_CHECK(read_again[s].columns[c].cells == sheets[s].columns[c].cells &&
                               read_again[s].columns[c].items == sheets[s].columns[c].items &&
                               read_again[s].columns[c].left_out == sheets[s].columns[c].left_out,
                           std::to_string(c));
        }
    } catch (const da::SpreadsheetError&) {
    } catch (const da::FileError&) {
    } catch (const std::bad_alloc&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
