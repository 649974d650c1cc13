// Reading the data file: its items as the texts that loading puts into the value entries.

#include "import/data_file_read.h"

#include "values/atomic_file.h"
#include "values/number_forms.h"
#include "values/progress.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace da {

namespace {

// The text of a JSON string. QString::fromUtf8 would drop a leading U+FEFF as if it were a byte-order mark; in a
// string it is a character like any other.
QString text_of(const char* utf8, rapidjson::SizeType length)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, qsizetype(length)));
}

} // namespace

namespace {

constexpr unsigned parse_flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseNanAndInfFlag;

// The reader's stack (a whole string's text at a time) through operator new: running out of memory throws
// std::bad_alloc, where RapidJSON's own allocator would hand back null for the reader to write through.
class ReaderStackAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) { return size > 0 ? ::operator new(size) : nullptr; }
    void* Realloc(void* original, std::size_t original_size, std::size_t new_size)
    {
        void* moved = Malloc(new_size);
        if (original && moved) std::memcpy(moved, original, std::min(original_size, new_size));
        Free(original);
        return moved;
    }
    static void Free(void* block) { ::operator delete(block); }
};

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ReaderStackAllocator>;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a number that overflowed or underflowed the double range was large (true) or tiny: the sign of the
// decimal exponent of its first significant digit.
bool magnitude_is_large(std::string_view text)
{
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::int64_t leading = 0;
    bool found = false;
    std::size_t integer_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (!found && text[i] != '0') {
            found = true;
            leading = -std::int64_t(integer_digits); // fixed up below once the integer length is known
        }
        ++integer_digits;
        ++i;
    }
    if (found) leading += std::int64_t(integer_digits) - 1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (std::int64_t position = 1; i < text.size() && is_digit(text[i]); ++i, ++position) {
            if (!found && text[i] != '0') {
                found = true;
                leading = -position;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && is_digit(text[i]); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000);
        if (negative) exponent = -exponent;
    }
    return leading + exponent >= 0;
}

// The entry text of a number as the reader hands it over (its text in the file), or nothing for the spellings of
// the non-finite values that the reader lets through but the file format does not have (Inf, -NaN, NaN.5, ...).
std::optional<QString> number_entry_text(std::string_view text)
{
    bool letters = false, fraction_or_exponent = false;
    for (const char c : text) {
        letters |= c == 'N' || c == 'I';
        fraction_or_exponent |= c == '.' || c == 'e' || c == 'E';
    }
    if (letters) {
        if (text == "NaN") return QStringLiteral("nan");
        if (text == "Infinity") return QStringLiteral("inf");
        if (text == "-Infinity") return QStringLiteral("-inf");
        return std::nullopt;
    }
    if (!fraction_or_exponent) {
        // Integers keep every digit; only the sign of zero goes.
        if (text == "-0") return QStringLiteral("0");
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        const bool negative = text.starts_with('-');
        if (magnitude_is_large(text))
            value = negative ? -HUGE_VAL : HUGE_VAL;
        else
            value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return format_round_trip(value);
}

// A string inside a nested array or object: single quotes, with backslash escapes for the quote, the backslash and
// the control characters.
QString quoted(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\'':
            out += u"\\'";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'\'';
    return out;
}

// The reader checks the UTF-8 of strings, but an escaped low surrogate (\uDC00) without its high half still
// reaches the handler, as the three bytes ED B0 80 that encode no character.
bool holds_surrogate(const char* text, std::size_t length)
{
    const char* p = text;
    const char* const end = text + length;
    while ((p = static_cast<const char*>(std::memchr(p, '\xED', std::size_t(end - p)))) != nullptr) {
        if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) return true;
        ++p;
    }
    return false;
}

// Text of one nested array or object under construction. An array's text is complete apart from its nested
// containers, which are recorded by position; an object keeps its members apart so that a repeated name can
// keep its first place and take its last value, as a dictionary does.
struct Member
{
    qsizetype key_begin = 0;   // the quoted name and ": "
    qsizetype value_begin = 0; // a scalar value's text, or empty for a nested container
    qsizetype value_end = 0;
    int child = -1;      // nested container holding the value
    int value_from = 0;  // the member whose value is shown here (the last one of the same name)
    bool repeat = false; // a later occurrence of a name; shown at the first one's place
};

struct Node
{
    bool object = false;
    QString text;
    int count = 0;                                   // elements so far (arrays)
    std::vector<std::pair<qsizetype, int>> children; // (position in text, node) of nested containers (arrays)
    std::vector<Member> members;                     // objects
    QHash<QString, int> first_member;                // quoted name -> first member with it (large objects)
};

class ItemCollector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ItemCollector>
{
public:
    enum class Root { None, Array, Object, String, Number, Boolean, Null };

    ItemCollector(const char* original, const rapidjson::MemoryStream& stream, std::size_t max_items,
                  Progress* progress, double from)
        : original_(original), stream_(stream), max_items_(max_items), progress_(progress), from_(from)
    {
    }

    // Room for the items up front spares the copies of a growing list; the data file's own lines are at least
    // eight bytes long.
    void expect_bytes(std::size_t size)
    {
        constexpr std::size_t reservation_limit = 16 << 20; // above the largest grid
        items_.reserve(std::min({max_items_, size / 8 + 1, reservation_limit}));
    }

    Root root() const { return root_; }
    std::vector<QString>& items() { return items_; }
    const QString& error() const { return error_; }

    bool Null() { return scalar(QStringLiteral("None"), Root::Null); }
    bool Bool(bool value) { return scalar(value ? QStringLiteral("True") : QStringLiteral("False"), Root::Boolean); }

    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        // The number ends where the stream stands. Its text is taken from the file itself because the reader
        // may have been given a same-length stand-in for a number beyond its range (see read_data_file_items).
        const std::size_t end = stream_.Tell();
        const std::string_view text(original_ + end - length, length);
        std::optional<QString> entry = number_entry_text(text);
        if (!entry) {
            error_ = QStringLiteral("invalid number \"%1\" at offset %2")
                         .arg(QString::fromUtf8(text.data(), qsizetype(text.size())))
                         .arg(end - length);
            return false;
        }
        return scalar(*entry, Root::Number);
    }

    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        step();
        if (!check_unicode(str, length)) return false;
        if (depth_ == 0) {
            root_ = Root::String;
            const QString text = text_of(str, length);
            for (qsizetype i = 0; i < text.size() && items_.size() < max_items_; ++i) {
                const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                items_.push_back(text.mid(i, width));
                i += width - 1;
            }
            return true;
        }
        if (depth_ == 1) {
            if (root_ == Root::Array && items_.size() < max_items_) items_.push_back(text_of(str, length));
            return true;
        }
        if (building_) append_scalar(quoted(text_of(str, length)));
        return true;
    }

    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        step();
        if (!check_unicode(str, length)) return false;
        if (depth_ == 1) {
            if (items_.size() < max_items_) {
                QString name = text_of(str, length);
                if (!seen_names_.contains(name)) {
                    seen_names_.insert(name);
                    items_.push_back(std::move(name));
                }
            }
            return true;
        }
        if (building_) begin_member(quoted(text_of(str, length)));
        return true;
    }

    bool StartArray() { return start_container(false); }
    bool StartObject() { return start_container(true); }
    bool EndArray(rapidjson::SizeType) { return end_container(); }
    bool EndObject(rapidjson::SizeType) { return end_container(); }

private:
    // Every few thousand values the token learns how far into the bytes the reader has come.
    void step()
    {
        if (!progress_ || (++steps_ & 0x3FFF) != 0) return;
        const double size = static_cast<double>(stream_.size_);
        progress_->check(from_ + (1.0 - from_) * static_cast<double>(stream_.Tell()) / size);
    }

    bool check_unicode(const char* str, std::size_t length)
    {
        if (!holds_surrogate(str, length)) return true;
        error_ = QStringLiteral("a string before offset %1 holds an unpaired surrogate escape").arg(stream_.Tell());
        return false;
    }

    bool scalar(const QString& text, Root kind)
    {
        step();
        if (depth_ == 0)
            root_ = kind;
        else if (depth_ == 1 && root_ == Root::Array && items_.size() < max_items_)
            items_.push_back(text);
        else if (building_)
            append_scalar(text);
        return true;
    }

    bool start_container(bool object)
    {
        step();
        // The values are one flat list; deeper lists only become an entry's text. Without a bound, every level of a
        // hostile [[[...]]] would cost a node of its own.
        if (depth_ >= max_data_file_nesting) {
            error_ = QStringLiteral("lists nested deeper than %1 levels at offset %2")
                         .arg(max_data_file_nesting)
                         .arg(stream_.Tell());
            return false;
        }
        if (depth_ == 0) {
            root_ = object ? Root::Object : Root::Array;
        } else if (depth_ == 1) {
            if (root_ == Root::Array && items_.size() < max_items_) {
                building_ = true;
                nodes_.clear();
                open_node(object);
            }
        } else if (building_) {
            const int index = int(nodes_.size());
            Node& parent = nodes_[open_.back()];
            if (parent.object) {
                parent.members.back().child = index;
            } else {
                if (parent.count++ > 0) parent.text += u", ";
                parent.children.emplace_back(parent.text.size(), index);
            }
            open_node(object);
        }
        ++depth_;
        return true;
    }

    bool end_container()
    {
        --depth_;
        if (!building_) return true;
        Node& node = nodes_[open_.back()];
        if (!node.object) node.text += u']';
        open_.pop_back();
        if (open_.empty()) {
            items_.push_back(render());
            building_ = false;
            nodes_.clear();
        }
        return true;
    }

    void open_node(bool object)
    {
        Node node;
        node.object = object;
        if (!object) node.text = QStringLiteral("[");
        open_.push_back(int(nodes_.size()));
        nodes_.push_back(std::move(node));
    }

    void append_scalar(const QString& text)
    {
        Node& node = nodes_[open_.back()];
        if (node.object) {
            node.text += text;
            node.members.back().value_end = node.text.size();
        } else {
            if (node.count++ > 0) node.text += u", ";
            node.text += text;
        }
    }

    void begin_member(const QString& quoted_name)
    {
        Node& node = nodes_[open_.back()];
        const int index = int(node.members.size());
        const int first = find_first_member(node, quoted_name);
        Member member;
        member.key_begin = node.text.size();
        node.text += quoted_name;
        node.text += u": ";
        member.value_begin = member.value_end = node.text.size();
        member.value_from = index;
        if (first >= 0) {
            member.repeat = true;
            node.members[first].value_from = index;
        } else if (!node.first_member.isEmpty()) {
            node.first_member.insert(quoted_name, index);
        }
        node.members.push_back(member);
    }

    // The member that first had this name, or -1. Small objects are searched in place; a hash is built only for
    // large ones, so that deep nesting of small objects stays light.
    static int find_first_member(Node& node, const QString& quoted_name)
    {
        constexpr std::size_t search_limit = 16;
        auto name_of = [&node](const Member& m) {
            return QStringView(node.text).mid(m.key_begin, m.value_begin - m.key_begin - 2);
        };
        if (node.members.size() < search_limit) {
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                if (!node.members[i].repeat && name_of(node.members[i]) == quoted_name) return int(i);
            }
            return -1;
        }
        if (node.first_member.isEmpty()) {
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                if (!node.members[i].repeat) node.first_member.insert(name_of(node.members[i]).toString(), int(i));
            }
        }
        return node.first_member.value(quoted_name, -1);
    }

    // The text of the finished top-level element in nodes_[0], written with an explicit stack so that deep
    // nesting cannot exhaust the call stack.
    QString render() const
    {
        struct Task
        {
            int node;
            std::size_t cursor = 0; // next child (arrays) or member (objects)
            qsizetype position = 0; // arrays: text written so far
            bool wrote_member = false;
        };
        QString out;
        std::vector<Task> tasks{{0}};
        if (nodes_[0].object) out += u'{';
        while (!tasks.empty()) {
            Task& task = tasks.back();
            const Node& node = nodes_[task.node];
            int child = -1;
            if (!node.object) {
                if (task.cursor < node.children.size()) {
                    const auto [position, index] = node.children[task.cursor++];
                    out += QStringView(node.text).mid(task.position, position - task.position);
                    task.position = position;
                    child = index;
                } else {
                    out += QStringView(node.text).mid(task.position);
                    tasks.pop_back();
                }
            } else {
                while (task.cursor < node.members.size() && node.members[task.cursor].repeat)
                    ++task.cursor;
                if (task.cursor == node.members.size()) {
                    out += u'}';
                    tasks.pop_back();
                } else {
                    const Member& member = node.members[task.cursor++];
                    if (task.wrote_member) out += u", ";
                    task.wrote_member = true;
                    out += QStringView(node.text).mid(member.key_begin, member.value_begin - member.key_begin);
                    const Member& value = node.members[member.value_from];
                    if (value.child >= 0)
                        child = value.child;
                    else
                        out += QStringView(node.text).mid(value.value_begin, value.value_end - value.value_begin);
                }
            }
            if (child >= 0) {
                if (nodes_[child].object) out += u'{';
                tasks.push_back({child}); // `task` is not used past this point
            }
        }
        return out;
    }

    const char* original_;
    const rapidjson::MemoryStream& stream_;
    std::size_t max_items_;
    Progress* progress_;
    double from_;
    std::size_t steps_ = 0;

    Root root_ = Root::None;
    std::size_t depth_ = 0;
    std::vector<QString> items_;
    QSet<QString> seen_names_;
    QString error_;

    bool building_ = false; // making the text of the current top-level element
    std::vector<Node> nodes_;
    std::vector<int> open_;
};

// A JSON number token in full: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t, bool& has_exponent, std::size_t& integer_digits)
{
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t int_start = i;
    if (i < t.size() && t[i] == '0')
        ++i;
    else
        while (i < t.size() && is_digit(t[i]))
            ++i;
    integer_digits = i - int_start;
    if (integer_digits == 0) return false;
    if (i < t.size() && t[i] == '.') {
        const std::size_t start = ++i;
        while (i < t.size() && is_digit(t[i]))
            ++i;
        if (i == start) return false;
    }
    has_exponent = i < t.size() && (t[i] == 'e' || t[i] == 'E');
    if (has_exponent) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < t.size() && is_digit(t[i]))
            ++i;
        if (i == start) return false;
    }
    return i == t.size();
}

// The reader refuses numbers beyond the double range even when it hands numbers over as text. Such numbers
// (and every number that might be one: those with an exponent or a long integer part) are replaced in a copy by
// a harmless number of the same length, "0.000..."; the handler reads the real text from the original bytes.
QByteArray with_stand_ins(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    char* const data = copy.data();
    const qsizetype n = copy.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = data[i];
        if (c == '"') {
            for (++i; i < n && data[i] != '"'; ++i) {
                if (data[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '-' || is_digit(c)) {
            qsizetype j = i;
            while (j < n && (is_digit(data[j]) || data[j] == '-' || data[j] == '+' || data[j] == '.' ||
                             data[j] == 'e' || data[j] == 'E'))
                ++j;
            bool has_exponent = false;
            std::size_t integer_digits = 0;
            if (is_json_number(std::string_view(data + i, std::size_t(j - i)), has_exponent, integer_digits) &&
                (has_exponent || integer_digits > 18)) {
                data[i] = '0';
                data[i + 1] = '.';
                std::memset(data + i + 2, '0', std::size_t(j - i - 2));
            }
            i = j;
        } else {
            ++i;
        }
    }
    return copy;
}

bool is_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the decoding happens on conversion to QString
    return !decoder.hasError();
}

[[noreturn]] void parse_failure(const QString& description, const QString& detail)
{
    throw DataFileParseError(description, detail);
}

// Line and column (from 1, the column in characters) of a byte offset, for a reader who opens the file in an editor.
std::pair<qsizetype, qsizetype> line_and_column(const QByteArray& bytes, std::size_t offset)
{
    const QByteArrayView before(bytes.constData(), qsizetype(std::min<std::size_t>(offset, std::size_t(bytes.size()))));
    const qsizetype line_start = before.lastIndexOf('\n') + 1;
    const QByteArrayView line = before.sliced(line_start);
    qsizetype column = 1;
    for (const char byte : line) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++column; // continuation bytes belong to a character
    }
    return {before.count('\n') + 1, column};
}

[[noreturn]] void syntax_failure(const QByteArray& bytes, std::size_t offset, const QString& detail)
{
    const auto [line, column] = line_and_column(bytes, offset);
    parse_failure(QStringLiteral("ساختار JSON در خط %1، ستون %2 نادرست است.").arg(line).arg(column), detail);
}

[[noreturn]] void extra_text_failure(const QByteArray& bytes, std::size_t offset, const QString& detail)
{
    parse_failure(
        QStringLiteral("پس از پایان داده‌ها، متن اضافه‌ای در خط %1 آمده است.")
            .arg(line_and_column(bytes, offset).first),
        detail);
}

} // namespace

std::vector<QString> read_data_file_items(const QByteArray& bytes, std::size_t max_items, Progress* progress,
                                          double from)
{
    if (bytes.isEmpty()) parse_failure(QStringLiteral("فایل خالی است."), QStringLiteral("the file is empty"));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        parse_failure(QStringLiteral("فایل با نشانه ترتیب بایت (BOM) آغاز شده است."),
                      QStringLiteral("the file begins with a byte-order mark; UTF-8 without one is expected"));

    const auto size = std::size_t(bytes.size());
    auto parse = [&](const char* data) {
        rapidjson::MemoryStream stream(data, size);
        ItemCollector collector(bytes.constData(), stream, max_items, progress, from);
        collector.expect_bytes(size);
        Reader reader;
        const rapidjson::ParseResult result = reader.Parse<parse_flags>(stream, collector);
        return std::tuple(result, std::move(collector.items()), collector.root(), collector.error(), stream.Tell());
    };
    auto [result, items, root, handler_error, consumed] = parse(bytes.constData());
    if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
        const QByteArray stand_ins = with_stand_ins(bytes);
        std::tie(result, items, root, handler_error, consumed) = parse(stand_ins.constData());
    }

    if (result.IsError()) {
        const std::size_t offset = result.Offset();
        if (result.Code() == rapidjson::kParseErrorTermination) syntax_failure(bytes, offset, handler_error);
        if (!is_utf8(bytes))
            parse_failure(QStringLiteral("متن فایل UTF-8 معتبر نیست."), QStringLiteral("the file is not UTF-8 text"));
        if (offset < size && bytes[qsizetype(offset)] == '\0')
            syntax_failure(bytes, offset, QStringLiteral("unexpected NUL byte at offset %1").arg(offset));
        if (result.Code() == rapidjson::kParseErrorDocumentRootNotSingular)
            extra_text_failure(bytes, offset,
                               QStringLiteral("unexpected content after the JSON document at offset %1").arg(offset));
        syntax_failure(bytes, offset,
                       QStringLiteral("invalid JSON at offset %1: %2")
                           .arg(offset)
                           .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code()))));
    }
    // The reader takes a NUL byte for the end of the input; the whole file must have been read.
    if (consumed != size)
        extra_text_failure(bytes, consumed, QStringLiteral("unexpected NUL byte at offset %1").arg(consumed));

    const QString not_a_list = QStringLiteral("فایل باید فهرستی از اعداد باشد.");
    switch (root) {
    case ItemCollector::Root::Number:
        throw DataFileNotAContainer(not_a_list,
                                    QStringLiteral("the file holds a single number, not an array, object or string"));
    case ItemCollector::Root::Boolean:
        throw DataFileNotAContainer(
            not_a_list, QStringLiteral("the file holds a single true or false, not an array, object or string"));
    case ItemCollector::Root::Null:
        throw DataFileNotAContainer(not_a_list,
                                    QStringLiteral("the file holds a single null, not an array, object or string"));
    default:
        break;
    }
    return std::move(items);
}

std::vector<QString> load_data_file_items(const QString& path, std::size_t max_items, Progress* progress)
{
    // Reading the bytes is far quicker than making the items of them.
    constexpr double read_part = 0.2;
    return read_data_file_items(read_whole_file(path, max_load_size, progress, read_part), max_items, progress,
                                read_part);
}

} // namespace da
