/*
 * Creates named temporary files and deletes them later, and also clears old leftovers from earlier
 * runs. create_temp_file makes each file in directory_, or the system temp directory when that is
 * empty, and records its path in paths_. cleanup_temp_files takes over that list and deletes what
 * still exists, using the stored remove_ and sleep_ callables. By default these are QFile removal
 * and a thread sleep. TempFilesCleanup's destructor runs that cleanup and swallows any exception.
 */
#include "reports/temp_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

namespace da {

namespace {

bool remove_with_qfile(const QString& path, QString& error)
{
    QFile file(path);
    if (file.remove()) return true;
    error = file.errorString();
    return false;
}

bool exists(const QString& path)
{
    // A dangling symbolic link is still something to delete.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

const QString file_prefix = QStringLiteral("data-analyzer-");

} // namespace

int remove_stale_temp_files(const QString& directory, qint64 max_age_seconds)
{
    const QDir dir(directory.isEmpty() ? QDir::tempPath() : directory);
    const QDateTime oldest_kept = QDateTime::currentDateTimeUtc().addSecs(-max_age_seconds);
    int removed = 0;
    const QFileInfoList candidates =
        dir.entryInfoList({file_prefix + QStringLiteral("*.png")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : candidates) {
        // Symbolic links, non-regular files and recent files are kept. With a maximum age of 3600
        // at 12:00 UTC, only files last modified before 11:00 are removed.
        if (file.isSymLink() || !file.isFile() || file.lastModified().toUTC() >= oldest_kept) continue;
        removed += QFile::remove(file.absoluteFilePath()) ? 1 : 0;
    }
    return removed;
}

TempFiles::TempFiles(LineWriter console_line)
    : console_line_(std::move(console_line)), remove_(remove_with_qfile),
      sleep_([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

QString TempFiles::create_temp_file(const QString& suffix)
{
    const QString directory = directory_.isEmpty() ? QDir::tempPath() : directory_;
    // QTemporaryFile fills the XXXXXX in with a unique part. Turning auto-removal off keeps the
    // file after close and destruction, so this class owns its deletion.
    QTemporaryFile file(QDir(directory).filePath(file_prefix + QStringLiteral("XXXXXX") + suffix));
    file.setAutoRemove(false);
    if (!file.open())
        throw TempFileError(QStringLiteral("cannot create a temporary file in %1: %2")
                                .arg(QDir::toNativeSeparators(directory), file.errorString())
                                .toStdString());
    const QString path = QFileInfo(file.fileName()).absoluteFilePath();
    file.close();
    paths_.append(path);
    return path;
}

void TempFiles::cleanup_temp_files()
{
    // Emptying paths_ first means a later call does not retry these paths.
    const QStringList paths = std::exchange(paths_, {});
    for (const QString& path : paths) {
        if (!exists(path)) continue;
        QString error;
        if (remove_(path, error)) continue;
        if (console_line_) console_line_(QStringLiteral("خطا در حذف فایل موقت %1: %2").arg(path, error));
        // After a failed removal, it waits 100 ms and tries once more, ignoring the result.
        sleep_(100);
        if (exists(path)) {
            QString ignored;
            remove_(path, ignored);
        }
    }
}

TempFilesCleanup::~TempFilesCleanup()
{
    try {
        files_.cleanup_temp_files();
    } catch (...) {
        // Deleting is best effort; what is left is removed as stale by a later start.
    }
}

} // namespace da
