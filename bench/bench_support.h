#pragma once

// What the window benchmarks share: the peak memory of the process, waiting until the view is idle, and prompts
// that answer without a dialog.

#include "app/prompts.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QString>

#include <cstdio>
#include <optional>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace da::bench {

// The peak resident memory of this process (Linux reports ru_maxrss in kilobytes); 0 where it is not known.
inline double peak_mb()
{
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
    return 0.0;
#endif
}

// The resident memory of this process now; 0 where it is not known.
inline double current_mb()
{
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0.0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

inline void wait_until_idle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Answers the open dialog with one path, every question with yes and every other dialog with cancel; an error box
// is printed on standard error, the others are closed unread.
class BenchPrompts : public Prompts
{
public:
    QString path;
    void message(QWidget*, MessageKind kind, const QString&, const QString& text) override
    {
        if (kind == MessageKind::Error) std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    }
    bool ask_yes_no(QWidget*, MessageKind, const QString&, const QString&) override { return true; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> save_file_name(QWidget*, const std::vector<FileFilter>&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> open_file_name(QWidget*, const std::vector<FileFilter>&) override { return path; }
    std::optional<QColor> choose_color(QWidget*, const QColor&) override { return std::nullopt; }
};

} // namespace da::bench
