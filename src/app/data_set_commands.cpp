/*
 * Runs the several-variables window and its chart window. A file, chosen or dropped, or the
 * clipboard's text is read on a worker into one DataSet per sheet; take_data_sets keeps them and
 * show_sheet picks the one whose variables the window lists. Computing fills table_ with either
 * the measures of the ticked variables or a frequency table. The copy, save, report, send and
 * chart commands read table_, request_, grouping_ and frequencies_shown_ as the last computation
 * left them. The chart window redraws from the current ticks and remembers in chart_kinds_ and
 * counts_column_ what it last drew, and the report reuses chart_kinds_.
 */
#include "app/data_set_commands.h"

#include "app/app_outputs.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "charts/ui/data_set_charts.h"
#include "charts/ui/figures.h"
#include "import/data_in.h"
#include "import/data_set_source.h"
#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/report_layout.h"
#include "reports/results_clipboard.h"
#include "reports/temp_files.h"
#include "reports/ui/chart_report.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <qcustomplot.h>

namespace da {

namespace {

const FileFilter spreadsheet_files{QStringLiteral("Spreadsheets"), QStringLiteral("*.xlsx *.ods *.csv *.tsv *.txt")};
const FileFilter word_files{QStringLiteral("Word files"), QStringLiteral("*.docx")};
const FileFilter pdf_files{QStringLiteral("PDF files"), QStringLiteral("*.pdf")};

// The one local file of a drag, if it holds exactly one.
std::optional<QString> dropped_file(const QMimeData* data)
{
    // Gives no path for a drag of several files, of none, or of one item that is not a local file,
    // such as a web link.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

// A file dropped on the window opens as a file chosen by its button does.
class DropTarget : public QObject
{
public:
    // Parented to the window, so Qt deletes it with the window.
    DropTarget(QWidget* window, std::function<void(const QString&)> open) : QObject(window), open_(std::move(open)) {}

    // Drag-enter and drop events are consumed here whether or not they carry one local file, so
    // the window itself never handles them; only a single local file is accepted and opened. Every
    // other event goes on to QObject's filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter) {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            if (dropped_file(enter->mimeData())) enter->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const auto path = dropped_file(drop->mimeData())) {
                drop->acceptProposedAction();
                open_(*path);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QString&)> open_;
};

} // namespace

DataSetCommands::DataSetCommands(DataAnalyzerApp& app) : app_(app) {}

void DataSetCommands::open_data_set_window()
{
    SecondaryWindows& windows = app_.windows();
    // An open window is only brought forward, keeping its sheets and results; a new one starts
    // with no sheet (sheet_ = -1), no results and no chosen chart kinds.
    if (windows.focus_if_open(window_)) return;
    SecondaryWindow* window = windows.create(window_, QStringLiteral("آمار توصیفی چند متغیر"), QSize(960, 640),
                                             app_.command(*this, &DataSetCommands::close_data_set_window));
    // The measures start as the analysis window has them ticked; the window's own ticks stay its own.
    options_ = app_.analysis_options();
    sheets_.clear();
    sheet_names_.clear();
    file_.clear();
    sheet_ = -1;
    table_ = {};
    grouping_.reset();
    frequencies_shown_ = false;
    chart_kinds_.clear();
    parts_ = build_data_set_contents(window, options_);
    parts_.compute->setDefault(true);
    // Each button runs its member function through app_.command, as the other commands do.
    const auto connect = [this](QPushButton* button, void (DataSetCommands::*operation)()) {
        QObject::connect(button, &QPushButton::clicked, &app_, app_.command(*this, operation));
    };
    connect(parts_.open_file, &DataSetCommands::choose_data_set_file);
    connect(parts_.paste, &DataSetCommands::paste_data_set);
    connect(parts_.compute, &DataSetCommands::compute_data_set);
    connect(parts_.copy, &DataSetCommands::copy_data_set_table);
    connect(parts_.save, &DataSetCommands::save_data_set_results);
    connect(parts_.report, &DataSetCommands::save_data_set_report);
    connect(parts_.send, &DataSetCommands::send_data_set_values);
    connect(parts_.frequencies, &DataSetCommands::show_frequency_table);
    connect(parts_.charts, &DataSetCommands::open_data_set_charts);
    // Negative indexes come while the combo is cleared, and the index already shown would redo
    // show_sheet for no change; both are ignored.
    QObject::connect(parts_.sheet, &QComboBox::currentIndexChanged, window, [this](int sheet) {
        if (sheet >= 0 && sheet != sheet_) show_sheet(sheet);
    });
    // Send is enabled only while the current cell maps to a variable column, as current_variable
    // decides.
    QObject::connect(parts_.table->selectionModel(), &QItemSelectionModel::currentChanged, window,
                     [this] { parts_.send->setEnabled(current_variable().has_value()); });
    accept_drops(window);
    window->show();
}

void DataSetCommands::accept_drops(SecondaryWindow* window)
{
    window->setAcceptDrops(true);
    // The QPointer turns null if the app object is destroyed, so a drop arriving after that does
    // nothing instead of calling into it.
    QPointer<DataAnalyzerApp> app(&app_);
    window->installEventFilter(new DropTarget(window, [this, app](const QString& path) {
        if (app) app->run([&] { open_data_set_file(path); });
    }));
}

void DataSetCommands::close_data_set_window()
{
    // The chart window draws from sheets_ and parts_, so it is closed before they are cleared.
    close_data_set_charts();
    app_.windows().close(window_);
    parts_ = {};
    sheets_.clear();
    sheet_names_.clear();
    table_ = {};
    grouping_.reset();
}

void DataSetCommands::choose_data_set_file()
{
    const auto path = app_.prompts().open_file_name(app_.message_parent(), {spreadsheet_files, all_files_filter()});
    if (!path) return;
    open_data_set_file(*path);
}

void DataSetCommands::open_data_set_file(const QString& path)
{
    // Makes sure the window exists first, since progress and errors are shown over window_; an
    // open window keeps its data until a read succeeds.
    open_data_set_window();
    std::vector<DataSet> sheets;
    std::vector<QString> names;
    try {
        run_long_work(app_.prompts(), window_, importing_title(), [&](Progress& progress) {
            // Reading the sheets fills the first 80% of the bar and converting them the last 20%.
            progress.set_span(0.0, 0.8);
            std::vector<ImportedSheet> imported =
                read_data_set_sheets_apart(path, &progress, app_.sheet_reader_child());
            progress.set_span(0.8, 1.0);
            for (ImportedSheet& sheet : imported) {
                names.push_back(sheet.name);
                sheets.push_back(data_set_of_sheet(sheet, &progress));
                sheet = {}; // its cells are in the data set now
            }
        });
    } catch (...) {
        if (ended_by_cancel()) return;
        // A failed or cancelled read leaves what the window showed before.
        app_.prompts().error(window_, load_error_text(failure_for_message(app_.console())));
        return;
    }
    // Only the file's name, not its folder, goes into the source line.
    take_data_sets(std::move(sheets), std::move(names), QFileInfo(path).fileName());
}

void DataSetCommands::paste_data_set()
{
    const QString text = QApplication::clipboard()->text();
    std::vector<DataSet> sheets;
    try {
        run_long_work(app_.prompts(), window_, importing_title(),
                      [&](Progress& progress) { sheets.push_back(data_set_of_pasted_text(text, &progress)); });
    } catch (...) {
        if (ended_by_cancel()) return;
        app_.prompts().error(window_, load_error_text(failure_for_message(app_.console())));
        return;
    }
    // A paste is one sheet with an empty name and no file name.
    take_data_sets(std::move(sheets), {QString()}, {});
}

void DataSetCommands::take_data_sets(std::vector<DataSet> sheets, std::vector<QString> names, const QString& file)
{
    // With no sheets at all all_of is also true, so an empty file or paste gets the same error and
    // the window keeps its previous data.
    if (std::all_of(sheets.begin(), sheets.end(), [](const DataSet& data) { return data.variables().empty(); })) {
        app_.prompts().error(window_, load_error_text(no_numbers_in_sheet_text()));
        return;
    }
    sheets_ = std::move(sheets);
    sheet_names_ = std::move(names);
    file_ = file;
    {
        // Blocked so refilling the combo does not run show_sheet once per added name; show_sheet
        // runs once below.
        const QSignalBlocker blocker(parts_.sheet);
        parts_.sheet->clear();
        for (const QString& name : sheet_names_)
            parts_.sheet->addItem(name);
    }
    const bool several = sheets_.size() > 1;
    // The sheet chooser and its label show only when there is more than one sheet.
    parts_.sheet->setVisible(several);
    parts_.sheet_label->setVisible(several);
    // The first sheet that has numbers.
    const auto first =
        std::find_if(sheets_.begin(), sheets_.end(), [](const DataSet& data) { return !data.variables().empty(); });
    // Example: sheets with no numbers, numbers, numbers open on index 1; the check at the top
    // ensures one such sheet exists.
    const int sheet = static_cast<int>(first - sheets_.begin());
    {
        const QSignalBlocker blocker(parts_.sheet);
        parts_.sheet->setCurrentIndex(sheet);
    }
    show_sheet(sheet);
}

void DataSetCommands::show_sheet(int sheet)
{
    // Results of the previous sheet go with table_ and grouping_, so nothing computed for one
    // sheet is sent or charted from another.
    sheet_ = sheet;
    const DataSet& data = sheets_[static_cast<std::size_t>(sheet)];
    source_line_ = data_source_text(file_, sheet_names_[static_cast<std::size_t>(sheet)], data.rows);
    parts_.source->setText(source_line_);
    table_ = {};
    grouping_.reset();
    show_data_set_choices(parts_, data);
}

void DataSetCommands::compute_data_set()
{
    Prompts& prompts = app_.prompts();
    // sheet_ stays -1 until data has been taken, so this is the message before any file or paste.
    if (sheet_ < 0) {
        prompts.error(window_, QStringLiteral("هیچ متغیری انتخاب نشده است."));
        return;
    }
    const DataSet& data = sheets_[static_cast<std::size_t>(sheet_)];
    // The request is built from the window's ticks at the time of the click, and the row grouping
    // is worked out on the worker only when a group column is chosen.
    DataSetRequest request{ticked_variables(parts_), chosen_group(parts_), options_};
    std::optional<DataSetResults> results;
    std::optional<Grouping> grouping;
    try {
        run_long_work(prompts, window_, computing_title(), [&](Progress& progress) {
            results = da::compute_data_set(data, request, &progress);
            if (request.group) grouping = group_rows(data, *request.group);
        });
    } catch (const DataSetError& refused) {
        // A refused request shows its message and a cancel returns quietly, both leaving the
        // previous table in place; any other failure passes on to the command boundary.
        prompts.error(window_, QString::fromUtf8(refused.what()));
        return;
    } catch (const Cancelled&) {
        return;
    }
    // results is set because the worker returned without throwing. request_ is kept with the table
    // so current_variable can map its columns back to variables, and frequencies_shown_ is cleared
    // so the report uses the measures' layout.
    table_ = std::move(results->table);
    request_ = std::move(request);
    grouping_ = std::move(grouping);
    frequencies_shown_ = false;
    show_data_set_table(parts_, table_, results->note);
}

void DataSetCommands::copy_data_set_table()
{
    // The clipboard takes ownership of the QMimeData, which carries both an HTML table and
    // tab-separated text.
    auto* data = new QMimeData;
    data->setHtml(results_html(table_));
    data->setText(results_tab_separated(table_));
    QApplication::clipboard()->setMimeData(data);
}

void DataSetCommands::save_data_set_results()
{
    save_results_table(app_, window_, table_);
}

void DataSetCommands::save_data_set_report()
{
    Prompts& prompts = app_.prompts();
    const auto path =
        prompts.save_file_name(window_, {word_files, pdf_files, all_files_filter()}, QStringLiteral(".docx"));
    if (!path) return;
    try {
        DocxDocument document;
        // The report follows whichever table is shown: the frequency table with its column name
        // and note, or the measures.
        if (frequencies_shown_)
            add_frequency_report(document, source_line_, frequency_name_, table_, frequency_note_);
        else
            add_data_set_report(document, source_line_, table_);
        const TempFilesCleanup cleanup(app_.temp_files());
        add_report_figures(document, app_.temp_files());
        save_report_file(prompts, window_, document, *path);
    } catch (...) {
        if (ended_by_cancel()) return;
        prompts.error(window_, file_save_failure_text().arg(failure_for_message(app_.console())));
        return;
    }
    // Reached only when building and saving the report threw nothing.
    prompts.information(window_, report_saved_text(*path));
}

std::optional<DataSetCommands::SentColumn> DataSetCommands::current_variable() const
{
    if (!parts_.table || table_.rows.empty()) return std::nullopt;
    const QModelIndex current = parts_.table->currentIndex();
    if (!current.isValid()) return std::nullopt;
    // The table's leading columns come before the variables: one, or two when rows are grouped.
    // Example: grouped, column 3 is request_.variables[1].
    const std::size_t first = grouping_ ? 2 : 1;
    const auto column = static_cast<std::size_t>(current.column());
    // After a frequency table request_ is empty, so every column falls out of range and nothing
    // can be sent.
    if (column < first || column - first >= request_.variables.size()) return std::nullopt;
    SentColumn sent{request_.variables[column - first], std::nullopt};
    if (grouping_ && !grouping_->names.empty())
        sent.group = static_cast<std::uint32_t>(static_cast<std::size_t>(current.row()) % grouping_->names.size());
    return sent;
}

void DataSetCommands::send_data_set_values()
{
    const auto sent = current_variable();
    if (!sent || sheet_ < 0) return;
    const DataSet& data = sheets_[static_cast<std::size_t>(sheet_)];
    // The chosen variable's texts, with the grouping and group when there is one, replace the main
    // grid through put_sent_values.
    app_.put_sent_values(variable_texts(data, sent->column, grouping_ ? &*grouping_ : nullptr, sent->group));
}

void DataSetCommands::show_frequency_table()
{
    const auto column = chosen_frequency_column(parts_);
    // Nothing happens until a sheet is shown and a frequency column is chosen.
    if (sheet_ < 0 || !column) return;
    const DataSet& data = sheets_[static_cast<std::size_t>(sheet_)];
    std::optional<FrequencyTable> counted;
    try {
        run_long_work(app_.prompts(), window_, computing_title(), [&](Progress& progress) {
            // Every row under the header is counted, the column's empty cells past its last one too.
            counted = frequency_table(data.columns[*column].cell_texts(data.rows), &progress);
        });
    } catch (const Cancelled&) {
        // Only a cancel is caught; other failures pass on to the command boundary.
        return;
    }
    table_ = std::move(counted->table);
    // request_ and grouping_ are cleared so current_variable finds no variable column in this
    // table; the counts are kept for the report's bar chart.
    request_ = {};
    grouping_.reset();
    frequencies_shown_ = true;
    frequency_name_ = data.columns[*column].name;
    frequency_counts_ = std::move(counted->counts);
    frequency_note_ = counted->note;
    show_data_set_table(parts_, table_, frequency_note_);
}

void DataSetCommands::add_report_figures(DocxDocument& document, TempFiles& temp_files)
{
    if (sheet_ < 0) return;
    const PlotSettings settings = app_.plot_settings();
    std::vector<FigureToDraw> sections;
    std::optional<DataSetCharts> set;
    if (frequencies_shown_) {
        // In frequency mode only the bar chart of counts can be added, and only when the chart
        // window last drew it.
        if (chart_kinds_.contains(bar_chart_of_counts_name)) {
            sections.push_back({bar_chart_of_counts_name + QStringLiteral(" - ") + frequency_name_,
                                [&](double width_in, double height_in) {
                                    DrawnChart drawn = draw_count_bars(frequency_name_, frequency_counts_.values,
                                                                       width_in, height_in, settings);
                                    return DrawnGroupedChart{std::move(drawn.figure), std::move(drawn.failure), {}};
                                }});
        }
    } else {
        // Built from request_, the variables of the last computation, not the current ticks. The
        // drawing lambdas capture set and settings by reference, so they must be called before
        // this function returns.
        set.emplace(sheets_[static_cast<std::size_t>(sheet_)], request_.variables, grouping_ ? &*grouping_ : nullptr);
        for (const DataSetFigure& figure : set->figures(chart_kinds_)) {
            sections.push_back({set->name(figure), [&set, &settings, figure](double width_in, double height_in) {
                                    return set->draw(figure, width_in, height_in, settings);
                                }});
        }
    }
    const ReportCharts outcome = add_drawn_report_figures(document, sections, temp_files);
    // Charts that could not be drawn are reported only on the console, and the report goes on
    // without them.
    for (const QString& line : outcome.failure_lines)
        app_.console().line(line);
}

void DataSetCommands::open_data_set_charts()
{
    SecondaryWindows& windows = app_.windows();
    if (windows.focus_if_open(chart_window_)) return;
    SecondaryWindow* window = windows.create(chart_window_, QStringLiteral("نمودارها"), QSize(1000, 700),
                                             app_.command(*this, &DataSetCommands::close_data_set_charts));
    // The kinds are the data-set charts plus the bar chart of counts, ticked as they were last
    // drawn.
    QStringList kinds = data_set_chart_names();
    kinds << bar_chart_of_counts_name;
    chart_parts_ = build_data_set_chart_window(window, kinds);
    tick_chart_kinds(chart_parts_, chart_kinds_);
    // The counts are of the grouping column at first, or without a split of each ticked variable's values.
    QStringList columns;
    if (sheet_ >= 0) {
        for (const DataColumn& column : sheets_[static_cast<std::size_t>(sheet_)].columns)
            columns << column.name;
    }
    // counts_column_ starts as the group column chosen in the several-variables window, if any.
    counts_column_ = chosen_group(parts_);
    show_counts_columns(chart_parts_, columns, counts_column_);
    const std::function<void()> draw = app_.command(*this, &DataSetCommands::draw_data_set_charts);
    for (QCheckBox* box : chart_parts_.kinds)
        QObject::connect(box, &QCheckBox::toggled, window, draw);
    QObject::connect(chart_parts_.counts_column, &QComboBox::currentIndexChanged, window, [this, draw] {
        // Only the bar chart of counts draws that column.
        if (ticked_chart_kinds(chart_parts_).contains(bar_chart_of_counts_name))
            draw();
        else
            counts_column_ = chosen_counts_column(chart_parts_);
    });
    window->show();
    draw_data_set_charts();
}

void DataSetCommands::discard_shown_charts()
{
    discard_figures(shown_charts_);
    shown_charts_.clear();
    shown_chart_names_.clear();
    if (window_exists(chart_window_)) clear_data_set_figures(chart_parts_);
    release_freed_memory();
}

void DataSetCommands::close_data_set_charts()
{
    discard_shown_charts();
    // close_data_set_window also calls this when no chart window is open; then only the discard
    // above happens.
    if (!window_exists(chart_window_)) return;
    app_.windows().close(chart_window_);
    chart_parts_ = {};
    // The several-variables window it was opened from takes the input back.
    if (window_exists(window_)) {
        InputGrab::instance().take(window_);
        window_->activateWindow();
    }
}

void DataSetCommands::draw_data_set_charts()
{
    if (!window_exists(chart_window_)) return;
    const QStringList kinds = ticked_chart_kinds(chart_parts_);
    const std::optional<std::size_t> counts_column = chosen_counts_column(chart_parts_);
    std::vector<OwnedFigure> figures;
    QStringList names;
    try {
        // With no sheet nothing is drawn, and the empty result still replaces the shown charts.
        if (sheet_ >= 0) draw_chart_figures(kinds, counts_column, figures, names);
    } catch (...) {
        // A cancel, a refused group or want of memory leaves the window as it was: the figures it shows, and the
        // ticks and the column that drew them.
        if (window_exists(chart_window_)) {
            tick_chart_kinds(chart_parts_, chart_kinds_);
            choose_counts_column(chart_parts_, counts_column_);
        }
        try {
            // Rethrown to pick out a refused group, which is shown as a message; any other
            // failure, such as a cancel or want of memory, leaves this handler for the command
            // boundary.
            throw;
        } catch (const DataSetError& refused) {
            app_.prompts().error(chart_window_, QString::fromUtf8(refused.what()));
            return;
        }
    }
    // The new ticks are remembered even if the chart window was closed during drawing, since
    // events are handled between figures.
    chart_kinds_ = kinds;
    counts_column_ = counts_column;
    if (!window_exists(chart_window_)) return;
    // Old figures are discarded only now, after the new ones exist, so a failed draw never leaves
    // the window empty.
    discard_shown_charts();
    shown_charts_ = show_data_set_figures(chart_parts_, std::move(figures));
    shown_chart_names_ = names;
    // Each figure is saved or copied from its context menu, as in the main chart window.
    for (std::size_t i = 0; i < shown_charts_.size(); ++i)
        add_chart_image_actions(app_, shown_charts_[i], names[static_cast<qsizetype>(i)]);
}

void DataSetCommands::draw_chart_figures(const QStringList& kinds, std::optional<std::size_t> counts_column,
                                         std::vector<OwnedFigure>& figures, QStringList& names)
{
    const DataSet& data = sheets_[static_cast<std::size_t>(sheet_)];
    std::optional<Grouping> grouping;
    // The grouping comes from the current choice in the several-variables window, not from the
    // last computation, so charts follow the window as it is now.
    if (const auto group = chosen_group(parts_)) grouping = group_rows(data, *group);
    const std::vector<std::size_t> variables = ticked_variables(parts_);
    const DataSetCharts set(data, variables, grouping ? &*grouping : nullptr);
    const std::vector<DataSetFigure> planned = set.figures(kinds);
    std::vector<std::size_t> counted;
    // Counts are drawn for the chosen counts column, or for each ticked variable when none is
    // chosen.
    if (kinds.contains(bar_chart_of_counts_name)) counted = counts_column ? std::vector{*counts_column} : variables;
    // Example: 2 planned figures and 3 counted columns make 5, and the bar steps through 0, 0.2,
    // 0.4, 0.6 and 0.8 before ending at 1.
    const std::size_t total = planned.size() + counted.size();
    // With nothing to draw, no progress dialog is opened.
    if (total == 0) return;

    const PlotSettings settings = app_.plot_settings();
    // Each left-out sample is logged. A chart with no figure is logged with its failure and kept
    // out of both lists, so figures and names stay the same length.
    const auto keep = [&](const QString& name, DrawnGroupedChart drawn) {
        for (const QString& sample : drawn.left_out)
            app_.console().line(chart_not_drawn_line(name, sample));
        if (!drawn.figure) {
            app_.console().line(chart_not_drawn_line(name, drawn.failure));
            return;
        }
        // It is drawn into pictures only once it is in sight, not by the drawing QCustomPlot queued as it was made.
        draw_when_laid_out(*drawn.figure);
        figures.push_back(std::move(drawn.figure));
        names << name;
    };
    // Figures are drawn on this thread, one at a time, with the window's events handled between them.
    LongWork work(app_.prompts(), chart_window_, charts_title());
    std::size_t done = 0;
    for (const DataSetFigure& figure : planned) {
        work.step(static_cast<double>(done++) / static_cast<double>(total));
        keep(set.name(figure), set.draw(figure, 5, 4, settings));
    }
    for (std::size_t column : counted) {
        work.step(static_cast<double>(done++) / static_cast<double>(total));
        const FrequencyCounts counts = count_frequencies(data.columns[column].cell_texts(data.rows));
        const QString& column_name = data.columns[column].name;
        DrawnChart drawn = draw_count_bars(column_name, counts.values, 5, 4, settings);
        keep(bar_chart_of_counts_name + QStringLiteral(" - ") + column_name,
             {std::move(drawn.figure), std::move(drawn.failure), {}});
    }
    work.step(1.0);
}

} // namespace da
