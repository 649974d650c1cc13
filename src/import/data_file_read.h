#pragma once

// Reading a data file: a JSON document whose items become the texts that loading puts into the value entries.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace da {

class Progress;

// Loading failed. description() says why in the interface's language, for the user; what() gives the technical
// detail (UTF-8), for the console.
class DataFileError : public std::runtime_error
{
public:
    DataFileError(const QString& description, const QString& detail)
        : std::runtime_error(detail.toStdString()), description_(description)
    {
    }
    const QString& description() const { return description_; }

private:
    QString description_;
};

// The bytes are not one JSON document of the accepted kind (empty, byte-order mark, not UTF-8, syntax, content
// after the document, an unpaired surrogate escape). Nothing was taken from the file.
class DataFileParseError : public DataFileError
{
public:
    using DataFileError::DataFileError;
};

// The document parsed, but is a number, true, false or null, which gives no items.
class DataFileNotAContainer : public DataFileError
{
public:
    using DataFileError::DataFileError;
};

// The deepest nesting of lists and objects a data file may have (the values themselves are one level); deeper
// documents are refused with a DataFileParseError rather than held level by level in memory.
inline constexpr std::size_t max_data_file_nesting = 1024; // as deep as Qt's own JSON parser goes

// The items of a data file as entry texts, in order: an array gives its elements, an object its member names (each
// name once, at its first place), a string its code points one by one. Element texts: an integer keeps its digits
// as written ("-0" gives "0"); another number gives the round-trip text of its double (beyond the double range
// "inf" or "-inf"); NaN, Infinity, -Infinity give "nan", "inf", "-inf"; a string is itself; true, false, null give
// "True", "False", "None"; an array or object gives a bracketed text of its contents, strings and member names in
// single quotes (a repeated member name keeps its first place and its last value).
//
// The whole file must be UTF-8 without a byte-order mark and hold one JSON document, with NaN, Infinity and
// -Infinity accepted as numbers, and nothing but white space after it. Only the first `max_items` items are made;
// the rest of the file is still checked. Throws DataFileParseError or DataFileNotAContainer. With a token, it is
// checked every few thousand items, the fraction reported between `from` and 1 by the place in the bytes.
std::vector<QString> read_data_file_items(const QByteArray& bytes,
                                          std::size_t max_items = std::numeric_limits<std::size_t>::max(),
                                          Progress* progress = nullptr, double from = 0.0);

// Reads the file at `path` and its items as above; FileError when the file cannot be read. With a token, the
// reading takes the first fifth of the fraction and the items the rest.
std::vector<QString> load_data_file_items(const QString& path,
                                          std::size_t max_items = std::numeric_limits<std::size_t>::max(),
                                          Progress* progress = nullptr);

} // namespace da
