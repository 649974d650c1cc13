#include "values/atomic_file.h"

#include "values/failure_text.h"
#include "values/progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifndef Q_OS_WIN
#include <fcntl.h>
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

#ifdef Q_OS_WIN
// The replacement takes over the permissions of the file it replaces.
void keep_what_the_target_had(QSaveFile& replacement, const QString& path)
{
    const QFileInfo target(path);
    if (target.exists()) replacement.setPermissions(target.permissions());
}
#else
QString system_text(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A hidden name beside the target that nothing uses yet: the rename that replaces the target stays within one
// file system. A very long name gives way to a short one, so that the temporary name is not too long itself.
QString temporary_path(const QString& path)
{
    const QFileInfo target(path);
    QString stem = target.fileName();
    if (QFile::encodeName(stem).size() > 200) stem = QStringLiteral("data-analyzer");
    const QString suffix = QString::number(QRandomGenerator::global()->generate() % (36u * 36 * 36 * 36 * 36 * 36), 36);
    return target.absolutePath() + QStringLiteral("/.") + stem + u'.' + suffix;
}

// The replacement takes over what the file it replaces had: its permission bits and, where the process may give
// them (as root), its owner and group. Otherwise saving a user's 0640 file as root would hand it to root. Set on
// the descriptor, before the rename: the new file is never readable by more people than the old one.
void keep_what_the_target_had(int descriptor, const struct stat& old_file)
{
    struct stat new_file;
    if (::fstat(descriptor, &new_file) != 0) return;
    [[maybe_unused]] const int chmod_status = ::fchmod(descriptor, old_file.st_mode & 07777);
    if (old_file.st_uid != new_file.st_uid || old_file.st_gid != new_file.st_gid) {
        // Only a privileged process may give a file away; for anyone else the replacement stays theirs.
        [[maybe_unused]] const int chown_status = ::fchown(descriptor, old_file.st_uid, old_file.st_gid);
    }
}
#endif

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
    // Qt describes a failed open, read or write with the C library's text for its error number, or for a few
    // numbers with a text of its own, which its translations (loaded once a window's library is) may have turned
    // into Persian already.
    struct Cause
    {
        int code;
        const char* qt_text;
        QString text;
    };
    const Cause causes[] = {
        {ENOENT, "No such file or directory",
         QStringLiteral("چنین فایل یا پوشه‌ای وجود ندارد.")},
        {EACCES, "Permission denied", QStringLiteral("اجازهٔ دسترسی به این فایل داده نشده است.")},
        {EPERM, nullptr, QStringLiteral("اجازهٔ دسترسی به این فایل داده نشده است.")},
        {ENOSPC, "No space left on device", QStringLiteral("جای خالی دیسک تمام شده است.")},
        {EROFS, nullptr, QStringLiteral("این دیسک فقط‌خواندنی است.")},
        {EFBIG, nullptr,
         QStringLiteral("این فایل بزرگ‌تر از آن است که اینجا نوشته شود.")},
        {EISDIR, nullptr, directory_path_text()},
    };
    for (const Cause& cause : causes) {
        if (system_text.contains(QString::fromLocal8Bit(std::strerror(cause.code)), Qt::CaseInsensitive))
            return cause.text;
        if (cause.qt_text &&
            system_text.contains(QCoreApplication::translate("QIODevice", cause.qt_text), Qt::CaseInsensitive))
            return cause.text;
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

QString link_not_replaced_text()
{
    return QStringLiteral(
        "این مسیر یک پیوند نمادین است و فایل از راه آن نوشته نمی‌شود.");
}

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path)
{
    const QFileInfo target(path);
    // A directory (or a link to one) is no file to replace; say so plainly.
    if (target.isDir()) fail_with(path, directory_path_text());
    if (is_pipe_or_socket(path)) fail_with(path, not_a_regular_file_text());
#ifdef Q_OS_WIN
    // QSaveFile saves to what a link points at; a link cannot be replaced by a file in one step here.
    if (target.isSymbolicLink() || target.isJunction()) fail_with(path, link_not_replaced_text());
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
#else
    const QByteArray name = QFile::encodeName(path);
    struct stat own;
    const bool exists = ::lstat(name.constData(), &own) == 0;
    struct stat followed;
    // A device is written in place, also through a link such as /dev/stdout; a link to anything else is replaced.
    in_place_ = exists && (S_ISLNK(own.st_mode) ? ::stat(name.constData(), &followed) == 0 && S_ISCHR(followed.st_mode)
                                                : !S_ISREG(own.st_mode));
    if (in_place_) {
        file_ = std::make_unique<QFile>(path);
        if (!file_->open(QIODevice::WriteOnly)) fail(file_->errorString());
        return;
    }
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        temp_path_ = temporary_path(path);
        // 0666 less the umask, as any new file of the user's.
        descriptor_ = ::open(QFile::encodeName(temp_path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int code = errno;
            temp_path_.clear();
            fail(system_text(code));
        }
    }
    if (exists && S_ISREG(own.st_mode)) keep_what_the_target_had(descriptor_, own);
    auto file = std::make_unique<QFile>();
    // Qt buffers the writes; every failure, the one of the last small buffer too, comes back from flush().
    if (!file->open(descriptor_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) fail(file->errorString());
    file_ = std::move(file);
#endif
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_) discard();
}

void AtomicFileWriter::write(const char* data, qint64 size)
{
    if (finished_) fail(QStringLiteral("written after the file was finished"));
    if (file_->write(data, size) != size) fail(file_->errorString());
}

qint64 AtomicFileWriter::position() const
{
    return file_->pos();
}

void AtomicFileWriter::seek(qint64 position)
{
    if (finished_) fail(QStringLiteral("written after the file was finished"));
    if (!file_->seek(position)) fail(file_->errorString());
}

void AtomicFileWriter::flush()
{
    if (finished_) return;
    if (!file_->flush() || file_->error() != QFileDevice::NoError) fail(file_->errorString());
}

void AtomicFileWriter::finish()
{
    if (finished_) return;
    flush();
#ifndef Q_OS_WIN
    if (!in_place_) {
        // A file system that reports a failed write only when the data reaches the disk (NFS) reports it here.
        if (::fsync(descriptor_) != 0 && errno != EINVAL) fail(system_text(errno));
        file_->close(); // leaves the descriptor open
        const int descriptor = std::exchange(descriptor_, -1);
        if (::close(descriptor) != 0) fail(system_text(errno));
    }
#endif
    finished_ = true;
}

void AtomicFileWriter::commit()
{
    if (committed_) return;
    if (in_place_) {
        // A device reports a failed write (a full device) when the buffer is flushed.
        flush();
        file_->close();
        committed_ = true;
        return;
    }
#ifdef Q_OS_WIN
    // QSaveFile's commit renames even when its final flush failed: the flush is checked first.
    flush();
    auto* save_file = static_cast<QSaveFile*>(file_.get());
    // commit() flushes, closes and renames; on failure it removes the temporary file itself.
    if (!save_file->commit()) fail(save_file->errorString());
#else
    finish();
    // rename() replaces a link at the path, never what it points at.
    if (::rename(QFile::encodeName(temp_path_).constData(), QFile::encodeName(path_).constData()) != 0)
        fail(system_text(errno));
    temp_path_.clear();
#endif
    committed_ = true;
}

void AtomicFileWriter::discard() noexcept
{
#ifdef Q_OS_WIN
    if (!in_place_ && file_ && file_->isOpen()) static_cast<QSaveFile*>(file_.get())->cancelWriting();
#else
    file_.reset();
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    if (!temp_path_.isEmpty()) ::unlink(QFile::encodeName(std::exchange(temp_path_, QString())).constData());
#endif
}

void AtomicFileWriter::fail(const QString& reason)
{
    discard();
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
