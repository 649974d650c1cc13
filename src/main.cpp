#include "app/app_theme.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "app/startup.h"
#include "reports/temp_files.h"

#include <QApplication>
#include <QIcon>

#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

enum class Command { help, version };

struct CommandLineOption
{
    Command command;
    std::string_view short_name;
    std::string_view long_name;
    std::string_view description;
};

// The options the program answers itself: a new one is one more row here and one more case below.
constexpr CommandLineOption command_line_options[] = {
    {Command::help, "-h", "--help", "print these options and exit"},
    {Command::version, "-v", "--version", "print the version and exit"},
};

void print_help(std::ostream& out)
{
    out << "Usage: data-analyzer [OPTION]...\n"
           "Descriptive statistics, charts and a Word report for a list of numbers.\n\n"
           "Options:\n";
    for (const CommandLineOption& option : command_line_options) {
        const std::string names = std::string(option.short_name) + ", " + std::string(option.long_name);
        out << "  " << std::left << std::setw(16) << names << option.description << '\n';
    }
    out << "\nThe standard Qt options, such as -platform NAME and -style NAME, are accepted too.\n";
}

const CommandLineOption* find_option(std::string_view argument)
{
    for (const CommandLineOption& option : command_line_options) {
        if (argument == option.short_name || argument == option.long_name) return &option;
    }
    return nullptr;
}

// Answers the options that only print, before any connection to a window system, so that they work without a
// display. Returns the exit status when an option ended the program, nothing when the window is to open.
std::optional<int> answer_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        const CommandLineOption* option = find_option(argument);
        if (!option) continue;
        switch (option->command) {
        case Command::help:
            print_help(std::cout);
            return 0;
        case Command::version:
            std::cout << "data-analyzer " DA_VERSION "\n";
            return 0;
        }
    }
    return std::nullopt;
}

QIcon application_icon()
{
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" DA_APPLICATION_ID "-%1.png").arg(size));
    return icon;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = answer_command_line(argc, argv)) return *status;

    // Window systems match the windows to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(DA_APPLICATION_ID));
    // Figures are drawn as raster images into the toolkit's windows, QCustomPlot's default output.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(application_icon());
    // Only the orderly shutdown leaves the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // The user's settings (the folders of the file dialogs) are kept under these names.
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("DataAnalyzer"));
    QCoreApplication::setApplicationName(QStringLiteral("data-analyzer"));
    da::apply_application_look(application);

    // Pictures that a killed run could not delete go now, once they are a day old.
    da::remove_stale_temp_files();

    da::QtPrompts prompts;
    da::StdoutConsole console;
    return da::run_application(console, [&] { return new da::DataAnalyzerApp(prompts, console); });
}
