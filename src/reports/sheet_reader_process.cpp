#include "reports/sheet_reader_process.h"

#include "reports/atomic_file.h"
#include "values/address_sanitizer.h"
#include "values/failure_text.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace da {

namespace {

// The mark of a text sent a byte a character, in its length.
constexpr std::uint32_t ascii_mark = 0x8000'0000;

bool is_ascii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The child's option; internal, so --help does not list it.
constexpr char reader_option[] = "--internal-sheet-reader";

// What the child writes first, so that a program that does not answer the option is not mistaken for one.
constexpr std::string_view greeting{"DA-SHEETS-1\n"};

// Every frame after the greeting: a tag byte, the payload's size (8 bytes) and the payload.
enum class Tag : char {
    Progress = 'P',     // a double, the fraction done
    Sheet = 'N',        // a sheet's name, notice and number of columns; its columns follow
    Column = 'C',       // a column of the sheet before
    Sheets = 'R',       // the number of sheets, after the last; the reading succeeded
    Spreadsheet = 'S',  // SpreadsheetError: what()
    File = 'F',         // FileError: what(), detail()
    FileRefused = 'G',  // FileRefused: what(), detail()
    OutOfMemory = 'M',  // std::bad_alloc
    OtherFailure = 'X', // any other failure: its description
};
constexpr qsizetype frame_header = 1 + 8;

// How often the waiting thread looks at the token while the child is quiet: a cancel kills the child this soon.
constexpr int poll_ms = 20;

QString corrupt_text()
{
    return QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.");
}

QString not_started_text()
{
    return QStringLiteral("برنامهٔ خواندن فایل اجرا نشد.");
}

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
template <typename Write> QByteArrayView frame(QByteArray& framed, Tag tag, const Write& write)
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
        return column;
    }
    // After the last item of the payload.
    void end() const
    {
        if (next_ != end_) throw_damaged();
    }

    [[noreturn]] static void throw_damaged() { throw SpreadsheetError(corrupt_text().toStdString()); }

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

bool is_zip_archive(const QString& path)
{
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayView("PK\x03\x04", 4);
}

// Ends the child however the waiting ends: a cancel, a failure, the time bound.
class ChildGuard
{
public:
    explicit ChildGuard(QProcess& child) : child_(child) {}
    ~ChildGuard()
    {
        if (child_.state() == QProcess::NotRunning) return;
        child_.kill();
        child_.waitForFinished(-1);
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

private:
    QProcess& child_;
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
[[noreturn]] void throw_failure(Tag tag, QByteArrayView payload)
{
    TextPool pool;
    SheetParser reader(payload, pool);
    switch (tag) {
    case Tag::Spreadsheet:
        throw SpreadsheetError(reader.utf8());
    case Tag::File: {
        std::string message = reader.utf8();
        throw FileError(message, reader.text());
    }
    case Tag::FileRefused: {
        std::string message = reader.utf8();
        throw FileRefused(message, reader.text());
    }
    case Tag::OutOfMemory:
        throw std::bad_alloc();
    case Tag::OtherFailure:
        throw std::runtime_error(reader.utf8());
    default:
        break;
    }
    SheetParser::throw_damaged();
}

std::vector<ImportedSheet> read_in_child(const QString& path, Progress* progress, ImportedItems form)
{
    const SheetReaderChild settings = sheet_reader_child();
    QProcess child;
    // What the child says on its standard error (a library's warnings, a sanitizer's report) goes where ours goes.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = settings.program.isEmpty() ? QCoreApplication::applicationFilePath() : settings.program;
    child.start(program, QStringList(settings.arguments)
                             << QString::fromLatin1(reader_option) << QString::fromLatin1(form_name(form)));
    ChildGuard guard(child);
    if (!child.waitForStarted(-1)) {
        std::cerr << "The workbook reader did not start: " << child.errorString().toStdString() << '\n';
        throw std::runtime_error(not_started_text().toStdString());
    }
    // The path goes on the standard input: a command line would lose its characters outside the code page on
    // some systems.
    child.write(path.toUtf8());
    child.closeWriteChannel();

    QElapsedTimer clock;
    clock.start();
    QByteArray buffer; // what came and is not taken yet: the start of a frame
    bool greeted = false;
    bool ended = false; // by the last frame
    std::optional<Tag> failure;
    QByteArray failure_payload;
    SheetsReceived received;
    std::vector<ImportedSheet> sheets;
    // Takes the frames that have come whole; a column is read in while the child writes the next.
    const auto take_frames = [&] {
        qsizetype start = 0;
        if (!greeted) {
            if (buffer.size() < qsizetype(greeting.size())) return;
            if (QByteArrayView(buffer).first(qsizetype(greeting.size())) != QByteArrayView(greeting))
                SheetParser::throw_damaged();
            greeted = true;
            start = qsizetype(greeting.size());
        }
        while (!ended && buffer.size() - start >= frame_header) {
            const auto tag = static_cast<Tag>(buffer[start]);
            std::uint64_t size;
            std::memcpy(&size, buffer.constData() + start + 1, sizeof size);
            if (size > std::uint64_t{1} << 40) SheetParser::throw_damaged();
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
            case Tag::Progress: {
                double fraction = 0;
                if (payload.size() == sizeof fraction) std::memcpy(&fraction, payload.data(), sizeof fraction);
                check_progress(progress, fraction > 0 ? std::min(fraction, 1.0) : 0.0);
                break;
            }
            case Tag::Sheet:
                received.take_sheet(payload);
                break;
            case Tag::Column:
                received.take_column(payload);
                break;
            case Tag::Sheets:
                sheets = received.take_all(payload);
                ended = true;
                break;
            default:
                failure = tag;
                failure_payload = payload.toByteArray();
                ended = true;
                break;
            }
        }
        buffer.remove(0, start);
    };
    for (;;) {
        if (progress && progress->cancelled()) throw Cancelled();
        if (clock.elapsed() > settings.time_limit.count()) {
            std::cerr << "The workbook reader ran past its time and was stopped.\n";
            SheetParser::throw_damaged();
        }
        child.waitForReadyRead(poll_ms);
        if (const qint64 available = child.bytesAvailable(); available > 0) {
            const qsizetype old_size = buffer.size();
            buffer.resize(old_size + available);
            buffer.resize(old_size + std::max<qint64>(0, child.read(buffer.data() + old_size, available)));
            take_frames();
        }
        if (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0) break;
    }
    if (!ended || !buffer.isEmpty() || child.exitStatus() != QProcess::NormalExit ||
        (!failure && child.exitCode() != 0)) {
        std::cerr << "The workbook reader ended without an answer (exit status " << child.exitStatus() << ", code "
                  << child.exitCode() << ").\n";
        SheetParser::throw_damaged();
    }
    if (failure) throw_failure(*failure, failure_payload);
    return sheets;
}

// The memory ceiling of the child, set on itself before it reads anything.
void limit_own_memory()
{
#if defined(DA_ADDRESS_SANITIZER)
    // AddressSanitizer reserves terabytes of address space for its shadow memory.
#elif defined(Q_OS_WIN)
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(sheet_reader_memory_limit);
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        AssignProcessToJobObject(job, GetCurrentProcess());
        // The job stays open for the life of the process.
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    const auto ceiling = static_cast<rlim_t>(sheet_reader_memory_limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < ceiling) return;
    limit.rlim_cur = ceiling;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// Writes the whole of `bytes` on the standard output.
class Output
{
public:
    Output()
    {
#ifdef Q_OS_WIN
        _setmode(1, _O_BINARY);
#endif
        file_.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
    }
    void write(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const qint64 written = file_.write(bytes.data(), bytes.size());
            if (written <= 0) return; // the parent is gone
            bytes = bytes.sliced(written);
        }
    }

private:
    QFile file_;
};

QString read_standard_input()
{
    QFile input;
#ifdef Q_OS_WIN
    _setmode(0, _O_BINARY);
#endif
    if (!input.open(0, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    return QString::fromUtf8(input.readAll());
}

} // namespace

SheetReaderChild& sheet_reader_child()
{
    static SheetReaderChild settings;
    return settings;
}

std::vector<ImportedSheet> read_spreadsheet_file_apart(const QString& path, Progress* progress, ImportedItems form)
{
    if (!is_zip_archive(path)) return read_spreadsheet_file(path, progress, form);
    return read_in_child(path, progress, form);
}

std::optional<int> answer_sheet_reader_option(int argc, char** argv, const SheetReader& reader)
{
    if (argc < 2 || std::strcmp(argv[1], reader_option) != 0) return std::nullopt;
    const std::optional<ImportedItems> form = argc == 3 ? form_of_name(argv[2]) : std::nullopt;
    if (!form) return 2;
    limit_own_memory();
    // Libraries that talk on std::cout must not mix their words with the frames.
    std::cout.rdbuf(std::cerr.rdbuf());
    Output output;
    output.write(greeting);
    const QString path = read_standard_input();

    Progress progress;
    double reported = -1.0;
    QByteArray progress_frame;
    progress.set_observer([&](double fraction) {
        // A frame for every hundredth of the way is plenty for the bar and costs nothing.
        if (fraction < reported + 0.01) return;
        reported = fraction;
        output.write(frame(progress_frame, Tag::Progress,
                           [&](SheetWriter& writer) { writer.number(std::bit_cast<std::uint64_t>(fraction)); }));
    });
    const auto failure = [&](Tag tag, std::string_view message, const QString& detail = {}) {
        QByteArray framed;
        output.write(frame(framed, tag, [&](SheetWriter& writer) {
            writer.utf8(message);
            writer.text(detail);
        }));
        return 1;
    };
    try {
        std::vector<ImportedSheet> sheets =
            reader ? reader(path, &progress, *form) : read_spreadsheet_file(path, &progress, *form);
        // A frame for each column: the parent reads one in while this writes the next.
        QByteArray framed;
        for (ImportedSheet& sheet : sheets) {
            output.write(frame(framed, Tag::Sheet, [&](SheetWriter& writer) { writer.sheet(sheet); }));
            for (ImportedColumn& column : sheet.columns) {
                output.write(frame(framed, Tag::Column, [&](SheetWriter& writer) { writer.column(column); }));
                column = {};
            }
        }
        output.write(frame(framed, Tag::Sheets, [&](SheetWriter& writer) { writer.number(sheets.size()); }));
        return 0;
    } catch (const SpreadsheetError& error) {
        return failure(Tag::Spreadsheet, error.what());
    } catch (const FileRefused& error) {
        return failure(Tag::FileRefused, error.what(), error.detail());
    } catch (const FileError& error) {
        return failure(Tag::File, error.what(), error.detail());
    } catch (const std::bad_alloc&) {
        return failure(Tag::OutOfMemory, {});
    } catch (...) {
        return failure(Tag::OtherFailure, describe_exception(std::current_exception()).toStdString());
    }
}

} // namespace da
