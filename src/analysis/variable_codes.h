#pragma once

// What a variable's numeric codes mean beyond their number: labels of values (1 = "مرد", 2 = "زن") and codes that
// stand for a missing value (99, or every value from 90 to 99). A file brings them (SPSS, Stata), or the user types
// missing codes: "99, 999", "90-99", "LO-0", "90-HI", on the command line "NAME=99,999;NAME2=90-99".
//
//     MissingCodes codes = parse_missing_codes(u"99, 90-95"_s); // throws InvalidInput with a Persian text
//     codes.contains(93.0) -> true

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace da {

// The label of each labelled code, in code order.
using ValueLabels = std::map<double, QString>;

struct MissingCodes
{
    std::vector<double> values;                    // discrete codes
    std::vector<std::pair<double, double>> ranges; // [low, high], -inf for LO and +inf for HI

    bool empty() const { return values.empty() && ranges.empty(); }
    // Whether the value is a missing code: equal to one of the values or within a range, its ends included. NaN is
    // never one.
    bool contains(double value) const;

    friend bool operator==(const MissingCodes&, const MissingCodes&) = default;
};

// Reads the user's missing codes: items separated by commas ("," or "،"), each a number or a range "low-high" whose
// ends are numbers (negative ones too: "-9--1"), or LO / LOWEST for the lowest and HI / HIGHEST for the highest, in
// any case. Numbers read as typed values do (any digits, the Arabic decimal separator). Empty items are skipped: a
// blank text has no codes. Throws InvalidInput naming the item that does not read, or a range whose low end is above
// its high end.
MissingCodes parse_missing_codes(const QString& text);

// Reads the command line's form "NAME=CODES;NAME2=CODES": the names trimmed, in the order given, each with its codes
// read by parse_missing_codes. Empty items between semicolons are skipped. Throws InvalidInput for an item without
// "=" or without a name, and for codes that do not read.
std::vector<std::pair<QString, MissingCodes>> parse_missing_codes_option(const QString& text);

// The error texts, for an item of the text (also used by the tests).
QString missing_code_unreadable_text(const QString& item);
QString missing_range_reversed_text(const QString& item);
QString missing_option_unreadable_text(const QString& item);

} // namespace da
