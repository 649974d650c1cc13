#include "reports/reading_order.h"

namespace da {

namespace {

enum class Strength { Left, Right, Neutral };

Strength strength(QChar c, bool right_to_left_paragraph)
{
    switch (c.direction()) {
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        // The ends of an isolate: what lies inside reads on its own, so neither side reaches across them.
        return right_to_left_paragraph ? Strength::Right : Strength::Left;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN: // Arabic-Indic digits belong with the words around them
        return Strength::Right;
    case QChar::DirL:
    case QChar::DirEN:
        return Strength::Left;
    default:
        return Strength::Neutral;
    }
}

bool opens_left_to_right(QChar c)
{
    return c == u'[' || c == u'(' || c == u'-' || c == u'+';
}
bool closes_left_to_right(QChar c)
{
    return c == u']' || c == u')' || c == u'%';
}

} // namespace

bool is_right_to_left_paragraph(const QString& text)
{
    return text.isRightToLeft();
}

std::vector<DirectionRun> direction_runs(const QString& text, bool right_to_left_paragraph)
{
    const qsizetype n = text.size();
    // The direction of each character: strong letters their own, a stretch of neutrals that of its neighbours when
    // both agree, else the paragraph's (which is also what the ends of the text count as).
    std::vector<bool> rtl(std::size_t(n), right_to_left_paragraph);
    bool before = right_to_left_paragraph;
    qsizetype neutral_start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        const Strength s = i < n ? strength(text[i], right_to_left_paragraph) : Strength::Neutral;
        if (i < n && s == Strength::Neutral) continue;
        const bool after = i < n ? s == Strength::Right : right_to_left_paragraph;
        const bool neutrals = before == after ? before : right_to_left_paragraph;
        for (qsizetype k = neutral_start; k < i; ++k)
            rtl[std::size_t(k)] = neutrals;
        if (i < n) rtl[std::size_t(i)] = after;
        before = after;
        neutral_start = i + 1;
    }
    if (right_to_left_paragraph) {
        for (qsizetype i = 0; i < n; ++i) {
            if (rtl[std::size_t(i)]) continue;
            qsizetype end = i;
            while (end < n && !rtl[std::size_t(end)])
                ++end;
            for (qsizetype k = i - 1; k >= 0 && opens_left_to_right(text[k]); --k)
                rtl[std::size_t(k)] = false;
            for (qsizetype k = end; k < n && closes_left_to_right(text[k]); ++k)
                rtl[std::size_t(k)] = false;
            while (end < n && !rtl[std::size_t(end)])
                ++end;
            i = end;
        }
    }
    std::vector<DirectionRun> runs;
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i + 1;
        while (end < n && rtl[std::size_t(end)] == rtl[std::size_t(i)])
            ++end;
        runs.push_back({i, end - i, rtl[std::size_t(i)]});
        i = end;
    }
    return runs;
}

} // namespace da
