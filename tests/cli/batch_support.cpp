#include "batch_support.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace da::test {

ProcessRun run_data_analyzer(const QStringList& arguments, Platform platform, const QString& standard_output_file)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (platform == Platform::x11_without_display) environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!standard_output_file.isEmpty()) process.setStandardOutputFile(standard_output_file);
    process.start(QStringLiteral(DA_EXECUTABLE), arguments);
    ProcessRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "data-analyzer did not end normally: " << process.readAllStandardError().toStdString();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray run_program(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

QByteArray run_python(const QString& script, const QStringList& arguments)
{
    return run_program(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
}

} // namespace da::test
