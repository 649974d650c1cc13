/*
 * Starts the built program, or any other program, through the shared client runner with a
 * five-minute limit, and returns its exit status and what it printed.
 */
#include "batch_support.h"

#include "support/run_client.h"

namespace da::test {

ProcessRun run_data_analyzer(const QStringList& arguments, Platform platform, const QString& standard_output_file)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these names removed the program sees no display; in the X11 case xcb is then named
    // alone, so any reach for a window system fails.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (platform == Platform::x11_without_display) environment.insert("QT_QPA_PLATFORM", "xcb");
    const testing::ClientRun client = testing::run_client(
        QStringLiteral(DA_EXECUTABLE), arguments, std::chrono::minutes(5),
        {.any_status = true, .environment = environment, .standard_output_file = standard_output_file});
    ProcessRun run;
    // A run that did not end keeps status -1 and empty outputs.
    if (!client.ended) return run;
    run.status = client.status;
    run.out = client.out;
    run.err = client.err;
    return run;
}

QByteArray run_program(const QString& program, const QStringList& arguments)
{
    const testing::ClientRun run = testing::run_client(program, arguments, std::chrono::minutes(5));
    // A failed run yields an empty array.
    return run.ok() ? run.out : QByteArray();
}

QByteArray run_python(const QString& script, const QStringList& arguments)
{
    return run_program(testing::system_python, QStringList{QStringLiteral("-c"), script} + arguments);
}

} // namespace da::test
