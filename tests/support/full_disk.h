#pragma once

// A folder on a file system with no room left, as a real full disk is: a small tmpfs mounted for the test and
// filled up. Mounting needs root; without it the folder is not available and the caller skips or limits the file
// size of the process instead (FileSizeLimit).

#include <QString>
#include <QTemporaryDir>

namespace da::testing {

class FullDisk
{
public:
    // Mounts a 64 KiB tmpfs; `prepare` fills it with the files the test needs before the rest is filled up.
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool available() const { return mounted_; }
    // Fills what room is left with a file of its own ("filler"), so that the next write fails with ENOSPC.
    void fill();
    // Mounts the file system again read-only, so that every write fails with EROFS; false when that fails.
    bool make_read_only();
    QString path() const { return dir_.path(); }
    QString file_path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// For as long as it lives, every write of this process and of the processes it starts past `bytes` into a file
// fails with EFBIG ("File too large"), as a full disk fails the write: RLIMIT_FSIZE with SIGXFSZ ignored. Does
// nothing where the platform has no such limit.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long old_limit_ = -1;
    void (*old_handler_)(int) = nullptr;
};

} // namespace da::testing
