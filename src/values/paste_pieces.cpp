/*
 * Splits pasted clipboard text into entry pieces and runs each piece through
 * convert_arabic_separators, which keeps a converted piece only when parse_value accepts it.
 */
#include "values/paste_pieces.h"

#include "values/number_forms.h"

namespace da {

namespace {

constexpr char16_t arabic_decimal_separator = u'\u066B';
constexpr char16_t arabic_thousands_separator = u'\u066C';

bool is_piece_separator(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U';' || is_white_space(c);
}

} // namespace

QString convert_arabic_separators(const QString& piece)
{
    if (!piece.contains(arabic_decimal_separator) && !piece.contains(arabic_thousands_separator)) return piece;
    QString converted = piece;
    converted.replace(arabic_decimal_separator, u'.');
    converted.remove(arabic_thousands_separator);
    // Falls back to the piece as typed when the conversion does not give a number, for example a
    // word that contains U+066C.
    return parse_value(converted) ? converted : piece;
}

std::vector<QString> split_pasted_text(QStringView text)
{
    std::vector<QString> pieces;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // A surrogate pair is read as one code point so that the separator test sees the whole
        // character; a lone surrogate is tested as its own unit.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (is_piece_separator(c)) {
            if (i > start) pieces.push_back(convert_arabic_separators(text.sliced(start, i - start).toString()));
            start = i + width;
        }
        i += width;
    }
    if (size > start) pieces.push_back(convert_arabic_separators(text.sliced(start).toString()));
    return pieces;
}

} // namespace da
