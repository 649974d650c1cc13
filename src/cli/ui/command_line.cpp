/*
 * Answers the command line before any window opens. A help or version option among the raw
 * arguments prints to standard output and ends with status 0. Otherwise the arguments are decoded,
 * and a batch command line is parsed and run. The batch path checks the request and its chart
 * names first, so usage errors reach standard error before any Qt application exists. Only then
 * does it make a core or offscreen GUI application, and it hands run_batch three chart-making
 * closures that share the request, the chosen charts and one progress line.
 */
#include "cli/ui/command_line.h"

#include "charts/ui/renderers.h"
#include "cli/batch_request.h"
#include "cli/batch_run.h"
#include "cli/progress_line.h"
#include "cli/ui/chart_outputs.h"
#include "reports/ui/report_pdf.h"
#include "values/ui/app_theme.h"

#include <QApplication>
#include <QStringList>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace da {

namespace {

enum class Command { help, version };

struct CommandLineOption
{
    Command command;
    std::string_view short_name;
    std::string_view long_name;
    std::string_view description;
};

// The options that only print: a new one is one more row here and one more case below.
constexpr CommandLineOption command_line_options[] = {
    {Command::help, "-h", "--help", "print these options and exit"},
    {Command::version, "-v", "--version", "print the version and exit"},
};

// Writes the usage lines, then one help_option_text row per table entry, then the batch options
// listed with the chart names of a freshly made catalogue.
void print_help(std::ostream& out)
{
    out << "Usage: data-analyzer [OPTION]...\n"
           "       data-analyzer --stats FILE [BATCH OPTION]...\n"
           "Descriptive statistics, charts and a Word report for a list of numbers.\n\n"
           "Options:\n";
    for (const CommandLineOption& option : command_line_options) {
        const QString names = QLatin1String(option.short_name) + QStringLiteral(", ") + QLatin1String(option.long_name);
        out << help_option_text(names, QLatin1String(option.description)).toStdString();
    }
    out << batch_help_text(chart_names(make_chart_catalogue())).toStdString();
    out << "\nWhen the window opens, the standard Qt options, such as -platform NAME and -style NAME, are accepted "
           "too.\n";
}

// Matches an argument exactly against both spellings, so a joined form such as --help=x matches
// nothing; returns null when no row matches.
const CommandLineOption* find_option(std::string_view argument)
{
    for (const CommandLineOption& option : command_line_options) {
        if (argument == option.short_name || argument == option.long_name) return &option;
    }
    return nullptr;
}

// The arguments after the program's name, decoded as the toolkit decodes them.
QStringList command_line_arguments(int argc, char** argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    // The narrow arguments hold only the ANSI code page; the wide command line holds every name.
    int count = 0;
    // If CommandLineToArgvW fails, the narrow argv loop below is used instead; index 0, the
    // program's name, is skipped as there.
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        // The array comes from the system in one block and is freed with LocalFree before
        // returning.
        LocalFree(wide);
        return arguments;
    }
#endif
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Qt's own warnings (a missing runtime directory, fonts) are not the batch run's business on standard error.
void keep_serious_messages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug, info and warning messages are dropped for as long as this handler is installed.
    if (type == QtCriticalMsg || type == QtFatalMsg) write_standard_error_line(message);
}

// Returns the failure's status on a parse or chart-name error, otherwise run_batch's status;
// `program` becomes the application's only argument.
int run_batch_command_line(const QStringList& arguments, char* program)
{
    const ChartCatalogue catalogue = make_chart_catalogue();
    BatchRequest request;
    std::vector<const ChartEntry*> charts;
    QStringList data_set_charts;
    try {
        request = parse_batch_arguments(arguments);
        // Chart names are checked here for all three kinds of run, so a bad name fails before any
        // file is read or any figure drawn.
        if (request.is_data_set())
            data_set_charts = requested_data_set_charts(request);
        else if (request.is_frequency_table())
            requested_frequency_charts(request); // only the one chart it draws
        else
            charts = requested_charts(catalogue, request);
    } catch (const BatchFailure& failure) {
        write_standard_error_line(failure.message());
        return failure.status();
    }

    // Installed before the application is made, so its own start-up warnings are filtered as well.
    qInstallMessageHandler(keep_serious_messages);
    // The application sees no argument of ours: a file named like a Qt option stays a file.
    int application_argc = 1;
    // These live in this frame for as long as the application does, as Qt requires of the argc and
    // argv it is given.
    char* application_argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (request.needs_gui()) {
        // Figures are drawn into images, which any platform does; offscreen needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto gui = std::make_unique<QApplication>(application_argc, application_argv);
        // The report's texts take the window's font.
        apply_application_look(*gui);
        application = std::move(gui);
    } else {
        application = std::make_unique<QCoreApplication>(application_argc, application_argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("data-analyzer"));

    // The one progress line that run_batch and every chart maker below write to.
    ProgressLine progress(standard_error_is_terminal(), std::chrono::seconds(1), write_standard_error);
    // The closures capture locals by reference and are only used within run_batch, which returns
    // before this frame ends; `charts` stays empty for data-set and frequency runs.
    const ChartFileMaker make_charts = [&](std::span<const double> values, const ResultsTable& table,
                                           const LineWriter& notice) {
        return make_chart_files(request, charts, values, table, progress, notice);
    };
    const DataSetChartMaker make_data_set_charts = [&](const DataSet& data, const DataSetRequest& asked,
                                                       DocxDocument* report, const LineWriter& notice) {
        return make_data_set_chart_files(request, data_set_charts, data, asked, report, progress, notice);
    };
    const FrequencyChartMaker make_frequency_charts = [&](const QString& column_name, const FrequencyCounts& counts,
                                                          DocxDocument* report, const LineWriter& notice) {
        return make_frequency_chart_files(request, column_name, counts, report, progress, notice);
    };
    return run_batch(request, make_charts, progress, write_standard_error_line, report_pdf_bytes, make_data_set_charts,
                     make_frequency_charts);
}

} // namespace

std::optional<int> answer_command_line(int argc, char** argv, const char* version)
{
    // Scans the raw bytes before any decoding; the first help or version option wins, and "--"
    // ends the scan so later arguments are never taken as these options.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        const CommandLineOption* option = find_option(argument);
        // Other arguments are skipped here, so "--stats FILE --help" still prints the help.
        if (!option) continue;
        switch (option->command) {
        case Command::help:
            print_help(std::cout);
            return 0;
        case Command::version:
            std::cout << "data-analyzer " << version << '\n';
            return 0;
        }
    }
    const QStringList arguments = command_line_arguments(argc, argv);
    // Not a batch line: the caller opens the window.
    if (!is_batch_command_line(arguments)) return std::nullopt;
    return run_batch_command_line(arguments, argv[0]);
}

} // namespace da
