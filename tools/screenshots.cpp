// Drives the application through its windows and saves pictures of them, for looking at what a user sees.
// usage: screenshots OUTPUT_DIR [REPORT.docx [RESULTS.csv [WORKBOOK [DATA_SET_REPORT.docx]]]]
//        (any Qt platform; offscreen works)

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/data_set_commands.h"
#include "app/prompts.h"
#include "values/ui/app_theme.h"
#include "values/ui/entry_model.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

namespace {

// Answers every dialog with nothing and prints messages, so that the drive never blocks.
class SilentPrompts : public da::Prompts
{
public:
    // Prints the title and text to stdout instead of showing a box, so every message the
    // application raises appears in the run's output.
    void message(QWidget*, da::MessageKind, const QString& title, const QString& text) override
    {
        std::printf("message: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    // Every yes/no question is answered yes, so commands that ask for confirmation go on.
    bool ask_yes_no(QWidget*, da::MessageKind, const QString&, const QString&) override { return true; }
    // Text and colour prompts come back empty, as if cancelled.
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    // Returns whatever main last put in save_path; until then it is empty and any save is
    // declined.
    std::optional<QString> save_file_name(QWidget*, const std::vector<da::FileFilter>&, const QString&) override
    {
        return save_path;
    }
    std::optional<QString> open_file_name(QWidget*, const std::vector<da::FileFilter>&) override { return open_path; }
    std::optional<QColor> choose_color(QWidget*, const QColor&) override { return std::nullopt; }
    // main sets these just before each save or open command; they are never cleared, so a later
    // prompt gets the last path set.
    std::optional<QString> save_path;
    std::optional<QString> open_path;
};

// Several rounds of event processing give events posted while others are handled a turn too, so
// layouts and painting are done before a grab.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// grab renders the widget into a pixmap, and save picks the image format from the path's suffix,
// here PNG.
void shoot(QWidget* widget, const QString& path)
{
    settle();
    widget->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // argc is passed by reference, so options Qt handles, such as -platform offscreen, are taken
    // out of argv before argv[1] is read as the output directory.
    QApplication application(argc, argv);
    da::apply_application_look(application);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // mkpath makes every missing directory on the path and does nothing when it already exists.
    QDir().mkpath(out);
    SilentPrompts prompts;
    da::StdoutConsole console;
    // The window is deleted explicitly at the end, while prompts and console, which it holds by
    // reference, are still alive.
    auto* app = new da::DataAnalyzerApp(prompts, console);
    app->show();
    shoot(app, out + "/main.png");

    // Ten values for entries 0 to 9, reused later to refill the grid after the outlier run.
    const QStringList values = {"2", "4", "4", "4", "5", "5", "7", "9", "1", "1"};
    for (int i = 0; i < values.size(); ++i)
        app->entries().set_text(i, values[i]);
    // The action is found by its object name and dereferenced at once, so that name must match the
    // one the application gives it.
    app->findChild<QAction*>(QStringLiteral("open_analysis_selection_window"))->trigger();
    // Ticking every check box selects every measure for the results picture.
    for (QCheckBox* box : app->analysis_window()->findChildren<QCheckBox*>())
        box->setChecked(true);
    shoot(app->analysis_window(), out + "/analysis_window.png");
    // The confirm button is found by the start of its label, not by an object name.
    for (QPushButton* b : app->analysis_window()->findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("تأیید"))) b->click();
    shoot(app, out + "/results.png");

    // Outliers: nine 1s and a 5 after the first eight values, all sixteen measures.
    app->create_entries(20);
    // Eighteen values, so entries 18 and 19 of the twenty created stay empty.
    const QStringList road = {"2", "4", "4", "4", "5", "5", "7", "9", "1", "1", "1", "1", "1", "1", "1", "1", "1", "5"};
    for (int i = 0; i < road.size(); ++i)
        app->entries().set_text(i, road[i]);
    // Here the window is opened and confirmed by direct calls instead of the menu action and
    // button.
    app->open_analysis_selection_window();
    app->confirm_and_calculate();
    shoot(app, out + "/outliers.png");
    // A window narrower than the grid scrolls the value area sideways; a taller one gives the table more rows.
    const QSize normal = app->size();
    // 330 pixels is narrower than the grid, which gives the sideways scrolling named above.
    app->resize(330, 600);
    shoot(app, out + "/main_narrow.png");
    app->resize(800, 900);
    shoot(app, out + "/main_tall.png");
    // Back to the normal size and ten entries holding the first values, so the CSV and the charts
    // that follow use that set.
    app->resize(normal);
    app->create_entries(10);
    for (int i = 0; i < values.size(); ++i)
        app->entries().set_text(i, values[i]);
    // The CSV is written only when a third argument is given; save_path must be set first, because
    // saving asks the prompts for a file name.
    if (argc > 3) {
        prompts.save_path = QString::fromLocal8Bit(argv[3]);
        app->save_results_to_csv();
    }

    app->findChild<QAction*>(QStringLiteral("open_plot_selection_window"))->trigger();
    shoot(app->plot_selection_window(), out + "/plot_selection.png");
    for (QCheckBox* box : app->plot_selection_window()->findChildren<QCheckBox*>())
        box->setChecked(true);
    app->show_selected_plots();
    shoot(app->plot_window(), out + "/plot_window.png");
    // A tall window lets every selected chart show in one picture.
    app->plot_window()->resize(1000, 2700);
    shoot(app->plot_window(), out + "/plot_window_tall.png");
    // Both windows are closed so the next window opens without them.
    app->close_plot_window();
    app->close_plot_selection_window();

    app->findChild<QAction*>(QStringLiteral("open_plot_customization_window"))->trigger();
    shoot(app->customization_window(), out + "/customization.png");
    {
        // A text that is no colour: the red frame at once, and the tooltip that says why.
        auto* title = app->customization_window()->findChild<QComboBox*>(QStringLiteral("title_color"));
        // g is no hexadecimal digit, so this text is no colour.
        title->setEditText(QStringLiteral("#gggggg"));
        shoot(app->customization_window(), out + "/customization_refused.png");
        // The tooltip is placed just below the combo box's bottom-left corner, mapped to screen
        // coordinates.
        QToolTip::showText(title->mapToGlobal(QPoint(0, title->height())), title->toolTip(), title);
        settle();
        // Qt shows tooltips in a top-level widget of class QTipLabel, so it is found by class name
        // among the visible top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) shoot(top, out + "/customization_tooltip.png");
        // The warning box is built here with the application's own title and text, because
        // SilentPrompts only prints messages; show, not exec, keeps it from blocking the grab.
        QMessageBox warning(QMessageBox::Warning, da::message_title(da::MessageKind::Warning),
                            da::refused_colour_warning(app->customization_window()), QMessageBox::Ok);
        warning.show();
        shoot(&warning, out + "/customization_warning.png");
        // A valid colour is put back so the customizations applied below are not refused.
        title->setEditText(QStringLiteral("black"));
    }
    // New colours, confirmed: background, grid and marker faces change in charts made afterwards.
    const auto combos = app->customization_window()->findChildren<QComboBox*>();
    // The indexes follow the order findChildren returns the combo boxes in, so a change to that
    // order changes which colours are set.
    combos[0]->setEditText(QStringLiteral("lightyellow"));
    combos[3]->setEditText(QStringLiteral("red"));
    combos[5]->setEditText(QStringLiteral("black"));
    app->apply_plot_customizations();
    app->findChild<QAction*>(QStringLiteral("open_plot_selection_window"))->trigger();
    for (QCheckBox* box : app->plot_selection_window()->findChildren<QCheckBox*>())
        box->setChecked(box->text() == QLatin1String("Line Plot") || box->text() == QLatin1String("Stem Plot"));
    app->show_selected_plots();
    shoot(app->plot_window(), out + "/plot_window_customised.png");
    app->close_plot_window();
    app->close_plot_selection_window();

    app->findChild<QAction*>(QStringLiteral("open_word_export_window"))->trigger();
    shoot(app->word_export_window(), out + "/word_export.png");
    // The Word report is saved only when a second argument names its path, with every plot box
    // ticked first.
    if (argc > 2) {
        prompts.save_path = QString::fromLocal8Bit(argv[2]);
        for (QCheckBox* box : app->word_export_window()->findChildren<QCheckBox*>())
            box->setChecked(true);
        app->save_selected_plots_to_word();
    }
    app->close_word_export_window();

    // The several-variables window with a workbook: every variable by the first column's groups, and its chart
    // window with the boxes, violins and means, then the report with those charts after the table.
    if (argc > 4) {
        // Set before the open button is clicked, so the file prompt it raises returns the workbook
        // path.
        prompts.open_path = QString::fromLocal8Bit(argv[4]);
        app->open_data_set_window();
        QWidget* window = app->data_set_window();
        window->findChild<QPushButton*>(QStringLiteral("open_data_set_file"))->click();
        auto* variables = window->findChild<QListWidget*>(QStringLiteral("data_set_variables"));
        for (int i = 0; i < variables->count(); ++i)
            variables->item(i)->setCheckState(Qt::Checked);
        window->findChild<QComboBox*>(QStringLiteral("data_set_group"))->setCurrentIndex(1);
        window->findChild<QPushButton*>(QStringLiteral("compute_data_set"))->click();
        shoot(window, out + "/data_set.png");
        window->findChild<QPushButton*>(QStringLiteral("show_data_set_charts"))->click();
        // The chart window is opened by the button above and reached through data_set_commands.
        QWidget* charts = app->data_set_commands().chart_window();
        // Each chart kind's check box carries its kind as its object name.
        for (const char* kind : {"Boxplot", "Violin Plot", "Mean and 95% CI"})
            charts->findChild<QCheckBox*>(QLatin1String(kind))->setChecked(true);
        shoot(charts, out + "/data_set_charts.png");
        charts->resize(1000, 2400);
        shoot(charts, out + "/data_set_charts_tall.png");
        app->data_set_commands().close_data_set_charts();
        // The data set report needs a fifth argument and is saved before the window closes.
        if (argc > 5) {
            prompts.save_path = QString::fromLocal8Bit(argv[5]);
            window->findChild<QPushButton*>(QStringLiteral("save_data_set_report"))->click();
        }
        app->close_data_set_window();
    }
    // The window goes before the QApplication, which is destroyed on return.
    delete app;
    return 0;
}
