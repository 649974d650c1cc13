/*
 * Turns typed missing-value codes into MissingCodes and tests values against them.
 * parse_missing_codes splits on commas and reads each item as a number through code_number, or
 * else as a range by trying each dash in turn, with range_end reading both sides.
 * parse_missing_codes_option splits a semicolon list into name and codes pairs and passes each
 * codes text to parse_missing_codes. Every refusal goes through refuse, which throws InvalidInput
 * carrying one of the three error texts defined here.
 */
#include "analysis/variable_codes.h"

#include "analysis/results.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace da {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A finite number as a typed value reads, the Arabic separators converted.
std::optional<double> code_number(const QString& text)
{
    // The text is read as typed first and only on failure with Arabic separators converted;
    // infinities and NaN are refused, so LO and HI are the only way to get an unbounded end.
    std::optional<double> value = parse_value(text);
    if (!value) value = parse_value(convert_arabic_separators(text));
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// One end of a range: a number, or LO / HI (with their long forms) where `low` says which one may stand there.
std::optional<double> range_end(const QString& text, bool low)
{
    // The words match in any case, but a number is still read from the original text.
    const QString word = text.toUpper();
    // LO is recognised only as a low end and HI only as a high end; either one on the wrong side
    // falls through to code_number.
    if (low && (word == u"LO"_s || word == u"LOWEST"_s)) return -infinity;
    if (!low && (word == u"HI"_s || word == u"HIGHEST"_s)) return infinity;
    return code_number(text);
}

[[noreturn]] void refuse(const QString& text)
{
    throw InvalidInput(text.toStdString());
}

} // namespace

bool MissingCodes::contains(double value) const
{
    // Exact equality against the discrete codes first, then inclusive comparison with each range;
    // NaN fails both tests.
    if (std::find(values.begin(), values.end(), value) != values.end()) return true;
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const auto& range) { return value >= range.first && value <= range.second; });
}

QString missing_code_unreadable_text(const QString& item)
{
    return QStringLiteral("«{item}» عدد یا بازه نیست.").replace(u"{item}"_s, item);
}

QString missing_range_reversed_text(const QString& item)
{
    return QStringLiteral("در بازه «{item}» ابتدا از انتها بیشتر است.").replace(u"{item}"_s, item);
}

QString missing_option_unreadable_text(const QString& item)
{
    return QStringLiteral("«{item}» به شکل NAME=99,999 نیست.").replace(u"{item}"_s, item);
}

MissingCodes parse_missing_codes(const QString& text)
{
    MissingCodes codes;
    QString separated = text;
    // Arabic commas become ASCII commas, so one split handles both.
    separated.replace(QChar(0x060C), u','); // the Arabic comma
    for (const QString& piece : separated.split(u',')) {
        const QString item = trim_white_space(piece);
        // Pieces left empty by doubled or trailing commas are skipped, so a blank text gives empty
        // codes.
        if (item.isEmpty()) continue;
        // A lone number such as -9 reads here, so the dash search below only runs for items that
        // are not a single number.
        if (const auto value = code_number(item)) {
            codes.values.push_back(*value);
            continue;
        }
        // A range: the first "-" after the first character whose two sides both read ("-5--1" splits at its second).
        bool found = false;
        // Starting at index 1 keeps a leading minus from splitting. For "-5--1" the dash at 2
        // gives "-5" and "-1", both of which read, so the range is [-5, -1]; for "90-" the only
        // dash leaves an empty high side, the loop ends and `found` stays false.
        for (qsizetype dash = item.indexOf(u'-', 1); dash > 0; dash = item.indexOf(u'-', dash + 1)) {
            const auto low = range_end(trim_white_space(item.left(dash)), true);
            const auto high = range_end(trim_white_space(item.mid(dash + 1)), false);
            if (!low || !high) continue;
            // Once both sides read, a reversed range refuses the whole item instead of trying a
            // later dash.
            if (*low > *high) refuse(missing_range_reversed_text(item));
            codes.ranges.emplace_back(*low, *high);
            found = true;
            break;
        }
        if (!found) refuse(missing_code_unreadable_text(item));
    }
    return codes;
}

std::vector<std::pair<QString, MissingCodes>> parse_missing_codes_option(const QString& text)
{
    std::vector<std::pair<QString, MissingCodes>> variables;
    for (const QString& piece : text.split(u';')) {
        const QString item = trim_white_space(piece);
        if (item.isEmpty()) continue;
        const qsizetype equals = item.indexOf(u'=');
        const QString name = equals < 0 ? QString() : trim_white_space(item.left(equals));
        // An item with no "=" or only white space before it is refused; "A=" passes and gives A
        // empty codes, because parse_missing_codes skips the empty text.
        if (name.isEmpty()) refuse(missing_option_unreadable_text(item));
        variables.emplace_back(name, parse_missing_codes(item.mid(equals + 1)));
    }
    return variables;
}

} // namespace da
