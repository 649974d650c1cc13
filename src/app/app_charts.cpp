// The chart commands of the main window: the chart selection window, the chart window and the customisation window.

#include "app/app_outputs.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"

#include "charts/ui/figures.h"

#include <QPushButton>

#include <qcustomplot.h>

namespace da {

// An open customisation window is focused rather than duplicated.
void DataAnalyzerApp::open_plot_customization_window()
{
    if (windows_.focus_if_open(customization_window)) return;
    SecondaryWindow* window =
        windows_.create(customization_window, QStringLiteral("شخصی‌سازی نمودارها"), QSize(400, 500),
                        command(&DataAnalyzerApp::close_customization_window));
    // The colour chooser is parented to the customisation window, so its dialog belongs to that
    // window rather than to the main one.
    const auto choose_colour = [this, window](const QColor& current) { return prompts_.choose_color(window, current); };
    const CustomizationParts parts = build_customization_contents(window, plot_settings, color_options, choose_colour);
    parts.confirm->setDefault(true);
    connect(parts.confirm, &QPushButton::clicked, this, command(&DataAnalyzerApp::apply_plot_customizations));
    window->show();
}

void DataAnalyzerApp::close_customization_window()
{
    windows_.close(customization_window);
}

void DataAnalyzerApp::apply_plot_customizations()
{
    // A text that is no colour is named in a warning; nothing is pushed and the window stays open to mend it.
    if (window_exists(customization_window)) {
        // Colours are checked only while the window exists; without it, the current plot_settings
        // are pushed directly.
        const QString refused = refused_colour_warning(customization_window);
        if (!refused.isEmpty()) {
            prompts_.warning(message_parent(), refused);
            return;
        }
    }
    // The contents edit plot_settings in place, so whatever the window holds is pushed here before
    // it closes.
    push_plot_defaults(plot_settings);
    windows_.close(customization_window);
}

void DataAnalyzerApp::open_plot_selection_window()
{
    if (windows_.focus_if_open(plot_selection_window)) return;
    SecondaryWindow* window = windows_.create(plot_selection_window, QStringLiteral("انتخاب نمودارها"), QSize(400, 500),
                                              command(&DataAnalyzerApp::close_plot_selection_window));
    const ChartSelectionParts parts = build_chart_selection_contents(
        window, QStringLiteral("انتخاب نمودارها:"), available_plots, selected_plots, QStringLiteral("نمایش نمودارها"));
    parts.button->setObjectName(QStringLiteral("show_selected_plots"));
    parts.button->setDefault(true);
    connect(parts.button, &QPushButton::clicked, this, command(&DataAnalyzerApp::show_selected_plots));
    window->show();
}

void DataAnalyzerApp::close_plot_selection_window()
{
    windows_.close(plot_selection_window);
}

void DataAnalyzerApp::show_selected_plots()
{
    const auto ticked = ticked_charts(selected_plots);
    // With no chart ticked the user is warned and no chart window is opened or replaced.
    if (ticked.empty()) {
        prompts_.warning(message_parent(), QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
        return;
    }
    // An existing chart window is destroyed and rebuilt, so each press shows only the charts
    // ticked now.
    if (window_exists(plot_window)) plot_window->destroy();
    SecondaryWindow* window = windows_.create(plot_window, QStringLiteral("نمایش نمودارها"), QSize(1000, 700),
                                              command(&DataAnalyzerApp::close_plot_window));
    const ChartWindowParts parts = build_chart_window_contents(window);
    parts.save_button->setDefault(true);
    connect(parts.save_button, &QPushButton::clicked, this, command(&DataAnalyzerApp::save_plots_to_word));
    window->show();

    const ValueList data = get_data();
    // The window is already shown when the data is read, so the error is parented to it and the
    // window is destroyed after the message.
    if (data.empty()) {
        prompts_.error(window, QStringLiteral("هیچ داده‌ای برای نمایش وجود ندارد."));
        window->destroy();
        return;
    }
    // The shown canvases are kept in plot_canvases, and each figure gets its image actions under
    // its chart's name.
    plot_canvases = show_charts(parts, ticked, data.values, plot_settings, console_line());
    for (const PlotCanvas& shown : plot_canvases)
        add_chart_image_actions(*this, shown.figure, shown.name);
}

void DataAnalyzerApp::close_plot_window()
{
    windows_.close(plot_window);
    // Figures are discarded on every close of the chart window, after the window itself is closed.
    discard_all_figures();
}

} // namespace da
