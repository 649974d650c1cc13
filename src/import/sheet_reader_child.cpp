#include "import/sheet_reader_child.h"

#include "import/sheet_frames.h"
#include "import/spreadsheet_import.h"
#include "values/address_sanitizer.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"
#include "values/progress.h"

#include <QFile>

#include <cstring>
#include <iostream>
#include <new>
#include <string_view>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace da {

namespace {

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

std::optional<int> answer_sheet_reader_option(int argc, char** argv, const SheetReader& reader)
{
    if (argc < 2 || std::strcmp(argv[1], sheet_reader_option) != 0) return std::nullopt;
    const std::optional<ImportedItems> form = argc == 3 ? form_of_name(argv[2]) : std::nullopt;
    if (!form) return 2;
    limit_own_memory();
    // Libraries that talk on std::cout must not mix their words with the frames.
    std::cout.rdbuf(std::cerr.rdbuf());
    Output output;
    output.write(sheet_frames_greeting);
    const QString path = read_standard_input();

    Progress progress;
    double reported = -1.0;
    QByteArray progress_framed;
    progress.set_observer([&](double fraction) {
        // A frame for every hundredth of the way is plenty for the bar and costs nothing.
        if (fraction < reported + 0.01) return;
        reported = fraction;
        output.write(progress_frame(progress_framed, fraction));
    });
    const auto failure = [&](FrameTag tag, std::string_view message, const QString& detail = {}) {
        QByteArray framed;
        output.write(failure_frame(framed, tag, message, detail));
        return 1;
    };
    try {
        std::vector<ImportedSheet> sheets =
            reader ? reader(path, &progress, *form) : read_spreadsheet_file(path, &progress, *form);
        // A frame for each column: the parent reads one in while this writes the next.
        QByteArray framed;
        for (ImportedSheet& sheet : sheets) {
            output.write(sheet_frame(framed, sheet));
            for (ImportedColumn& column : sheet.columns) {
                output.write(column_frame(framed, column));
                column = {};
            }
        }
        output.write(sheets_end_frame(framed, sheets.size()));
        return 0;
    } catch (const SpreadsheetError& error) {
        return failure(FrameTag::Spreadsheet, error.what());
    } catch (const FileRefused& error) {
        return failure(FrameTag::FileRefused, error.what(), error.detail());
    } catch (const FileError& error) {
        return failure(FrameTag::File, error.what(), error.detail());
    } catch (const std::bad_alloc&) {
        return failure(FrameTag::OutOfMemory, {});
    } catch (...) {
        return failure(FrameTag::OtherFailure, describe_exception(std::current_exception()).toStdString());
    }
}

} // namespace da
