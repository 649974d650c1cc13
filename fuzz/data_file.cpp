// Fuzzes the data-file reader with the input bytes as a file, and the writer with the input taken as doubles.
//
// Properties: reading either fails with a DataFileError or gives items that are valid UTF-16 and survive the trip
// through UTF-8; reading only the first few items fails in the same way or gives the first items of the full read;
// an accepted file is non-empty UTF-8 without a byte-order mark; plain JSON that Qt's parser accepts (an array or
// object) is accepted too, with the same strings and member names; a written file reads back item by item as texts
// of the same doubles.

#include "reports/data_file.h"
#include "fuzz_support.h"
#include "import/data_file_read.h"
#include "values/number_forms.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringList>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace da::fuzz;

namespace {

struct Outcome
{
    std::vector<QString> items;
    const std::type_info* error = nullptr; // the dynamic type of the DataFileError thrown, if any
    std::string message;
};

Outcome read(const QByteArray& bytes, std::size_t max_items)
{
    Outcome outcome;
    try {
        outcome.items = da::read_data_file_items(bytes, max_items);
    } catch (const da::DataFileError& e) {
        outcome.error = &typeid(e);
        outcome.message = e.what();
    }
    return outcome;
}

std::string describe(const Outcome& outcome)
{
    if (outcome.error) return std::string("error ") + outcome.error->name() + ": " + outcome.message;
    return std::to_string(outcome.items.size()) + " items";
}

bool strings_are_valid(const QJsonValue& value)
{
    if (value.isString()) return is_valid_utf16(value.toString());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!strings_are_valid(element)) return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!is_valid_utf16(it.key()) || !strings_are_valid(it.value())) return false;
    }
    return true;
}

// Whether a number token is written as RFC 8259 has it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_plain_number(const QByteArray& t)
{
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (i >= t.size() || t[i] < '1' || t[i] > '9' || !digits()) {
        return false;
    }
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// Whether the strings and numbers in the bytes are written as plain JSON has them. Qt's parser also takes unknown
// escapes ("\q" as "q"), raw control characters in strings and numbers such as ".5", which the reader rightly
// refuses.
bool is_plain_json_text(const QByteArray& bytes)
{
    bool in_string = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (!in_string) {
            in_string = c == '"';
            if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
                const qsizetype start = i;
                while (i + 1 < bytes.size() && std::strchr("+-.0123456789eE", bytes[i + 1]) && bytes[i + 1] != '\0')
                    ++i;
                if (!is_plain_number(bytes.mid(start, i - start + 1))) return false;
            }
        } else if (c == '"') {
            in_string = false;
        } else if (c < 0x20) {
            return false;
        } else if (c == '\\') {
            const char escaped = ++i < bytes.size() ? bytes[i] : '\0';
            if (escaped == 'u') {
                for (int k = 0; k < 4; ++k)
                    if (++i >= bytes.size() || !std::isxdigit(static_cast<unsigned char>(bytes[i]))) return false;
            } else if (escaped == '\0' || !std::strchr("\"\\/bfnrt", escaped)) {
                return false;
            }
        }
    }
    return true;
}

// Qt's JSON parser drops a U+FEFF written raw at the start of a string, as if it were a byte-order mark; the reader
// rightly keeps it, so comparisons with Qt leave it out on both sides.
QString without_leading_feff(const QString& text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

void check_file(const QByteArray& bytes)
{
    const Outcome full = read(bytes, std::numeric_limits<std::size_t>::max());
    for (const std::size_t max_items : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(7)}) {
        const Outcome part = read(bytes, max_items);
        FUZZ_CHECK(part.error == full.error || (part.error && full.error && *part.error == *full.error),
                   "max_items " + std::to_string(max_items) + ": " + describe(part) + " against " + describe(full));
        if (full.error) continue;
        const std::size_t expected = std::min(max_items, full.items.size());
        FUZZ_CHECK(part.items.size() == expected,
                   "max_items " + std::to_string(max_items) + ": " + describe(part) + " against " + describe(full));
        for (std::size_t i = 0; i < expected; ++i)
            FUZZ_CHECK(part.items[i] == full.items[i], "item " + std::to_string(i) + ": " +
                                                           ::da::fuzz::describe(part.items[i]) + " against " +
                                                           ::da::fuzz::describe(full.items[i]));
    }

    if (!full.error) {
        FUZZ_CHECK(!bytes.isEmpty() && !bytes.startsWith("\xEF\xBB\xBF"), std::string("accepted with a BOM or empty"));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        FUZZ_CHECK(!decoder.hasError(), std::string("accepted bytes that are not UTF-8"));
        for (const QString& item : full.items) {
            FUZZ_CHECK(is_valid_utf16(item), ::da::fuzz::describe(item));
            // A decoder that keeps U+FEFF at the start, which is an ordinary character in an item.
            QStringDecoder item_decoder(QStringDecoder::Utf8,
                                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString back = item_decoder(item.toUtf8());
            FUZZ_CHECK(!item_decoder.hasError() && back == item, ::da::fuzz::describe(item));
        }
    }

    // Qt's parser knows no NaN or Infinity, so whatever it accepts is JSON that the reader must take too, leaving out
    // where Qt is lenient: odd strings and numbers, unpaired surrogate escapes (which the reader rightly refuses) and
    // a skipped byte-order mark.
    QJsonParseError qt_error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &qt_error);
    if (qt_error.error == QJsonParseError::NoError && !bytes.startsWith("\xEF\xBB\xBF") && is_plain_json_text(bytes) &&
        (document.isArray() || document.isObject())) {
        const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        if (strings_are_valid(root)) {
            FUZZ_CHECK(!full.error, "Qt's JSON parser accepts what the reader refused: " + describe(full));
            if (document.isArray()) {
                const QJsonArray array = document.array();
                FUZZ_CHECK(full.items.size() == std::size_t(array.size()), describe(full));
                for (qsizetype i = 0; i < array.size(); ++i)
                    if (array[i].isString())
                        FUZZ_CHECK(without_leading_feff(full.items[std::size_t(i)]) ==
                                       without_leading_feff(array[i].toString()),
                                   ::da::fuzz::describe(full.items[std::size_t(i)]) + " against Qt's " +
                                       ::da::fuzz::describe(array[i].toString()));
            } else {
                // Member names, each once; Qt keeps them in an order of its own rather than in file order.
                QStringList names, qt_names;
                for (const QString& name : full.items)
                    names << without_leading_feff(name);
                for (const QString& name : document.object().keys())
                    qt_names << without_leading_feff(name);
                names.sort();
                qt_names.sort();
                FUZZ_CHECK(names == qt_names, describe(full));
            }
        }
    }
}

void check_written(const std::uint8_t* data, std::size_t size)
{
    std::vector<double> values(std::min<std::size_t>(size / 8, 64));
    if (!values.empty()) std::memcpy(values.data(), data, values.size() * 8);
    const QByteArray bytes = da::format_data_file(values);
    const Outcome outcome = read(bytes, std::numeric_limits<std::size_t>::max());
    FUZZ_CHECK(!outcome.error && outcome.items.size() == values.size(), describe(outcome) + "\n" + bytes.toStdString());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<double> v = da::parse_value(outcome.items[i]);
        FUZZ_CHECK(v && same_double(*v, values[i]),
                   ::da::fuzz::describe(values[i]) + " came back as " + ::da::fuzz::describe(outcome.items[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_file(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    check_written(data, size);
    return 0;
}
