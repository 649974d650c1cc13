#include "values/atomic_file.h"

#include "values/failure_text.h"
#include "values/progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace da {

namespace {

// The failure at `path`: a common cause in Persian, with the system's text kept for the console.
[[noreturn]] void fail_with(const QString& path, const QString& reason)
{
    const QString common = common_file_failure_text(reason);
    const QString where = isolated(QDir::toNativeSeparators(path));
    if (common.isEmpty()) throw FileError(QStringLiteral("%1: %2").arg(where, reason).toStdString());
    throw FileError(QStringLiteral("%1: %2").arg(where, common).toStdString(), reason);
}

// The replacement takes over what the file it replaces had: its permission bits and, where the process may give
// them (as root), its owner and group. Otherwise saving a user's 0640 file as root would hand it to root.
void keep_what_the_target_had(QSaveFile& replacement, const QString& path)
{
    const QFileInfo target(path);
    if (!target.exists()) return;
#ifdef Q_OS_WIN
    replacement.setPermissions(target.permissions());
#else
    // On the descriptor, before the rename: the new file is never readable by more people than the old one.
    struct stat old_file;
    struct stat new_file;
    const int fd = replacement.handle();
    if (::stat(QFile::encodeName(path).constData(), &old_file) != 0 || ::fstat(fd, &new_file) != 0) return;
    [[maybe_unused]] const int chmod_status = ::fchmod(fd, old_file.st_mode & 07777);
    if (old_file.st_uid != new_file.st_uid || old_file.st_gid != new_file.st_gid) {
        // Only a privileged process may give a file away; for anyone else the replacement stays theirs.
        [[maybe_unused]] const int chown_status = ::fchown(fd, old_file.st_uid, old_file.st_gid);
    }
#endif
}

// A pipe or socket is no place to save to: writing would block until a reader comes, or fail.
bool is_pipe_or_socket(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
#endif
}

} // namespace

QString common_file_failure_text(const QString& system_text)
{
    // Qt describes a failed open, read or write with the C library's text for its error number.
    const std::pair<int, QString> causes[] = {
        {ENOENT, QStringLiteral("چنین فایل یا پوشه‌ای وجود ندارد.")},
        {EACCES, QStringLiteral("اجازهٔ دسترسی به این فایل داده نشده است.")},
        {EPERM, QStringLiteral("اجازهٔ دسترسی به این فایل داده نشده است.")},
        {ENOSPC, QStringLiteral("جای خالی دیسک تمام شده است.")},
        {EROFS, QStringLiteral("این دیسک فقط‌خواندنی است.")},
        {EISDIR, directory_path_text()},
    };
    for (const auto& [code, text] : causes) {
        if (system_text.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive)) return text;
    }
    return {};
}

QString file_failure_detail(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        return error.detail();
    } catch (...) {
        return {};
    }
}

QString not_a_regular_file_text()
{
    return QStringLiteral("این فایل یک فایل معمولی نیست.");
}

QString directory_path_text()
{
    return QStringLiteral("این مسیر یک پوشه است، نه فایل.");
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path)
{
    const QFileInfo target(path);
    // QSaveFile refuses a directory itself, but say so plainly rather than with its generic wording.
    if (target.isDir()) fail_with(path, directory_path_text());
    if (is_pipe_or_socket(path)) fail_with(path, not_a_regular_file_text());
    in_place_ = target.exists() && !target.isFile();
    if (in_place_) {
        file_ = std::make_unique<QFile>(path);
    } else {
        auto save_file = std::make_unique<QSaveFile>(path);
        // Writing straight into the target would leave a partial file on failure; keep the temporary-file route.
        save_file->setDirectWriteFallback(false);
        file_ = std::move(save_file);
    }
    if (!file_->open(QIODevice::WriteOnly)) fail(file_->errorString());
    if (!in_place_) keep_what_the_target_had(*static_cast<QSaveFile*>(file_.get()), path);
}

AtomicFileWriter::~AtomicFileWriter() = default; // an uncommitted QSaveFile discards its temporary file

void AtomicFileWriter::write(const char* data, qint64 size)
{
    if (file_->write(data, size) != size) fail(file_->errorString());
}

void AtomicFileWriter::flush()
{
    if (!file_->flush()) fail(file_->errorString());
}

void AtomicFileWriter::commit()
{
    if (in_place_) {
        // A device reports a failed write (a full device) when the buffer is flushed.
        if (!file_->flush() || file_->error() != QFileDevice::NoError) fail(file_->errorString());
        file_->close();
        return;
    }
    // commit() flushes, closes and renames; on failure it removes the temporary file itself.
    auto* save_file = static_cast<QSaveFile*>(file_.get());
    if (!save_file->commit()) fail(save_file->errorString());
}

void AtomicFileWriter::fail(const QString& reason)
{
    if (!in_place_ && file_ && file_->isOpen()) static_cast<QSaveFile*>(file_.get())->cancelWriting();
    fail_with(path_, reason);
}

void write_file_atomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter writer(path);
    writer.write(bytes.constData(), bytes.size());
    writer.commit();
}

QByteArray read_whole_file(const QString& path, qint64 max_size, Progress* progress, double share)
{
    const QFileInfo info(path);
    if (info.isDir()) throw FileRefused(directory_path_text().toStdString());
    // A pipe would block for ever and a device such as /dev/zero never ends: only regular files are read.
    if (info.exists() && !info.isFile()) throw FileRefused(not_a_regular_file_text().toStdString());
    if (info.size() > max_size)
        throw FileError(
            QStringLiteral(
                "این فایل بزرگ‌تر از %1 مگابایت است و بارگذاری نمی‌شود.")
                .arg(max_size / (1024 * 1024))
                .toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail_with(path, file.errorString());
    if (!progress) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) fail_with(path, file.errorString());
        return bytes;
    }
    constexpr qint64 piece = 16 << 20;
    const qint64 size = file.size();
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        progress->check(share * static_cast<double>(done) / static_cast<double>(size));
        const qint64 got = file.read(bytes.data() + done, std::min(piece, size - done));
        if (got < 0) fail_with(path, file.errorString());
        if (got == 0) break; // the file became shorter while it was read
        done += got;
    }
    bytes.truncate(done);
    bytes += file.readAll(); // or longer
    if (file.error() != QFileDevice::NoError) fail_with(path, file.errorString());
    return bytes;
}

} // namespace da
