/*
 * Opens and serves the three chart windows: a customisation window that edits plot_settings_ and
 * pushes them with push_plot_defaults, a selection window that ticks charts from available_plots_
 * into selected_plots_, and a chart window that draws the ticked charts. Each window lives in its
 * own WindowSlot and is built through the app's SecondaryWindows with a close handler. Every
 * button and close handler is wrapped by app_.command, so it runs inside the app's command
 * boundary. plot_canvases_ holds the canvases drawn by the last show, and closing the chart window
 * discards every figure.
 */
#include "app/chart_commands.h"

#include "app/app_outputs.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"

#include "charts/ui/figures.h"

#include <QPushButton>

#include <qcustomplot.h>

namespace da {

ChartCommands::ChartCommands(DataAnalyzerApp& app) : app_(app) {}

void ChartCommands::open_plot_customization_window()
{
    SecondaryWindows& windows = app_.windows();
    // When the window is already open, it is only brought forward and nothing is rebuilt.
    if (windows.focus_if_open(customization_window_)) return;
    SecondaryWindow* window =
        windows.create(customization_window_, QStringLiteral("شخصی‌سازی نمودارها"), QSize(400, 500),
                       app_.command(*this, &ChartCommands::close_customization_window));
    // The colour dialog is parented to the customisation window, so it opens over that window
    // rather than over the main window.
    const auto choose_colour = [this, window](const QColor& current) {
        return app_.prompts().choose_color(window, current);
    };
    const CustomizationParts parts =
        build_customization_contents(window, plot_settings_, color_options_, choose_colour);
    parts.confirm->setDefault(true);
    QObject::connect(parts.confirm, &QPushButton::clicked, &app_,
                     app_.command(*this, &ChartCommands::apply_plot_customizations));
    window->show();
}

void ChartCommands::close_customization_window()
{
    app_.windows().close(customization_window_);
}

void ChartCommands::apply_plot_customizations()
{
    // A text that is no colour is named in a warning; nothing is pushed and the window stays open to mend it.
    if (window_exists(customization_window_)) {
        const QString refused = refused_colour_warning(customization_window_);
        if (!refused.isEmpty()) {
            app_.prompts().warning(app_.message_parent(), refused);
            return;
        }
    }
    // push_plot_defaults runs before the close, so if it throws, the window stays open with the
    // user's edits.
    push_plot_defaults(plot_settings_);
    app_.windows().close(customization_window_);
}

void ChartCommands::open_plot_selection_window()
{
    SecondaryWindows& windows = app_.windows();
    if (windows.focus_if_open(plot_selection_window_)) return;
    SecondaryWindow* window = windows.create(plot_selection_window_, QStringLiteral("انتخاب نمودارها"), QSize(400, 500),
                                             app_.command(*this, &ChartCommands::close_plot_selection_window));
    const ChartSelectionParts parts =
        build_chart_selection_contents(window, QStringLiteral("انتخاب نمودارها:"), available_plots_, selected_plots_,
                                       QStringLiteral("نمایش نمودارها"));
    parts.button->setObjectName(QStringLiteral("show_selected_plots"));
    parts.button->setDefault(true);
    QObject::connect(parts.button, &QPushButton::clicked, &app_,
                     app_.command(*this, &ChartCommands::show_selected_plots));
    window->show();
}

void ChartCommands::close_plot_selection_window()
{
    app_.windows().close(plot_selection_window_);
}

void ChartCommands::show_selected_plots()
{
    const auto ticked = ticked_charts(selected_plots_);
    if (ticked.empty()) {
        app_.prompts().warning(app_.message_parent(), QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
        return;
    }
    // Any earlier chart window is destroyed first, so each show builds a fresh window holding only
    // the charts ticked now.
    if (window_exists(plot_window_)) plot_window_->destroy();
    SecondaryWindow* window = app_.windows().create(plot_window_, QStringLiteral("نمایش نمودارها"), QSize(1000, 700),
                                                    app_.command(*this, &ChartCommands::close_plot_window));
    const ChartWindowParts parts = build_chart_window_contents(window);
    parts.save_button->setDefault(true);
    QObject::connect(parts.save_button, &QPushButton::clicked, &app_,
                     app_.command(app_, &DataAnalyzerApp::save_plots_to_word));
    // The window is shown before the grid is read; when no value can be read, the error opens over
    // it and the window is destroyed again.
    window->show();

    const ValueList data = app_.get_data();
    if (data.empty()) {
        app_.prompts().error(window, QStringLiteral("هیچ داده‌ای برای نمایش وجود ندارد."));
        window->destroy();
        return;
    }
    // Drawing writes its diagnostic lines to the app console. The returned canvases replace those
    // of the last show, and each one gets its image actions.
    plot_canvases_ = show_charts(parts, ticked, data.values, plot_settings_,
                                 [this](const QString& line) { app_.console().line(line); });
    for (const PlotCanvas& shown : plot_canvases_)
        add_chart_image_actions(app_, shown.figure, shown.name);
}

void ChartCommands::close_plot_window()
{
    app_.windows().close(plot_window_);
    // Figures are discarded only after the window is closed.
    discard_all_figures();
}

} // namespace da
