#include "import/sheet_reader_process.h"

#include "import/import_texts.h"
#include "import/sheet_frames.h"
#include "import/spreadsheet_import.h"
#include "values/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace da {

namespace {

// How often the waiting thread looks at the token while the child is quiet: a cancel kills the child this soon.
constexpr int poll_ms = 20;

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

std::vector<ImportedSheet> read_in_child(const QString& path, Progress* progress, ImportedItems form,
                                         const SheetReaderChild& settings)
{
    QProcess child;
    // What the child says on its standard error (a library's warnings, a sanitizer's report) goes where ours goes.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = settings.program.isEmpty() ? QCoreApplication::applicationFilePath() : settings.program;
    child.start(program, QStringList(settings.arguments)
                             << QString::fromLatin1(sheet_reader_option) << QString::fromLatin1(form_name(form)));
    ChildGuard guard(child);
    if (!child.waitForStarted(-1)) {
        std::cerr << "The workbook reader did not start: " << child.errorString().toStdString() << '\n';
        throw std::runtime_error(reader_not_started_text().toStdString());
    }
    // The path goes on the standard input: a command line would lose its characters outside the code page on
    // some systems.
    child.write(path.toUtf8());
    child.closeWriteChannel();

    QElapsedTimer clock;
    clock.start();
    QByteArray buffer; // what came and is not taken yet: the start of a frame
    FrameReader frames;
    for (;;) {
        if (progress && progress->cancelled()) throw Cancelled();
        if (clock.elapsed() > settings.time_limit.count()) {
            std::cerr << "The workbook reader ran past its time and was stopped.\n";
            refuse(spreadsheet_damaged_text());
        }
        child.waitForReadyRead(poll_ms);
        if (const qint64 available = child.bytesAvailable(); available > 0) {
            const qsizetype old_size = buffer.size();
            buffer.resize(old_size + available);
            buffer.resize(old_size + std::max<qint64>(0, child.read(buffer.data() + old_size, available)));
            // A column is read in while the child writes the next.
            frames.take(buffer, progress);
        }
        if (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0) break;
    }
    if (!frames.ended() || !buffer.isEmpty() || child.exitStatus() != QProcess::NormalExit ||
        (!frames.failed() && child.exitCode() != 0)) {
        std::cerr << "The workbook reader ended without an answer (exit status " << child.exitStatus() << ", code "
                  << child.exitCode() << ").\n";
        // A child that crashed or was killed says nothing about the file; one that ended with frames that do not
        // add up gave a damaged exchange.
        if (child.exitStatus() == QProcess::CrashExit) refuse(reader_stopped_text());
        refuse(spreadsheet_damaged_text());
    }
    return frames.result();
}

} // namespace

std::vector<ImportedSheet> read_spreadsheet_file_apart(const QString& path, Progress* progress, ImportedItems form,
                                                       const SheetReaderChild& child)
{
    if (!is_zip_archive(path)) return read_spreadsheet_file(path, progress, form);
    return read_in_child(path, progress, form, child);
}

} // namespace da
