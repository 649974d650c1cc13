/*
 * Drives the app's two Word report paths, the chart window's save button and the Word export
 * window's save button, through the fixture's scripted prompts. Each test reads the written .docx
 * back as blocks and compares it with an expected layout. expect_report builds that layout: a
 * header, an optional data paragraph, then for each chart a Heading 2 and, when drawn, a picture.
 * A dialog answer is queued with prompts.answer before a button is pressed, because the save
 * dialog consumes it, and prompts.clear resets the recorded calls between steps. The tests also
 * check console lines, temporary files and which windows stay open.
 */
#include "support/app_fixture.h"
#include "support/docx_reader.h"

#include "charts/ui/figures.h"
#include "reports/temp_files.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <qcustomplot.h>

namespace da::testing {
namespace {

// Message texts are compared exactly, so any change to the app's wording must be repeated here.
const QString word_saved = QStringLiteral("فایل Word با موفقیت ذخیره شد.");
const QString nothing_drawn = QStringLiteral("هیچ نموداری رسم نشد؛ فایل ذخیره نشد.");
// The success box of a report that lost some of its charts.
QString saved_without(int failed, int chosen)
{
    // Appends a line to the success text, with the failed count in %1 and the chosen count in %2;
    // for example, saved_without(1, 3) fills in 1 and then 3.
    return word_saved + QStringLiteral("\n%1 نمودار از %2 نمودار رسم نشد.").arg(failed).arg(chosen);
}
// The Heading 1 title and the Normal paragraph after it, the two blocks that every report must
// start with.
const QString header_title = QStringLiteral("نمودارهای تحلیل داده");
const QString header_text = QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:");

class ReportsTest : public OutputAppTest
{
protected:
    // Ticks each check box whose object name is in names; the tests pass chart names.
    static void tick(QWidget* window, const QStringList& names)
    {
        for (const QString& name : names)
            find_named<QCheckBox>(window, name)->setChecked(true);
    }
    void press_save_in_chart_window()
    {
        find_named<QPushButton>(app->plot_window(), QStringLiteral("save_plots_to_word"))->click();
    }
    void press_save_in_word_export()
    {
        find_named<QPushButton>(app->word_export_window(), QStringLiteral("save_selected_plots_to_word"))->click();
    }

    // Checks the block sequence of a report: header, then a section per chart (picture or none).
    static void expect_report(const std::vector<DocxBlock>& blocks, const QString& data_text,
                              const std::vector<std::pair<QString, bool>>& sections)
    {
        // These two header blocks are expected whatever the data and the charts are.
        std::vector<std::pair<QString, QString>> expected = {{"Heading 1", header_title}, {"Normal", header_text}};
        // An empty data_text means no data paragraph is expected, as in the first test's second
        // report, where every entry is blank.
        if (!data_text.isEmpty()) expected.push_back({"Normal", data_text});
        for (const auto& [name, has_picture] : sections) {
            expected.push_back({"Heading 2", name});
            // A drawn chart adds a picture paragraph and then an empty Normal paragraph; a failed
            // chart keeps only its heading. For example, {{"Histogram", false}, {"ECDF", true}}
            // expects the Histogram heading, the ECDF heading, the picture and then an empty
            // paragraph.
            if (has_picture) {
                expected.push_back({"Normal", "<picture>"});
                expected.push_back({"Normal", ""});
            }
        }
        std::vector<std::pair<QString, QString>> actual;
        for (const DocxBlock& block : blocks) {
            // A picture block is recorded as a marker instead of its text, so the vector equality
            // below checks order and styles without depending on image content.
            actual.push_back({block.style, block.pictures ? QStringLiteral("<picture>") : block.text});
            if (block.pictures) {
                // Each picture must be 6 inches wide and more than 3 inches tall.
                EXPECT_NEAR(block.picture_width_inches, 6.0, 1e-6);
                EXPECT_GT(block.picture_height_inches, 3.0);
            }
        }
        EXPECT_EQ(actual, expected);
    }
};

TEST_F(ReportsTest, ChartWindowReportHoldsTheHeaderAndEveryShownChart)
{
    set_entry_texts({"1", "2.5", "4"});
    show_charts({"Histogram", "Line Plot", "Bar Chart"});
    ASSERT_EQ(app->plot_canvases().size(), 3u);
    // Here the blank third entry is dropped and each value is shown with one decimal place, so the
    // report shows [1.0, 2.5, 7.0], not the values the charts were drawn from.
    set_entry_texts({"1", "2.5", "", "7"}); // the data paragraph is read when saving
    prompts.answer(out("report.docx"));
    press_save_in_chart_window();
    // The first recorded call of the press is the save dialog; its suffix and three filters are
    // checked in order.
    const PromptCall& dialog = prompts.calls().front();
    ASSERT_EQ(dialog.kind, PromptCall::Kind::SaveFile);
    EXPECT_EQ(dialog.default_suffix, QStringLiteral(".docx"));
    ASSERT_EQ(dialog.filters.size(), 3u);
    EXPECT_EQ(dialog.filters[0].name, QStringLiteral("Word files"));
    EXPECT_EQ(dialog.filters[0].pattern, QStringLiteral("*.docx"));
    EXPECT_EQ(dialog.filters[1].name, QStringLiteral("PDF files"));
    EXPECT_EQ(dialog.filters[1].pattern, QStringLiteral("*.pdf"));
    // For the catch-all filter only the pattern is checked, not the name.
    EXPECT_EQ(dialog.filters[2].pattern, QStringLiteral("*.*"));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, word_saved);
    // The list is wrapped in the Unicode directional isolate marks U+2066 and U+2069, so it keeps
    // left-to-right order inside the right-to-left text.
    expect_report(read_docx_blocks(out("report.docx")), QStringLiteral("داده‌ها: \u2066[1.0, 2.5, 7.0]\u2069"),
                  {{"Histogram", true}, {"Line Plot", true}, {"Bar Chart", true}});
    // After a successful save no temporary image remains, either on disk or in the app's list.
    EXPECT_TRUE(temp_dir_is_empty());
    EXPECT_TRUE(app->temp_files().paths().isEmpty());
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_TRUE(window_exists(app->plot_window())) << "the chart window stays open";

    // A second report writes the same figures again, with the data of its own moment.
    set_entry_texts({"", "", "", ""});
    // Clearing lets the second report's prompts be checked alone.
    prompts.clear();
    prompts.answer(out("again.docx"));
    press_save_in_chart_window();
    expect_report(read_docx_blocks(out("again.docx")), QString(),
                  {{"Histogram", true}, {"Line Plot", true}, {"Bar Chart", true}});
}

TEST_F(ReportsTest, ChartWindowReportKeepsTheHeadingOfAChartThatFails)
{
    set_entry_texts({"1", "2"});
    show_charts({"Histogram", "ECDF"});
    delete app->plot_canvases()[0].figure.data(); // the first chart can no longer be written
    prompts.answer(out("report.docx"));
    press_save_in_chart_window();
    // The failed Histogram keeps its heading but gets no picture, and the box says 1 of 2 charts
    // was not drawn.
    expect_report(read_docx_blocks(out("report.docx")), QStringLiteral("داده‌ها: \u2066[1.0, 2.0]\u2069"),
                  {{"Histogram", false}, {"ECDF", true}});
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, saved_without(1, 2));
    ASSERT_EQ(console.lines().size(), 1);
    // Only the prefix with the chart name is compared; the rest of the line is the error's own
    // description.
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("خطا در ذخیره نمودار Histogram: ")));
    EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(ReportsTest, ChartWindowReportWarnsWithoutChartsCancelsAndFailsCleanly)
{
    // Every chart failed to draw: nothing to save.
    set_entry_texts({"-1", "2"});
    // The -1 makes the pie fail to draw, so the chart window has nothing to save.
    show_charts({"Pie Chart"});
    // This drops the draw failure's console line, so the exact console check at the end covers
    // only the save steps.
    console.clear();
    press_save_in_chart_window();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(prompts.messages()[0].text,
              QStringLiteral("هیچ نموداری برای ذخیره‌سازی وجود ندارد."));
    // The warning is itself a recorded call, so a count of one means no save dialog was opened.
    EXPECT_EQ(prompts.calls().size(), 1u) << "no dialog";

    // Closing both windows and flushing deletions lets show_charts open a fresh chart window that
    // holds only the line plot.
    app->plot_window()->close();
    app->plot_selection_window()->close();
    flush_deletions();
    show_charts({"Line Plot"});
    prompts.clear();
    // An empty answer cancels the save dialog: no message appears and no temporary file is left.
    prompts.answer(std::nullopt);
    press_save_in_chart_window();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_TRUE(temp_dir_is_empty());

    prompts.clear();
    prompts.answer(out_dir.path()); // a directory cannot be written as a file
    press_save_in_chart_window();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].title, QStringLiteral("خطا"));
    EXPECT_TRUE(prompts.messages()[0].text.startsWith(QStringLiteral("خطا در ذخیره فایل Word: ")));
    // The console names the command and the failure, nothing that was not where it happened.
    const QString failure = prompts.messages()[0].text.mid(QStringLiteral("خطا در ذخیره فایل Word: ").size());
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("Failure in save_plots_to_word: ") + failure});
    EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(ReportsTest, WordExportWindowWritesTickedChartsInCatalogueOrder)
{
    // -1 is the value the pie refuses; the histogram and the scatter plot still draw.
    set_entry_texts({"3", "-1", "4"});
    open_word_export();
    ASSERT_TRUE(window_exists(app->word_export_window()));
    EXPECT_EQ(app->word_export_window()->windowTitle(), QStringLiteral("انتخاب نمودارها برای Word"));
    EXPECT_EQ(find_named<QPushButton>(app->word_export_window(), QStringLiteral("save_selected_plots_to_word"))->text(),
              QStringLiteral("ذخیره نمودارها در Word"));
    // The boxes are ticked in a different order from the report, which lists Histogram before
    // Scatter Plot, so sections follow the window's catalogue and not the order of ticking.
    tick(app->word_export_window(), {"Pie Chart", "Scatter Plot", "Histogram"});
    prompts.answer(out("export.docx"));
    press_save_in_word_export();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, saved_without(1, 3));
    // The pie fails on the negative value and leaves nothing behind.
    expect_report(read_docx_blocks(out("export.docx")), QStringLiteral("داده‌ها: \u2066[3.0, -1.0, 4.0]\u2069"),
                  {{"Histogram", true}, {"Scatter Plot", true}});
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("خطا در رسم نمودار Pie Chart: ")));
    EXPECT_TRUE(temp_dir_is_empty());
    // No figure drawn for the report stays open afterwards.
    EXPECT_EQ(open_figure_count(), 0);
    EXPECT_TRUE(window_exists(app->word_export_window())) << "the window stays open with its ticks";
    // Each ticked box adds 1, and all three ticks remain, including the failed pie.
    int ticked = 0;
    for (auto* box : app->word_export_window()->findChildren<QCheckBox*>())
        ticked += box->isChecked();
    EXPECT_EQ(ticked, 3);
}

// A report in which no chart could be drawn is refused before the save dialog: an error box and no file.
TEST_F(ReportsTest, NoReportWhenNoChartCouldBeDrawn)
{
    set_entry_texts({"-1", "2"});
    show_charts({"Histogram", "ECDF"});
    // Deleting every shown figure makes each chart in the chart window fail to write.
    for (const PlotCanvas& shown : app->plot_canvases())
        delete shown.figure.data();
    // Cleared so that the count of three below is the two deleted charts plus the refused pie.
    console.clear();
    press_save_in_chart_window();

    open_word_export();
    tick(app->word_export_window(), {"Pie Chart"}); // no pie of a negative value
    press_save_in_word_export();

    // Each press ends at the error box, so there are exactly two calls and neither is a save
    // dialog.
    ASSERT_EQ(prompts.calls().size(), 2u) << "no save dialog";
    for (const PromptCall& call : prompts.calls()) {
        EXPECT_EQ(call.kind, PromptCall::Kind::Message);
        EXPECT_EQ(call.message_kind, MessageKind::Error);
        EXPECT_EQ(call.title, QStringLiteral("خطا"));
        EXPECT_EQ(call.text, nothing_drawn);
    }
    EXPECT_EQ(console.lines().size(), 3) << "each failed chart still has its console line";
    // Nothing at all is written to the output folder.
    EXPECT_TRUE(QDir(out_dir.path()).isEmpty());
    EXPECT_TRUE(temp_dir_is_empty());
}

TEST_F(ReportsTest, WordExportWindowChecksTicksBeforeDataAndReportsItsOwnWriteError)
{
    open_word_export();
    // With nothing ticked, the tick warning is shown.
    press_save_in_word_export();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(prompts.messages()[0].text, QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));

    tick(app->word_export_window(), {"ECDF"});
    prompts.clear();
    // With a tick but no data, the data error appears before any dialog, so ticks are checked
    // before data.
    press_save_in_word_export();
    ASSERT_EQ(prompts.calls().size(), 1u) << "no dialog without data";
    EXPECT_EQ(prompts.messages()[0].title, QStringLiteral("خطا"));
    EXPECT_EQ(prompts.messages()[0].text,
              QStringLiteral("هیچ داده‌ای برای رسم نمودار وجود ندارد."));

    set_entry_texts({"5"});
    prompts.clear();
    // A path inside a folder that does not exist makes the write fail after the dialog.
    prompts.answer(out_dir.filePath("missing/x.docx"));
    press_save_in_word_export();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.messages()[0].text.startsWith(QStringLiteral("خطا در ذخیره فایل: ")));
    // As in the chart window's report: the console says which command failed and why.
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("Failure in save_selected_plots_to_word: ")));
    EXPECT_TRUE(temp_dir_is_empty());

    // Closing destroys the window, so after reopening the earlier tick is gone.
    app->word_export_window()->close();
    flush_deletions();
    open_word_export();
    for (auto* box : app->word_export_window()->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << "every opening starts unticked";
}

} // namespace
} // namespace da::testing
