#include "analysis/results_table.h"

#include <cmath>

namespace da {

namespace {

// Whether a spreadsheet shows `text` when it shows the number with the text's decimals.
bool shown_alike(const QString& text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    int significant = 0;
    bool leading = true;
    bool any_digit = false;
    bool point = false;
    bool nonzero = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point && any_digit) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') return false;
        any_digit = true;
        if (c != u'0') nonzero = true;
        if (leading && c == u'0') continue;
        leading = false;
        ++significant;
    }
    // A double keeps 15 significant decimal digits exactly; a longer text would come back different.
    if (!any_digit || text.endsWith(u'.') || significant > 15) return false;
    return nonzero || !text.startsWith(u'-');
}

} // namespace

TableCell text_cell(QString text)
{
    return {std::move(text), std::nullopt, 0};
}

TableCell number_cell(double value, int decimals, QString text)
{
    if (!std::isfinite(value) || !shown_alike(text)) return text_cell(std::move(text));
    return {std::move(text), value, decimals};
}

} // namespace da
