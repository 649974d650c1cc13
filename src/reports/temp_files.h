#pragma once

// Temporary chart images: made in the system temporary directory, remembered, and deleted all at once at the
// end of each report and at shutdown.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace da {

class TempFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Removes the chart pictures that an earlier run could not delete (a killed process leaves its report's files
// behind): regular files in `directory` (the system temporary directory when empty) whose names carry this
// program's prefix and that were last changed more than `max_age_seconds` ago. Returns how many were removed.
int remove_stale_temp_files(const QString& directory = {}, qint64 max_age_seconds = 24 * 60 * 60);

class TempFiles
{
public:
    // Deletes one file; returns false and fills `error` on failure.
    using Remover = std::function<bool(const QString& path, QString& error)>;
    using LineWriter = std::function<void(const QString&)>;
    using Sleeper = std::function<void(int milliseconds)>;

    explicit TempFiles(LineWriter console_line);

    // Getters
    const QStringList& paths() const { return paths_; }

    // Setters (tests replace the file system's deletion and the pause)
    void set_remover(Remover remover) { remove_ = std::move(remover); }
    void set_sleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }
    // The directory for new files; the system temporary directory unless set.
    void set_directory(const QString& directory) { directory_ = directory; }

    // Creates a new, empty file whose name ends with `suffix`, exclusively, and records it.
    // Throws TempFileError when no file can be made; nothing is recorded then.
    QString create_temp_file(const QString& suffix = QStringLiteral(".png"));

    // Deletes every recorded file. A file that cannot be deleted gets one console line and one more try after
    // 0.1 s; the list is emptied whatever happens.
    void cleanup_temp_files();

private:
    LineWriter console_line_;
    Remover remove_;
    Sleeper sleep_;
    QString directory_;
    QStringList paths_;
};

// Deletes the recorded files however the scope ends (a report's pictures, whether it was written, cancelled or
// failed).
class TempFilesCleanup
{
public:
    explicit TempFilesCleanup(TempFiles& files) : files_(files) {}
    ~TempFilesCleanup();
    TempFilesCleanup(const TempFilesCleanup&) = delete;
    TempFilesCleanup& operator=(const TempFilesCleanup&) = delete;

private:
    TempFiles& files_;
};

} // namespace da
