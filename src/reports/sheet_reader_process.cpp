#include "reports/sheet_reader_process.h"

#include "reports/atomic_file.h"
#include "values/failure_text.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define DA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DA_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace da {

namespace {

// The child's option; internal, so --help does not list it.
constexpr char reader_option[] = "--internal-sheet-reader";

// What the child writes first, so that a program that does not answer the option is not mistaken for one.
constexpr std::string_view greeting{"DA-SHEETS-1\n"};

// Every frame after the greeting: a tag byte, the payload's size (8 bytes) and the payload.
enum class Tag : char {
    Progress = 'P',     // a double, the fraction done
    Sheets = 'R',       // the sheets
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
// on the same machine), texts as UTF-16, a list of texts as its lengths followed by all its characters.
class SheetWriter
{
public:
    void number(std::uint64_t value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(const QString& text)
    {
        number(static_cast<std::uint64_t>(text.size()));
        bytes_.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    }
    void utf8(std::string_view text)
    {
        number(text.size());
        bytes_.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    void texts(const std::vector<QString>& texts)
    {
        number(texts.size());
        std::vector<std::uint32_t> lengths(texts.size());
        qsizetype characters = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            lengths[i] = static_cast<std::uint32_t>(texts[i].size());
            characters += texts[i].size();
        }
        bytes_.reserve(bytes_.size() + qsizetype(lengths.size() * sizeof(std::uint32_t)) +
                       characters * qsizetype(sizeof(char16_t)));
        bytes_.append(reinterpret_cast<const char*>(lengths.data()), qsizetype(lengths.size() * sizeof(std::uint32_t)));
        for (const QString& text : texts)
            bytes_.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    }
    void values(const std::vector<double>& values)
    {
        number(values.size());
        bytes_.append(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(double)));
    }
    void sheets(const std::vector<ImportedSheet>& sheets)
    {
        number(sheets.size());
        for (const ImportedSheet& sheet : sheets) {
            text(sheet.name);
            text(sheet.notice);
            number(sheet.columns.size());
            for (const ImportedColumn& column : sheet.columns) {
                text(column.letter);
                text(column.header);
                texts(column.first_rows);
                texts(column.items);
                values(column.values);
                texts(column.cells);
                number(column.left_out);
                number(column.blank);
            }
        }
    }

    // The frame of `tag` around what was written.
    QByteArray frame(Tag tag) &&
    {
        QByteArray framed;
        framed.reserve(frame_header + bytes_.size());
        framed.append(static_cast<char>(tag));
        const auto size = static_cast<std::uint64_t>(bytes_.size());
        framed.append(reinterpret_cast<const char*>(&size), sizeof size);
        framed.append(bytes_);
        return framed;
    }

private:
    QByteArray bytes_;
};

// A frame's payload read back; a payload that ends early or holds impossible sizes is no child's doing but a
// damaged exchange, reported as the damaged file.
class SheetParser
{
public:
    explicit SheetParser(QByteArrayView bytes) : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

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
            if (static_cast<std::uint64_t>(end_ - next_) / sizeof(char16_t) < length) throw_damaged();
            texts.push_back(length == 0 ? QString()
                                        : pool_.copy(QStringView(reinterpret_cast<const char16_t*>(next_),
                                                                 static_cast<qsizetype>(length))));
            next_ += std::size_t{length} * sizeof(char16_t);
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
    std::vector<ImportedSheet> sheets()
    {
        std::vector<ImportedSheet> sheets(count(1));
        for (ImportedSheet& sheet : sheets) {
            sheet.name = text();
            sheet.notice = text();
            sheet.columns.resize(count(1));
            for (ImportedColumn& column : sheet.columns) {
                column.letter = text();
                column.header = text();
                column.first_rows = texts();
                column.items = texts();
                column.values = values();
                column.cells = texts();
                column.left_out = number();
                column.blank = number();
            }
        }
        if (next_ != end_) throw_damaged();
        return sheets;
    }

private:
    [[noreturn]] static void throw_damaged() { throw SpreadsheetError(corrupt_text().toStdString()); }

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
    TextPool pool_;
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

// The outcome the child wrote, turned into what read_spreadsheet_file would have returned or thrown.
std::vector<ImportedSheet> take_outcome(Tag tag, QByteArrayView payload)
{
    SheetParser reader(payload);
    switch (tag) {
    case Tag::Sheets:
        return reader.sheets();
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
    case Tag::Progress:
        break;
    }
    throw SpreadsheetError(corrupt_text().toStdString());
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
    QByteArray buffer;
    qsizetype start = 0; // of the first frame not yet taken
    bool greeted = false;
    std::optional<Tag> outcome;
    qsizetype outcome_size = 0;
    const auto take_frames = [&] {
        if (!greeted) {
            if (buffer.size() < qsizetype(greeting.size())) return;
            if (QByteArrayView(buffer).first(qsizetype(greeting.size())) != QByteArrayView(greeting))
                throw SpreadsheetError(corrupt_text().toStdString());
            greeted = true;
            start = qsizetype(greeting.size());
        }
        while (!outcome && buffer.size() - start >= frame_header) {
            const auto tag = static_cast<Tag>(buffer[start]);
            std::uint64_t size;
            std::memcpy(&size, buffer.constData() + start + 1, sizeof size);
            if (size > std::uint64_t{1} << 40) throw SpreadsheetError(corrupt_text().toStdString());
            const qsizetype end = start + frame_header + static_cast<qsizetype>(size);
            if (buffer.size() < end) {
                // The rest of a large frame comes in one piece of memory.
                if (buffer.capacity() < end) buffer.reserve(end);
                return;
            }
            if (tag == Tag::Progress) {
                double fraction = 0;
                if (size == sizeof fraction) std::memcpy(&fraction, buffer.constData() + start + frame_header, size);
                start = end;
                check_progress(progress, std::clamp(fraction, 0.0, 1.0));
            } else {
                outcome = tag;
                outcome_size = static_cast<qsizetype>(size);
            }
        }
        if (!outcome && start > 0 && start == buffer.size()) {
            buffer.clear();
            start = 0;
        }
    };
    for (;;) {
        if (progress && progress->cancelled()) throw Cancelled();
        if (clock.elapsed() > settings.time_limit.count()) {
            std::cerr << "The workbook reader ran past its time and was stopped.\n";
            throw SpreadsheetError(corrupt_text().toStdString());
        }
        child.waitForReadyRead(poll_ms);
        if (child.bytesAvailable() > 0) {
            buffer.append(child.readAllStandardOutput());
            take_frames();
        }
        if (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0) break;
    }
    if (!outcome || child.exitStatus() != QProcess::NormalExit || (outcome == Tag::Sheets && child.exitCode() != 0) ||
        buffer.size() != start + frame_header + outcome_size) {
        std::cerr << "The workbook reader ended without an answer (exit status " << child.exitStatus() << ", code "
                  << child.exitCode() << ").\n";
        throw SpreadsheetError(corrupt_text().toStdString());
    }
    return take_outcome(*outcome, QByteArrayView(buffer).sliced(start + frame_header, outcome_size));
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
    progress.set_observer([&](double fraction) {
        // A frame for every hundredth of the way is plenty for the bar and costs nothing.
        if (fraction < reported + 0.01) return;
        reported = fraction;
        QByteArray frame;
        frame.append(static_cast<char>(Tag::Progress));
        const std::uint64_t size = sizeof fraction;
        frame.append(reinterpret_cast<const char*>(&size), sizeof size);
        frame.append(reinterpret_cast<const char*>(&fraction), sizeof fraction);
        output.write(frame);
    });
    const auto failure = [&](Tag tag, std::string_view message, const QString& detail = {}) {
        SheetWriter writer;
        writer.utf8(message);
        writer.text(detail);
        output.write(std::move(writer).frame(tag));
        return 1;
    };
    try {
        std::vector<ImportedSheet> sheets =
            reader ? reader(path, &progress, *form) : read_spreadsheet_file(path, &progress, *form);
        SheetWriter writer;
        writer.sheets(sheets);
        sheets = {};
        output.write(std::move(writer).frame(Tag::Sheets));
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
