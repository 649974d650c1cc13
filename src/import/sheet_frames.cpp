#include "import/sheet_frames.h"

#include "import/import_texts.h"
#include "import/sheet_reader_child.h"
#include "values/atomic_file.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace da {

namespace {

// The mark of a text sent a byte a character, in its length.
constexpr std::uint32_t ascii_mark = 0x8000'0000;

bool is_ascii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The sheets in the frames' own form: numbers in the machine's byte order (parent and child are the same program
// on the same machine), texts as UTF-16, a list of texts as its lengths followed by all its characters (an ASCII
// text a byte a character). Written in two passes, the first only counting, so that the frame is one allocation
// filled once.
class SheetWriter
{
public:
    // Counts only, without `into`.
    explicit SheetWriter(char* into = nullptr) : into_(into) {}
    qsizetype size() const { return size_; }

    void number(std::uint64_t value) { raw(&value, sizeof value); }
    void text(const QString& text)
    {
        number(static_cast<std::uint64_t>(text.size()));
        raw(text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    }
    void utf8(std::string_view text)
    {
        number(text.size());
        raw(text.data(), text.size());
    }
    // An ASCII text, as most cells are, goes a byte a character, marked in its length.
    void texts(const std::vector<QString>& texts)
    {
        number(texts.size());
        for (const QString& text : texts) {
            auto length = static_cast<std::uint32_t>(text.size());
            if (is_ascii(text)) length |= ascii_mark;
            raw(&length, sizeof length);
        }
        for (const QString& text : texts) {
            if (!is_ascii(text)) {
                raw(text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
                continue;
            }
            if (into_) {
                const QChar* from = text.constData();
                for (qsizetype i = 0; i < text.size(); ++i)
                    into_[size_ + i] = static_cast<char>(from[i].unicode());
            }
            size_ += text.size();
        }
    }
    void values(const std::vector<double>& values)
    {
        number(values.size());
        raw(values.data(), values.size() * sizeof(double));
    }
    void sheet(const ImportedSheet& sheet)
    {
        text(sheet.name);
        text(sheet.notice);
        number(sheet.columns.size());
    }
    void column(const ImportedColumn& column)
    {
        text(column.letter);
        text(column.header);
        texts(column.first_rows);
        texts(column.items);
        values(column.values);
        texts(column.cells);
        values(column.cell_numbers);
        number(column.left_out);
        number(column.blank);
        number(column.formulas);
    }

private:
    void raw(const void* data, std::size_t size)
    {
        if (into_ && size) std::memcpy(into_ + size_, data, size);
        size_ += static_cast<qsizetype>(size);
    }

    char* into_;
    qsizetype size_ = 0;
};

// The frame of `tag` around what `write` writes with a SheetWriter, in `framed` (whose memory is used again).
template <typename Write> QByteArrayView frame(QByteArray& framed, FrameTag tag, const Write& write)
{
    SheetWriter counter;
    write(counter);
    framed.resize(frame_header + counter.size());
    framed[0] = static_cast<char>(tag);
    const auto size = static_cast<std::uint64_t>(counter.size());
    std::memcpy(framed.data() + 1, &size, sizeof size);
    SheetWriter writer(framed.data() + frame_header);
    write(writer);
    return framed;
}

// A frame's payload read back; a payload that ends early or holds impossible sizes is no child's doing but a
// damaged exchange, reported as the damaged file.
class SheetParser
{
public:
    // Texts of the columns share the blocks of `pool`.
    SheetParser(QByteArrayView bytes, TextPool& pool)
        : next_(bytes.data()), end_(bytes.data() + bytes.size()), pool_(pool)
    {
    }

    std::uint64_t number()
    {
        std::uint64_t value;
        take(&value, sizeof value);
        return value;
    }
    QString text()
    {
        const std::uint64_t size = count(sizeof(char16_t));
        QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
        take(text.data(), size * sizeof(char16_t));
        return text;
    }
    std::string utf8()
    {
        const std::uint64_t size = count(1);
        std::string text(size, '\0');
        take(text.data(), size);
        return text;
    }
    std::vector<QString> texts()
    {
        const std::uint64_t size = count(sizeof(std::uint32_t));
        const char* lengths = next_;
        next_ += size * sizeof(std::uint32_t);
        std::vector<QString> texts;
        texts.reserve(size);
        for (std::uint64_t i = 0; i < size; ++i) {
            std::uint32_t length;
            std::memcpy(&length, lengths + i * sizeof length, sizeof length);
            const bool ascii = (length & ascii_mark) != 0;
            length &= ~ascii_mark;
            const std::size_t bytes = std::size_t{length} * (ascii ? 1 : sizeof(char16_t));
            if (static_cast<std::uint64_t>(end_ - next_) < bytes) throw_damaged();
            if (length == 0)
                texts.emplace_back();
            else if (ascii)
                texts.push_back(pool_.ascii(std::string_view(next_, length)));
            else
                texts.push_back(
                    pool_.copy(QStringView(reinterpret_cast<const char16_t*>(next_), static_cast<qsizetype>(length))));
            next_ += bytes;
        }
        return texts;
    }
    std::vector<double> values()
    {
        const std::uint64_t size = count(sizeof(double));
        std::vector<double> values(size);
        take(values.data(), size * sizeof(double));
        return values;
    }
    // A sheet without its columns, and how many columns follow.
    std::uint64_t sheet(ImportedSheet& sheet)
    {
        sheet.name = text();
        sheet.notice = text();
        return number();
    }
    ImportedColumn column()
    {
        ImportedColumn column;
        column.letter = text();
        column.header = text();
        column.first_rows = texts();
        column.items = texts();
        column.values = values();
        column.cells = texts();
        column.cell_numbers = values();
        column.left_out = number();
        column.blank = number();
        column.formulas = number();
        return column;
    }
    // After the last item of the payload.
    void end() const
    {
        if (next_ != end_) throw_damaged();
    }

    [[noreturn]] static void throw_damaged() { refuse(spreadsheet_damaged_text()); }

private:
    // A count of items of `size` bytes each that the rest of the payload can hold.
    std::uint64_t count(std::size_t size)
    {
        const std::uint64_t value = number();
        if (value > static_cast<std::uint64_t>(end_ - next_) / size) throw_damaged();
        return value;
    }
    void take(void* into, std::size_t size)
    {
        if (static_cast<std::size_t>(end_ - next_) < size) throw_damaged();
        if (size) std::memcpy(into, next_, size);
        next_ += size;
    }

    const char* next_;
    const char* end_;
    TextPool& pool_;
};

// The sheets as the child's frames give them, one frame at a time.
class SheetsReceived
{
public:
    void take_sheet(QByteArrayView payload)
    {
        if (!sheets_.empty() && sheets_.back().columns.size() != columns_) SheetParser::throw_damaged();
        SheetParser parser(payload, pool_);
        ImportedSheet& sheet = sheets_.emplace_back();
        columns_ = parser.sheet(sheet);
        parser.end();
        // No sheet the import takes is wider than Excel's.
        sheet.columns.reserve(std::min<std::uint64_t>(columns_, 16384));
    }
    void take_column(QByteArrayView payload)
    {
        if (sheets_.empty() || sheets_.back().columns.size() == columns_) SheetParser::throw_damaged();
        SheetParser parser(payload, pool_);
        sheets_.back().columns.push_back(parser.column());
        parser.end();
    }
    std::vector<ImportedSheet> take_all(QByteArrayView payload)
    {
        SheetParser parser(payload, pool_);
        const std::uint64_t count = parser.number();
        parser.end();
        if (count != sheets_.size() || (!sheets_.empty() && sheets_.back().columns.size() != columns_))
            SheetParser::throw_damaged();
        return std::move(sheets_);
    }

private:
    TextPool pool_;
    std::vector<ImportedSheet> sheets_;
    std::uint64_t columns_ = 0; // of the last sheet
};

// A failure the child wrote, thrown as read_spreadsheet_file would have thrown it.
[[noreturn]] void throw_failure(FrameTag tag, QByteArrayView payload)
{
    TextPool pool;
    SheetParser reader(payload, pool);
    switch (tag) {
    case FrameTag::Spreadsheet:
        throw SpreadsheetError(reader.utf8());
    case FrameTag::File: {
        std::string message = reader.utf8();
        throw FileError(message, reader.text());
    }
    case FrameTag::FileRefused: {
        std::string message = reader.utf8();
        throw FileRefused(message, reader.text());
    }
    case FrameTag::OutOfMemory:
        throw std::bad_alloc();
    case FrameTag::OtherFailure:
        throw std::runtime_error(reader.utf8());
    default:
        break;
    }
    SheetParser::throw_damaged();
}

} // namespace

const char* form_name(ImportedItems form)
{
    switch (form) {
    case ImportedItems::Texts:
        return "texts";
    case ImportedItems::Values:
        return "values";
    case ImportedItems::Cells:
        return "cells";
    }
    return "texts";
}

std::optional<ImportedItems> form_of_name(std::string_view name)
{
    for (const ImportedItems form : {ImportedItems::Texts, ImportedItems::Values, ImportedItems::Cells})
        if (name == form_name(form)) return form;
    return std::nullopt;
}

QByteArrayView progress_frame(QByteArray& framed, double fraction)
{
    return frame(framed, FrameTag::Progress,
                 [&](SheetWriter& writer) { writer.number(std::bit_cast<std::uint64_t>(fraction)); });
}

QByteArrayView sheet_frame(QByteArray& framed, const ImportedSheet& sheet)
{
    return frame(framed, FrameTag::Sheet, [&](SheetWriter& writer) { writer.sheet(sheet); });
}

QByteArrayView column_frame(QByteArray& framed, const ImportedColumn& column)
{
    return frame(framed, FrameTag::Column, [&](SheetWriter& writer) { writer.column(column); });
}

QByteArrayView sheets_end_frame(QByteArray& framed, std::size_t sheets)
{
    return frame(framed, FrameTag::Sheets, [&](SheetWriter& writer) { writer.number(sheets); });
}

QByteArrayView failure_frame(QByteArray& framed, FrameTag tag, std::string_view message, const QString& detail)
{
    return frame(framed, tag, [&](SheetWriter& writer) {
        writer.utf8(message);
        writer.text(detail);
    });
}

struct FrameReader::Received
{
    SheetsReceived sheets_received;
    std::vector<ImportedSheet> sheets;
    std::optional<FrameTag> failure;
    QByteArray failure_payload;
};

FrameReader::FrameReader() : received_(std::make_unique<Received>()) {}

FrameReader::~FrameReader() = default;

void FrameReader::take(QByteArray& buffer, Progress* progress)
{
    qsizetype start = 0;
    if (!greeted_) {
        if (buffer.size() < qsizetype(sheet_frames_greeting.size())) return;
        if (QByteArrayView(buffer).first(qsizetype(sheet_frames_greeting.size())) !=
            QByteArrayView(sheet_frames_greeting))
            SheetParser::throw_damaged();
        greeted_ = true;
        start = qsizetype(sheet_frames_greeting.size());
    }
    while (!ended_ && buffer.size() - start >= frame_header) {
        const auto tag = static_cast<FrameTag>(buffer[start]);
        std::uint64_t size;
        std::memcpy(&size, buffer.constData() + start + 1, sizeof size);
        // No frame is larger than the child's memory: a size beyond it is a damaged exchange, not room to reserve.
        if (size > std::uint64_t(sheet_reader_memory_limit)) SheetParser::throw_damaged();
        const qsizetype end = start + frame_header + static_cast<qsizetype>(size);
        if (buffer.size() < end) {
            // The rest of a large frame comes into one piece of memory.
            if (buffer.capacity() < end - start) {
                buffer.remove(0, start);
                buffer.reserve(end - start);
                start = 0;
            }
            break;
        }
        const QByteArrayView payload = QByteArrayView(buffer).sliced(start + frame_header, qsizetype(size));
        start = end;
        switch (tag) {
        case FrameTag::Progress: {
            double fraction = 0;
            if (payload.size() == sizeof fraction) std::memcpy(&fraction, payload.data(), sizeof fraction);
            check_progress(progress, fraction > 0 ? std::min(fraction, 1.0) : 0.0);
            break;
        }
        case FrameTag::Sheet:
            received_->sheets_received.take_sheet(payload);
            break;
        case FrameTag::Column:
            received_->sheets_received.take_column(payload);
            break;
        case FrameTag::Sheets:
            received_->sheets = received_->sheets_received.take_all(payload);
            ended_ = true;
            break;
        default:
            received_->failure = tag;
            received_->failure_payload = payload.toByteArray();
            ended_ = true;
            break;
        }
    }
    buffer.remove(0, start);
}

bool FrameReader::failed() const
{
    return received_->failure.has_value();
}

std::vector<ImportedSheet> FrameReader::result()
{
    if (!ended_) SheetParser::throw_damaged();
    if (received_->failure) throw_failure(*received_->failure, received_->failure_payload);
    return std::move(received_->sheets);
}

} // namespace da
