#include "reports/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace da {

namespace {

[[noreturn]] void fail_with(const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path), file_(std::make_unique<QSaveFile>(path))
{
    // QSaveFile refuses a directory itself, but say so plainly rather than with its generic wording.
    if (QFileInfo(path).isDir()) fail(QStringLiteral("the path is a directory"));
    // Writing straight into the target would leave a partial file on failure; keep the temporary-file route only.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) fail(file_->errorString());
}

AtomicFileWriter::~AtomicFileWriter() = default; // an uncommitted QSaveFile discards its temporary file

void AtomicFileWriter::write(const char* data, qint64 size)
{
    if (file_->write(data, size) != size) fail(file_->errorString());
}

void AtomicFileWriter::commit()
{
    // commit() flushes, closes and renames; on failure it removes the temporary file itself.
    if (!file_->commit()) fail(file_->errorString());
}

void AtomicFileWriter::fail(const QString& reason)
{
    if (file_->isOpen()) file_->cancelWriting();
    fail_with(path_, reason);
}

void write_file_atomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter writer(path);
    writer.write(bytes.constData(), bytes.size());
    writer.commit();
}

QByteArray read_whole_file(const QString& path)
{
    if (QFileInfo(path).isDir()) fail_with(path, QStringLiteral("the path is a directory"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail_with(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail_with(path, file.errorString());
    return bytes;
}

} // namespace da
