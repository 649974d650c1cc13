// The several-variables window's charts and frequency tables driven through its widgets: the chart window of the
// ticked variables by group, the bar chart of counts, the frequency table through the table's outputs, and the
// charts after the table in the window's report.

#include "data_set_window_support.h"
#include "support/app_fixture.h"
#include "support/docx_reader.h"
#include "support/run_client.h"

#include "app/data_set_commands.h"
#include "app/long_work.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <map>
#include <utility>

namespace da::testing {
namespace {

// pandas' and scipy's figures of each variable and group of the class workbook.
const QString class_figures = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/data_set/class_expected.txt");

// The fixture's figures by variable, group and measure.
std::map<std::tuple<QString, QString, QString>, QString> expected_figures()
{
    // Reads the tab-separated figures file into a map keyed by variable, group and measure. If the
    // file fails to open, the test is marked failed but goes on with an empty map, so the later
    // at() lookups throw.
    std::map<std::tuple<QString, QString, QString>, QString> figures;
    QFile file(class_figures);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops blank lines, including the empty piece after the final newline. Lines
    // that start with # carry no figures.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u'\t');
        figures[{parts[0], parts[1], parts[2]}] = parts[3];
    }
    return figures;
}

// Adds helpers for the chart window on top of the shared window fixture. They find the chart
// window afresh on each call instead of holding a pointer to it.
class DataSetChartsTest : public DataSetWindowFixture
{
protected:
    // The class workbook with "قد" and "وزن" ticked and split by "جنسیت", its chart window opened.
    SecondaryWindow* open_height_and_weight_charts_by_sex()
    {
        // Opening the workbook comes first, because the variable list and the group box are filled
        // from it. The group is chosen before the button is clicked so the charts open already
        // split by جنسیت.
        open_class_workbook();
        tick(u"قد"_qs);
        tick(u"وزن"_qs);
        choose_in("data_set_group", u"جنسیت"_qs);
        part<QPushButton>("show_data_set_charts")->click();
        return chart_window();
    }

    SecondaryWindow* chart_window() const
    {
        // A window closed by Esc can stay among the top-level widgets until deletions are flushed.
        // The is_destroyed check and the title therefore pick out the live chart window, and
        // nullptr means none is open.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<SecondaryWindow*>(top);
            if (window && !window->is_destroyed() && window->windowTitle() == u"نمودارها"_qs) return window;
        }
        return nullptr;
    }
    void choose_in(const char* combo, const QString& text) const
    {
        // findText gives -1 for a missing entry, and setting -1 leaves the box with no current
        // item. The assertion catches that, though it only returns from this helper, not from the
        // test.
        auto* box = part<QComboBox>(combo);
        box->setCurrentIndex(box->findText(text));
        ASSERT_GE(box->currentIndex(), 0) << text.toStdString();
    }
    void tick_chart(const QString& kind, bool ticked = true) const
    {
        // Each chart kind's check box has the kind's label as its object name, for example
        // "Boxplot". Checking it makes the commands redraw the figures.
        auto* box = find_named<QCheckBox>(chart_window(), kind);
        ASSERT_NE(box, nullptr) << kind.toStdString();
        box->setChecked(ticked);
    }
    QStringList shown_titles() const
    {
        QStringList titles;
        // The figures are held by QPointer, so a deleted one yields an empty title. The list then
        // still has one entry per shown chart.
        for (const QPointer<QCustomPlot>& figure : app->data_set_commands().shown_charts())
            titles << (figure ? figure_title(*figure)->text() : QString());
        return titles;
    }
    QStringList table_row(int row) const
    {
        // Reads the display text of every column in one row. A row past the end gives invalid
        // indexes and so empty texts.
        const QAbstractItemModel* model = part<QTableView>("data_set_table")->model();
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->data(model->index(row, c)).toString();
        return texts;
    }
};

TEST_F(DataSetChartsTest, TheChartWindowDrawsTheTickedKindsOfTheTickedVariablesByGroup)
{
    SecondaryWindow* charts = open_height_and_weight_charts_by_sex();
    ASSERT_NE(charts, nullptr);
    EXPECT_TRUE(window_exists(app->data_set_commands().chart_window()));
    EXPECT_EQ(InputGrab::instance().holder(), charts);
    EXPECT_EQ(charts->layoutDirection(), Qt::RightToLeft);
    QStringList kinds;
    // findChildren returns the boxes in creation order, so the list below also fixes the order of
    // the kinds in the window. Every kind starts unticked.
    for (QCheckBox* box : charts->findChildren<QCheckBox*>()) {
        kinds << box->text();
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(kinds, (QStringList{"Boxplot", "Violin Plot", "Histogram", "Mean and 95% CI", "Q-Q Plot",
                                  "Bar Chart of Counts"}));
    EXPECT_TRUE(app->data_set_commands().shown_charts().empty());

    // A box per group, in the order the groups first appear, with pandas' quartiles.
    tick_chart("Boxplot");
    // Each kind draws one figure per ticked variable, named "kind - variable" and titled with the
    // variable alone.
    EXPECT_EQ(app->data_set_commands().shown_chart_names(), (QStringList{u"Boxplot - قد"_qs, u"Boxplot - وزن"_qs}));
    EXPECT_EQ(shown_titles(), (QStringList{u"قد"_qs, u"وزن"_qs}));
    const auto figures = expected_figures();
    // The first figure is the height one, as the names above show.
    QCustomPlot* heights = app->data_set_commands().shown_charts().front();
    ASSERT_NE(heights, nullptr);
    auto* boxes = qobject_cast<QCPStatisticalBox*>(heights->plottable(0));
    ASSERT_NE(boxes, nullptr);
    // There is one box per group. Its key is the group's position plus one, so پسر sits at 1 and
    // دختر at 2.
    ASSERT_EQ(boxes->data()->size(), 2);
    const QString groups[] = {u"پسر"_qs, u"دختر"_qs};
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(groups[g].toStdString());
        // The data container is sorted by key, so stepping g places from the start reaches the
        // g-th group.
        const QCPStatisticalBoxData& box = *(boxes->data()->constBegin() + g);
        EXPECT_EQ(box.key, g + 1);
        EXPECT_DOUBLE_EQ(box.median, figures.at({u"قد"_qs, groups[g], "median"}).toDouble());
        EXPECT_DOUBLE_EQ(box.lowerQuartile, figures.at({u"قد"_qs, groups[g], "q1"}).toDouble());
        EXPECT_DOUBLE_EQ(box.upperQuartile, figures.at({u"قد"_qs, groups[g], "q3"}).toDouble());
    }

    // Small multiples per variable and group; means with their intervals.
    tick_chart("Histogram");
    tick_chart("Mean and 95% CI");
    // The histograms give one figure per variable and group (2 × 2 = 4). The means give one figure
    // per variable. With the two box figures that makes eight.
    EXPECT_EQ(shown_titles(), (QStringList{u"قد"_qs, u"وزن"_qs, u"قد — پسر"_qs, u"قد — دختر"_qs, u"وزن — پسر"_qs,
                                           u"وزن — دختر"_qs, u"قد"_qs, u"وزن"_qs}));
    // Index 6 skips the two box figures and the four histograms, which leaves the height means.
    QCustomPlot* means = app->data_set_commands().shown_charts()[6];
    // The means figure draws its markers as plottable 0 and its error bars as plottable 1. Both
    // must have these types.
    auto* markers = qobject_cast<QCPGraph*>(means->plottable(0));
    auto* bars = qobject_cast<QCPErrorBars*>(means->plottable(1));
    ASSERT_TRUE(markers && bars);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(groups[g].toStdString());
        const double mean = markers->data()->at(g)->value;
        EXPECT_NEAR(mean, figures.at({u"قد"_qs, groups[g], "mean"}).toDouble(), 1e-9);
        // The interval is rebuilt from the mean and both error lengths at two decimals, in the
        // fixture's quoted bracket form. For example, a mean of 170 with errors of 2.5 gives
        // "'[167.50, 172.50]'".
        const QString interval = QStringLiteral("'[%1, %2]'")
                                     .arg(mean - bars->data()->at(g).errorMinus, 0, 'f', 2)
                                     .arg(mean + bars->data()->at(g).errorPlus, 0, 'f', 2);
        EXPECT_EQ(interval, figures.at({u"قد"_qs, groups[g], "ci"}));
    }

    // The counts of the grouping column at first, chosen in the chart window itself whatever the window behind it
    // has under the frequencies.
    choose_in("data_set_frequency_column", u"نام"_qs);
    auto* counts_column = find_named<QComboBox>(charts, QStringLiteral("data_set_counts_column"));
    ASSERT_NE(counts_column, nullptr);
    EXPECT_EQ(counts_column->currentText(), u"جنسیت"_qs);
    // The other kinds are unticked so that the bar chart is the only figure left.
    tick_chart("Histogram", false);
    tick_chart("Boxplot", false);
    tick_chart("Mean and 95% CI", false);
    tick_chart("Bar Chart of Counts");
    ASSERT_EQ(app->data_set_commands().shown_chart_names(), (QStringList{u"Bar Chart of Counts - جنسیت"_qs}));
    // Counts the bars of one figure and sums their heights. It returns {0, 0} after a failed
    // expectation if plottable 0 is not a bar plot.
    const auto bars_of = [&](std::size_t figure) {
        std::pair<int, double> bars{0, 0.0}; // how many, and their sum
        auto* counts = qobject_cast<QCPBars*>(app->data_set_commands().shown_charts().at(figure)->plottable(0));
        EXPECT_NE(counts, nullptr);
        if (!counts) return bars;
        for (auto bar = counts->data()->constBegin(); bar != counts->data()->constEnd(); ++bar) {
            ++bars.first;
            bars.second += bar->value;
        }
        return bars;
    };
    // Two groups, and their counts add to 38 because two of the 40 rows have no group.
    EXPECT_EQ(bars_of(0), (std::pair<int, double>{2, 38})) << "40 rows, 2 without a value";
    // Each ticked variable's values: pandas counts 40 heights of 38 values and 39 weights of 39.
    counts_column->setCurrentIndex(0);
    ASSERT_EQ(app->data_set_commands().shown_chart_names(),
              (QStringList{u"Bar Chart of Counts - قد"_qs, u"Bar Chart of Counts - وزن"_qs}));
    // Heights: 38 distinct values whose counts add to 40. Weights: 39 distinct values, each
    // counted once.
    EXPECT_EQ(bars_of(0), (std::pair<int, double>{38, 40}));
    EXPECT_EQ(bars_of(1), (std::pair<int, double>{39, 39}));
    counts_column->setCurrentIndex(counts_column->findText(u"جنسیت"_qs));
    ASSERT_EQ(app->data_set_commands().shown_chart_names(), (QStringList{u"Bar Chart of Counts - جنسیت"_qs}));

    // Esc closes it; the several-variables window takes the input back, and the ticks are kept for the next time.
    QTest::keyClick(charts, Qt::Key_Escape);
    flush_deletions();
    EXPECT_EQ(chart_window(), nullptr);
    EXPECT_EQ(InputGrab::instance().holder(), window());
    EXPECT_TRUE(app->data_set_commands().shown_charts().empty());
    part<QPushButton>("show_data_set_charts")->click();
    ASSERT_NE(chart_window(), nullptr);
    EXPECT_TRUE(find_named<QCheckBox>(chart_window(), "Bar Chart of Counts")->isChecked());
    EXPECT_EQ(app->data_set_commands().shown_charts().size(), 1u);
    // Closing the several-variables window closes its chart window too.
    app->close_data_set_window();
    flush_deletions();
    EXPECT_EQ(chart_window(), nullptr);
}

TEST_F(DataSetChartsTest, FiguresAreDrawnUnderTheProgressDialogAndSavedOrCopiedFromTheirContextMenu)
{
    SecondaryWindow* charts = open_height_and_weight_charts_by_sex();
    ASSERT_NE(charts, nullptr);
    QStringList titles;
    // The hook runs for every progress dialog. Collecting titles shows that ticking one kind opens
    // exactly one dialog.
    prompts.on_long_work([&titles](Progress&, QDialog& dialog) { titles << dialog.windowTitle(); });
    tick_chart("Boxplot");
    EXPECT_EQ(titles, QStringList{u"رسم نمودارها"_qs});
    const QStringList boxes = {u"Boxplot - قد"_qs, u"Boxplot - وزن"_qs};
    ASSERT_EQ(app->data_set_commands().shown_chart_names(), boxes);
    const QPointer<QCustomPlot> first = app->data_set_commands().shown_charts().front();

    // A cancel leaves the window as it was: its figures, its ticks and the column of its counts.
    prompts.on_long_work([](Progress&, QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [shown = QPointer<QDialog>(&dialog)] {
            if (shown) find_named<QPushButton>(shown.data(), QStringLiteral("cancel_work"))->click();
        });
    });
    tick_chart("Histogram");
    // A cancelled draw puts the tick back. The figures stay the very same objects, which the
    // comparison with the earlier QPointer shows.
    EXPECT_FALSE(find_named<QCheckBox>(charts, QStringLiteral("Histogram"))->isChecked());
    auto* counts_column = find_named<QComboBox>(charts, QStringLiteral("data_set_counts_column"));
    tick_chart("Bar Chart of Counts");
    EXPECT_FALSE(find_named<QCheckBox>(charts, QStringLiteral("Bar Chart of Counts"))->isChecked());
    EXPECT_EQ(app->data_set_commands().shown_chart_names(), boxes);
    EXPECT_EQ(app->data_set_commands().shown_charts().front(), first);
    // No work is left running after a cancel.
    EXPECT_FALSE(LongWork::under_way());
    // An empty hook lets the following draws finish.
    prompts.on_long_work({});
    tick_chart("Bar Chart of Counts");
    // The counts column is first set to each ticked variable without a cancel. The next change is
    // then cancelled, and the box stays on its first entry.
    counts_column->setCurrentIndex(0);
    prompts.on_long_work([](Progress&, QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [shown = QPointer<QDialog>(&dialog)] {
            if (shown) find_named<QPushButton>(shown.data(), QStringLiteral("cancel_work"))->click();
        });
    });
    counts_column->setCurrentIndex(counts_column->findText(u"جنسیت"_qs));
    EXPECT_EQ(counts_column->currentIndex(), 0) << "each ticked variable, as drawn";
    EXPECT_EQ(app->data_set_commands().shown_chart_names().back(), u"Bar Chart of Counts - وزن"_qs);
    prompts.on_long_work({});

    // Each figure is saved as PNG, SVG or PDF, under the name of its chart, or copied, as in the main chart window.
    QCustomPlot* heights = app->data_set_commands().shown_charts().front();
    // With ActionsContextMenu a right click lists the figure's own actions. The test triggers them
    // directly by object name.
    EXPECT_EQ(heights->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Clearing the prompts makes the single message checked here the one from saving. The answered
    // name's .pdf extension picks the PDF format.
    prompts.clear();
    prompts.answer(out("heights.pdf"));
    find_named<QAction>(heights, QStringLiteral("save_chart_image"))->trigger();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages().front().text, u"تصویر با موفقیت ذخیره شد."_qs);
    // pdfinfo prints the document's Title metadata, which carries the chart's name.
    const ClientRun info = run_client(QStringLiteral("pdfinfo"), {out("heights.pdf")});
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression(u"Title: +Boxplot - قد\n"_qs)))
        << info.out.toStdString();
    // The clipboard is emptied first, so a non-null image can only come from the copy action.
    QApplication::clipboard()->clear();
    find_named<QAction>(heights, QStringLiteral("copy_chart_image"))->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

TEST_F(DataSetChartsTest, AFrequencyTableGoesThroughTheTablesOutputsWithItsChartInTheReport)
{
    open_class_workbook();
    choose_in("data_set_frequency_column", u"جنسیت"_qs);
    part<QPushButton>("show_frequency_table")->click();
    EXPECT_EQ(heading(), (QStringList{u"مقدار"_qs, u"فراوانی"_qs, u"درصد"_qs, u"درصد معتبر"_qs, u"درصد تجمعی"_qs}));
    // Persian order: پسر before دختر; the two rows without a value are missing, and every row is in the sum.
    EXPECT_EQ(table_row(0).mid(0, 2), (QStringList{u"پسر"_qs, "19"}));
    EXPECT_EQ(table_row(1).mid(0, 2), (QStringList{u"دختر"_qs, "19"}));
    EXPECT_EQ(table_row(2).mid(0, 3), (QStringList{u"گمشده"_qs, "2", "5.0"}));
    EXPECT_EQ(table_row(3).mid(0, 3), (QStringList{u"جمع"_qs, "40", "100.0"}));
    auto* table = part<QTableView>("data_set_table");
    // Selecting a count cell leaves sending disabled.
    table->setCurrentIndex(table->model()->index(0, 1));
    EXPECT_FALSE(part<QPushButton>("send_data_set_values")->isEnabled()) << "a count is no variable";

    part<QPushButton>("copy_data_set_table")->click();
    EXPECT_TRUE(
        QApplication::clipboard()->mimeData()->text().startsWith(u"مقدار\tفراوانی\tدرصد\tدرصد معتبر\tدرصد تجمعی\n"_qs));
    prompts.answer(out("counts.xlsx"));
    part<QPushButton>("save_data_set_results")->click();
    // Python with openpyxl reads the saved sheet. Row 3 is the missing row, after the header and
    // the two groups.
    const ClientRun read = run_client(system_python, {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print([[cell.value for cell in row] for row in sheet.iter_rows()][3][:3])
)"),
                                                      out("counts.xlsx")});
    // The percent comes back as the number 5, not as the table's text "5.0".
    EXPECT_EQ(QString::fromUtf8(read.out), u"['گمشده', 2, 5]\n"_qs);

    // The report: the frequency table, then its bar chart when it is ticked in the chart window.
    part<QPushButton>("show_data_set_charts")->click();
    tick_chart("Bar Chart of Counts");
    tick_chart("Boxplot");
    QTest::keyClick(chart_window(), Qt::Key_Escape);
    flush_deletions();
    prompts.answer(out("counts.docx"));
    part<QPushButton>("save_data_set_report")->click();
    // Each block carries its paragraph style, its text and its count of pictures.
    std::vector<DocxBlock> blocks = read_docx_blocks(out("counts.docx"));
    QStringList headings;
    for (const DocxBlock& block : blocks) {
        if (block.style.startsWith(QStringLiteral("Heading"))) headings << block.text;
    }
    // The box plot is left out, and the only chart heading is the bar chart of the frequency
    // column.
    EXPECT_EQ(headings, (QStringList{u"جدول فراوانی"_qs, u"جنسیت"_qs, u"Bar Chart of Counts - جنسیت"_qs}));
    // Exactly one picture falls in the last two blocks, so the chart comes after the table.
    EXPECT_EQ(blocks.back().pictures + blocks[blocks.size() - 2].pictures, 1);

    // The descriptives of a variable by group take its place, with the box plots after their table.
    tick(u"قد"_qs);
    choose_in("data_set_group", u"جنسیت"_qs);
    part<QPushButton>("compute_data_set")->click();
    prompts.answer(out("heights.docx"));
    part<QPushButton>("save_data_set_report")->click();
    headings.clear();
    int pictures = 0;
    for (const DocxBlock& block : read_docx_blocks(out("heights.docx"))) {
        if (block.style.startsWith(QStringLiteral("Heading"))) headings << block.text;
        pictures += block.pictures;
    }
    EXPECT_EQ(headings, (QStringList{u"آمار توصیفی"_qs, u"Boxplot - قد"_qs}));
    EXPECT_EQ(pictures, 1);
    // Drawing and saving the figures leaves no files behind in the temporary folder.
    EXPECT_TRUE(temp_dir_is_empty());
}

} // namespace
} // namespace da::testing
