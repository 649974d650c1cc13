#pragma once

// The chart commands of the main window: the chart style settings and the customisation window, the chart
// catalogue with the chart selection window, and the chart window with the charts it shows.

#include "app/secondary_window.h"

#include "charts/plot_settings.h"
#include "charts/ui/chart_windows.h"
#include "charts/ui/renderers.h"

#include <QStringList>

#include <vector>

namespace da {

class DataAnalyzerApp;

class ChartCommands
{
public:
    explicit ChartCommands(DataAnalyzerApp& app);

    // Getters
    QStringList& color_options() { return color_options_; }
    PlotSettings& plot_settings() { return plot_settings_; }
    ChartCatalogue& available_plots() { return available_plots_; }
    ChartSelections& selected_plots() { return selected_plots_; }
    std::vector<PlotCanvas>& plot_canvases() { return plot_canvases_; }
    WindowSlot& customization_window() { return customization_window_; }
    WindowSlot& plot_selection_window() { return plot_selection_window_; }
    WindowSlot& plot_window() { return plot_window_; }

    void open_plot_customization_window();
    void close_customization_window();
    void apply_plot_customizations();
    void open_plot_selection_window();
    void close_plot_selection_window();
    void show_selected_plots();
    void close_plot_window();

private:
    DataAnalyzerApp& app_;
    QStringList color_options_ = default_color_options();
    PlotSettings plot_settings_ = default_plot_settings();
    ChartCatalogue available_plots_ = make_chart_catalogue();
    ChartSelections selected_plots_;
    std::vector<PlotCanvas> plot_canvases_;
    WindowSlot customization_window_;
    WindowSlot plot_selection_window_;
    WindowSlot plot_window_;
};

} // namespace da
