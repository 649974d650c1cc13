/*
 * Runs an external program to its end under a timeout and gives back its exit status and output,
 * adding a test failure when it does not end, crashes, or exits non-zero unless any_status is set.
 */
#include "support/run_client.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace da::testing {

ClientRun run_client(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                     const ClientSetup& setup)
{
    QProcess process;
    process.setProcessEnvironment(setup.environment);
    if (!setup.standard_output_file.isEmpty()) process.setStandardOutputFile(setup.standard_output_file);
    process.start(program, arguments);
    ClientRun run;
    // A crash counts as not ended, just like a timeout; the default two minutes is 120000 ms.
    run.ended =
        process.waitForFinished(static_cast<int>(timeout.count())) && process.exitStatus() == QProcess::NormalExit;
    if (!run.ended) process.kill();
    // After kill, a short wait lets the process finish before its output is read.
    process.waitForFinished(1000);
    run.status = run.ended ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // The failure message carries the command line, the exit status or "did not end", and standard
    // error.
    if (!run.ended || (!setup.any_status && run.status != 0))
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << (run.ended ? " exited with " + std::to_string(run.status) : std::string(" did not end"))
                      << ": " << run.err.toStdString();
    return run;
}

} // namespace da::testing
