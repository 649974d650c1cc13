#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "app/startup.h"
#include "cli/ui/command_line.h"
#include "import/sheet_reader_child.h"
#include "reports/temp_files.h"
#include "values/ui/app_theme.h"

#include <QApplication>
#include <QIcon>

#include <optional>

namespace {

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
    // The child that reads a workbook for the window (internal) answers before anything else is set up.
    if (const std::optional<int> status = da::answer_sheet_reader_option(argc, argv)) return *status;
    // --help, --version and the batch mode end here, before any connection to a window system.
    if (const std::optional<int> status = da::answer_command_line(argc, argv, DA_VERSION)) return *status;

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
