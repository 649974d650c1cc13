#pragma once

// Runs another program (a real client of our files: python-docx, openpyxl, LibreOffice, pdftotext, or the program
// itself) to its end and gives what it wrote.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace da::testing {

struct ClientRun
{
    bool ended = false; // ended by itself within the time, without a crash
    int status = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return ended && status == 0; }
    QString err_text() const { return QString::fromUtf8(err); }
};

struct ClientSetup
{
    // Any exit status is an answer (the program's own exit codes are under test); otherwise a status other than 0
    // fails the test.
    bool any_status = false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString standard_output_file; // standard output goes to this file instead of `out`
};

// Debian's Python modules load only in the system's own interpreter.
inline const QString system_python = QStringLiteral("/usr/bin/python3");

// Runs `program` with `arguments` and waits at most `timeout`. A run that does not end by itself in time, crashes,
// or (unless `setup.any_status`) exits with a status other than 0 fails the test, with what it wrote on standard
// error.
ClientRun run_client(const QString& program, const QStringList& arguments,
                     std::chrono::milliseconds timeout = std::chrono::minutes(2), const ClientSetup& setup = {});

} // namespace da::testing
