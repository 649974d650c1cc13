#pragma once

// Runs the program as a user would from a shell without a display, and reads what it wrote with other programs.

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace da::test {

struct ProcessRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
    QString err_text() const { return QString::fromUtf8(err); }
};

// How the program finds a window system: none named (it must choose by itself), or the X11 one, which fails
// without a display and so shows that a run never connected to one.
enum class Platform { unset, x11_without_display };

// Runs data-analyzer with `arguments`, with DISPLAY and WAYLAND_DISPLAY removed from the environment.
ProcessRun run_data_analyzer(const QStringList& arguments, Platform platform = Platform::unset,
                             const QString& standard_output_file = {});

// Runs /usr/bin/python3 with the script text and its arguments; fails the test and returns an empty array
// when it fails. The script prints its result.
QByteArray run_python(const QString& script, const QStringList& arguments);

// The same for a program on the PATH.
QByteArray run_program(const QString& program, const QStringList& arguments);

} // namespace da::test
