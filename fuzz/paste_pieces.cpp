// Fuzzes the splitting of pasted text. The input bytes are read as a UTF-8 text.
//
// Properties: no piece is empty; no piece holds a separator (tab, line break, semicolon, white space of the number
// forms); a piece without Arabic separators is a piece of the text unchanged; a converted piece reads as a value.

#include "values/paste_pieces.h"
#include "fuzz_support.h"
#include "values/number_forms.h"

#include <QList>
#include <QString>

#include <cstdint>

using namespace da::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& piece : da::split_pasted_text(text)) {
        FUZZ_CHECK(!piece.isEmpty(), std::string("an empty piece"));
        for (const char32_t c : piece.toUcs4())
            FUZZ_CHECK(c != U'\t' && c != U'\n' && c != U'\r' && c != U';' && !da::is_white_space(c),
                       piece.toStdString());
        if (!text.contains(piece)) FUZZ_CHECK(da::parse_value(piece).has_value(), piece.toStdString());
    }
    return 0;
}
