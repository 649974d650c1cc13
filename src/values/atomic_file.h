#pragma once

// Whole-file reading and writing for the files the user saves and loads. Saving replaces the target in one step,
// so a failed save never leaves a half-written file where the previous one was.

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>

class QFileDevice;

namespace da {

class Progress;

// A file could not be read or written; what() describes the failure and names the path (UTF-8). For the common
// causes the description is Persian and detail() keeps the system's own text, for the console.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    FileError(const std::string& message, const QString& detail) : std::runtime_error(message), detail_(detail) {}
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// A load refused the file before reading it (not a regular file, too large); what() is the description to show.
class FileRefused : public FileError
{
public:
    using FileError::FileError;
};

// Writes `bytes` to `path` through a temporary file in the same directory that replaces the target only when
// everything was written. On failure throws FileError; any previous file stays as it was and no temporary file
// is left behind. The new file keeps the permission bits of the one it replaces, and its owner and group where the
// process may set them (as root). Being a new file, it does not share a hard link the old one had.
void write_file_atomically(const QString& path, const QByteArray& bytes);

// The same for a file written piece by piece: nothing replaces the target until commit() succeeds, and a writer
// destroyed without a successful commit() removes its temporary file. Every write is checked, the small one that
// only fills a buffer too: a failure anywhere throws FileError and leaves the target as it was.
// Nothing is written through a symbolic link: a link at the path is replaced by the new file itself (on Windows,
// where that cannot be done in one step, the save is refused with link_not_replaced_text()).
// A target that exists and is a device (such as /dev/null) is written in place: replacing it would destroy the
// device node. A pipe or socket is refused.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    const QString& path() const { return path_; }

    void write(const char* data, qint64 size);
    // Where the next write goes, and a move there (for a package that fills in its headers afterwards).
    qint64 position() const;
    void seek(qint64 position);
    // Hands what is still buffered to the file, so that commit() has little left to do but the rename (work on a
    // worker thread ends with it; the commit comes from the thread that decides whether the file is wanted).
    void flush();
    // Everything written reaches the disk and the temporary file is closed: many finished writers can wait for
    // their commit without holding a file open each. Nothing may be written after it.
    void finish();
    void commit();

private:
    [[noreturn]] void fail(const QString& reason);
    void discard() noexcept;

    QString path_;
    QString temp_path_; // empty when written in place
    std::unique_ptr<QFileDevice> file_;
    int descriptor_ = -1; // of the temporary file, while it is open
    bool in_place_ = false;
    bool finished_ = false;
    bool committed_ = false;
};

// "This path is a symbolic link", the refusal of a save at a link where it cannot be replaced in one step.
QString link_not_replaced_text();

// The largest file a load reads: 2 GiB, beyond what the value grid can hold as text.
inline constexpr qint64 max_load_size = qint64(2) * 1024 * 1024 * 1024;

// Reads the whole file. Throws FileError when it cannot be opened or read, when it is no regular file (FileRefused:
// a pipe or a device with not_a_regular_file_text(), a directory with directory_path_text()) or larger than `max_size`
// bytes (refused before reading). With a token, the file is read in pieces and the token checked after each, the
// reading taking the first `share` of its fraction.
QByteArray read_whole_file(const QString& path, qint64 max_size = max_load_size, Progress* progress = nullptr,
                           double share = 1.0);

// The Persian description of a common cause of a failure the system describes in `system_text` (a missing file,
// permission denied, a full disk, a read-only file system, a file past the size allowed, a directory); empty for
// any other.
QString common_file_failure_text(const QString& system_text);

// The system's own text kept beside a FileError's Persian description; empty for any other failure.
QString file_failure_detail(std::exception_ptr failure);

// "This is not a regular file", the description of a load from a pipe or a device.
QString not_a_regular_file_text();
// "This path is a folder, not a file", the description of a load from a directory.
QString directory_path_text();

} // namespace da
