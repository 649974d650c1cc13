// The outputs around the reports: the results table in the Word export window's report, reports as PDF, the
// results as a workbook, a single chart as an image file or on the clipboard, and the results table on the
// clipboard. Files are read back with other programs: python-docx, poppler's pdfinfo and pdftotext, librsvg.

#include "support/app_fixture.h"

#include "analysis/results.h"
#include "analysis/results_table.h"
#include "charts/ui/chart_export.h"
#include "reports/temp_files.h"
#include "support/pdf_text.h"
#include "support/run_client.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <map>

namespace da::testing {
namespace {

// Runs a program and gives its standard output; fails the test when it does not end well.
QByteArray run_program(const QString& program, const QStringList& arguments)
{
    const ClientRun run = run_client(program, arguments);
    return run.ok() ? run.out : QByteArray();
}

// What python-docx reads of a Word file: its blocks in order and its tables (see read_docx_tables.py).
QJsonObject docx_tables(const QString& path)
{
    return QJsonDocument::fromJson(run_program("/usr/bin/python3", {DA_TEST_DATA_DIR "/read_docx_tables.py", path}))
        .object();
}

// pdfinfo's lines with their runs of spaces made single.
QString pdf_info(const QString& path)
{
    QStringList lines = QString::fromUtf8(run_program(QStringLiteral("pdfinfo"), {path})).split(u'\n');
    for (QString& line : lines)
        line = line.simplified();
    return lines.join(u'\n');
}

class ReportOutputsTest : public OutputAppTest
{
protected:
    // Mean, median and outliers of three values.
    void calculate()
    {
        set_entry_texts({"3", "-1", "4"});
        for (int option : {0, 1, 13})
            app->analysis_options()[option].second = true;
        app->calculate();
    }
    // The pairs the results table shows, read from its cells.
    std::vector<QStringList> shown_pairs() const
    {
        std::vector<QStringList> pairs;
        QTreeWidget* tree = app->result_tree();
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            for (int c : {0, 2}) {
                const QTreeWidgetItem* item = tree->topLevelItem(r);
                if (!item->text(c).isEmpty()) pairs.push_back({item->text(c), item->text(c + 1)});
            }
        }
        return pairs;
    }
    QCheckBox* results_box() const
    {
        return find_named<QCheckBox>(app->word_export_window(), QStringLiteral("results_table_in_report"));
    }
    void save_word_export(const QString& path, const QStringList& charts, bool results)
    {
        open_word_export();
        for (const QString& name : charts)
            find_named<QCheckBox>(app->word_export_window(), name)->setChecked(true);
        results_box()->setChecked(results);
        prompts.answer(path);
        find_named<QPushButton>(app->word_export_window(), QStringLiteral("save_selected_plots_to_word"))->click();
    }
    QAction* chart_action(int chart, const QString& name) const
    {
        return find_named<QAction>(app->plot_canvases().at(std::size_t(chart)).figure.data(), name);
    }
};

// Headings and a small table, then two charts six inches wide of 4.5 inches each, the first on the first page as
// in the Word document: two pages.
constexpr int export_pages = 2;

TEST_F(ReportOutputsTest, ResultsTableGoesIntoTheWordReportAsARightToLeftTable)
{
    open_word_export();
    ASSERT_TRUE(results_box());
    EXPECT_EQ(results_box()->text(), QStringLiteral("جدول نتایج در گزارش بیاید"));
    EXPECT_FALSE(results_box()->isEnabled()) << "no results yet";
    EXPECT_EQ(results_box()->toolTip(), QStringLiteral("ابتدا تحلیل‌ها را محاسبه کنید."));
    app->word_export_window()->close();
    flush_deletions();

    calculate();
    save_word_export(out("with.docx"), {"Histogram"}, true);
    EXPECT_EQ(prompts.messages().back().text, QStringLiteral("فایل Word با موفقیت ذخیره شد."));
    const QJsonObject report = docx_tables(out("with.docx"));
    const QJsonArray body = report["body"].toArray();
    ASSERT_GE(body.size(), 6);
    EXPECT_TRUE(body[2].toString().startsWith(QStringLiteral("p:Normal:داده‌ها: ")));
    EXPECT_EQ(body[3].toString(), QStringLiteral("p:Heading 2:نتایج آماری"));
    EXPECT_EQ(body[4].toString(), "table");
    EXPECT_EQ(body[5].toString(), "p:Heading 2:Histogram");

    const QJsonObject table = report["tables"][0].toObject();
    EXPECT_EQ(table["style"].toString(), "Table Grid");
    EXPECT_TRUE(table["right_to_left"].toBool());
    EXPECT_EQ(table["borders"].toArray(), (QJsonArray{"top", "left", "bottom", "right", "insideH", "insideV"}));
    std::vector<QStringList> expected = {{QStringLiteral("نام"), QStringLiteral("مقدار")}};
    for (const QStringList& pair : shown_pairs())
        expected.push_back(pair);
    ASSERT_EQ(expected.size(), 4u);
    const QJsonArray rows = table["rows"].toArray();
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < 2; ++c) {
            const QJsonObject cell = rows[r][c].toObject();
            const QString text = expected[std::size_t(r)][c];
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(cell["text"].toString().toUcs4(), text.toUcs4());
            EXPECT_EQ(cell["bold"].toBool(), r == 0);
            // Persian cells run right to left from the right edge; numbers are left to right, aligned right.
            const bool persian = text.front().direction() == QChar::DirAL;
            EXPECT_EQ(cell["bidi"].toBool(), persian);
            EXPECT_EQ(cell["align"].toString(), persian ? QString() : QStringLiteral("RIGHT (2)"));
        }
    }

    // Every opening starts unticked, and unticked there is no table.
    app->word_export_window()->close();
    flush_deletions();
    open_word_export();
    EXPECT_TRUE(results_box()->isEnabled());
    EXPECT_FALSE(results_box()->isChecked());
    app->word_export_window()->close();
    flush_deletions();
    save_word_export(out("without.docx"), {"Histogram"}, false);
    const QJsonObject plain = docx_tables(out("without.docx"));
    EXPECT_TRUE(plain["tables"].toArray().isEmpty());
}

TEST_F(ReportOutputsTest, ResultsOfChangedEntriesAreFadedAndTheReportComputesItsOwnTable)
{
    calculate();
    const QString stale = QStringLiteral(
        "نتایج مربوط به داده‌های قبلی است؛ دوباره محاسبه کنید.");
    app->entries().set_text(1, QStringLiteral("10"));
    QTreeWidget* tree = app->result_tree();
    const QColor faded = tree->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(app->read_status()->text().toUcs4(), stale.toUcs4());
    ASSERT_GT(tree->topLevelItemCount(), 0);
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(tree->topLevelItem(r)->foreground(c).color(), faded) << r << ", " << c;
    }

    // The report's table is that of the data it prints, not the old one the window still shows.
    save_word_export(out("changed.docx"), {"Histogram"}, true);
    EXPECT_EQ(prompts.messages().back().text, QStringLiteral("فایل Word با موفقیت ذخیره شد."));
    const QJsonObject report = docx_tables(out("changed.docx"));
    const QString data_line = report["body"][2].toString();
    // The list of numbers is held in a left-to-right isolate, so that it keeps its order in a right-to-left paragraph.
    const QString prefix = QStringLiteral("p:Normal:داده‌ها: \u2066["), suffix = QStringLiteral("]\u2069");
    ASSERT_TRUE(data_line.startsWith(prefix) && data_line.endsWith(suffix)) << data_line.toStdString();
    std::vector<double> printed;
    for (const QString& number : data_line.mid(prefix.size()).chopped(suffix.size()).split(QStringLiteral(", ")))
        printed.push_back(number.toDouble());
    EXPECT_EQ(printed, (std::vector<double>{3, 10, 4}));
    const da::ResultsTable expected = da::results_table(da::compute_results(app->analysis_options(), printed).results);
    const QJsonArray rows = report["tables"][0]["rows"].toArray();
    ASSERT_EQ(rows.size(), qsizetype(expected.rows.size() + 1));
    for (std::size_t r = 0; r < expected.rows.size(); ++r) {
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ(rows[qsizetype(r + 1)][qsizetype(c)]["text"].toString(), expected.rows[r][c].text);
    }
    EXPECT_NE(rows[1][1]["text"].toString(), shown_pairs().at(0).at(1)) << "the mean of the new data";

    // The next computation shows fresh results again.
    app->word_export_window()->close();
    flush_deletions();
    app->calculate();
    EXPECT_EQ(app->read_status()->text(), QString());
    EXPECT_EQ(tree->topLevelItem(0)->foreground(0).style(), Qt::NoBrush);
    EXPECT_EQ(shown_pairs().at(0).at(1), expected.rows[0][1].text);
}

TEST_F(ReportOutputsTest, BothWordReportsWriteTheSameReportAsPdf)
{
    calculate();
    save_word_export(out("export.pdf"), {"Histogram", "Boxplot"}, true);
    EXPECT_EQ(prompts.messages().back().text, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
    const QString info = pdf_info(out("export.pdf"));
    EXPECT_TRUE(info.contains(QStringLiteral("Page size: 595 x 842 pts (A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Title: نمودارهای تحلیل داده"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages: %1").arg(export_pages))) << info.toStdString();
    // The headings in logical order, one after another as in the Word report.
    const QString text = pdf_text_layer(out("export.pdf"));
    qsizetype at = 0;
    for (const QString& heading : {QStringLiteral("نمودارهای تحلیل داده"), QStringLiteral("نتایج آماری"),
                                   QStringLiteral("Histogram"), QStringLiteral("Boxplot")}) {
        const qsizetype found = text.indexOf(drawn_letters(heading), at);
        EXPECT_GE(found, at) << heading.toStdString() << " in\n" << text.toStdString();
        if (found >= 0) at = found;
    }
    // Every Persian text as its letters in reading order, words whole, as a viewer's search finds them; the data list
    // in its order.
    EXPECT_FALSE(has_presentation_forms(text)) << text.toStdString();
    QStringList persian = {QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"),
                           QStringLiteral("داده‌ها"), QStringLiteral("نام"), QStringLiteral("مقدار")};
    for (const QStringList& pair : shown_pairs())
        persian << pair[0];
    persian << QStringLiteral("[3.0, -1.0, 4.0]");
    EXPECT_EQ(texts_not_found(text, persian), QStringList()) << text.toStdString();
    EXPECT_TRUE(QDir(temp_dir.path()).isEmpty());
    app->word_export_window()->close();
    flush_deletions();

    show_charts({"Histogram"});
    prompts.clear();
    prompts.answer(out("window.PDF"));
    find_named<QPushButton>(app->plot_window(), QStringLiteral("save_plots_to_word"))->click();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
    EXPECT_TRUE(pdf_info(out("window.PDF")).contains(QStringLiteral("Pages: 1")));
    EXPECT_TRUE(pdf_text_layer(out("window.PDF")).contains(QStringLiteral("Histogram")));
}

// The PDF's results table as the Word one: names on the right, one line to a row, so that the heading and 25 results
// share the first page.
TEST_F(ReportOutputsTest, ThePdfTableHasItsNamesOnTheRightAndFitsOnePage)
{
    set_entry_texts({"3.5", "7", "1.25", "9", "4", "6.5", "2", "8", "5", "7", "40"});
    for (auto& option : app->analysis_options())
        option.second = true;
    app->calculate();
    ASSERT_EQ(shown_pairs().size(), 25u);
    save_word_export(out("table.pdf"), {"Histogram", "Boxplot"}, true);
    EXPECT_EQ(prompts.messages().back().text, QStringLiteral("فایل PDF با موفقیت ذخیره شد."));
    EXPECT_TRUE(pdf_info(out("table.pdf")).contains(QStringLiteral("Pages: 3")));
    const QString page = pdf_text_layer(out("table.pdf"), {"-bbox", "-f", "1", "-l", "1"});
    // The words with their left edges, Persian words whole as numbers are.
    std::map<QString, std::pair<double, double>> words; // text: left edge, top
    std::vector<std::pair<double, double>> persian;     // left edge, top
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::pair<double, double> at{match.captured(1).toDouble(), match.captured(2).toDouble()};
        const QString text = match.captured(3);
        words.emplace(text, at);
        if (!text.isEmpty() && text.front().direction() == QChar::DirAL) persian.push_back(at);
    }
    // The mean's row: its value in the left half of the page, its name in the right half. A row is 19.5 points tall;
    // the Persian font's boxes start a few points above the Latin one's.
    ASSERT_TRUE(words.contains(QStringLiteral("8.48"))) << page.toStdString();
    const auto [value_left, row_top] = words[QStringLiteral("8.48")];
    EXPECT_LT(value_left, 595 / 2.0);
    const bool name_on_the_right = std::any_of(persian.begin(), persian.end(), [&](const auto& letter) {
        return std::abs(letter.second - row_top) < 8 && letter.first > 595 / 2.0;
    });
    EXPECT_TRUE(name_on_the_right);
    EXPECT_TRUE(words.contains(QStringLiteral("p&lt;0.001"))) << "the last result is on the first page";
}

// Every new save to a place that cannot take the file shows its error box and keeps the previous file.
TEST_F(ReportOutputsTest, FailedSavesShowTheirErrorAndKeepThePreviousFile)
{
    calculate();
    show_charts({"Histogram"});
    struct Save
    {
        const char* suffix;
        QString error_prefix;
        std::function<void()> run;
    };
    const std::vector<Save> saves = {
        {".xlsx", QStringLiteral("خطا در ذخیره فایل Excel: "), [&] { app->save_results_to_csv(); }},
        {".pdf", QStringLiteral("خطا در ذخیره فایل PDF: "), [&] { app->save_plots_to_word(); }},
        {".png", QStringLiteral("خطا در ذخیره فایل: "), [&] { chart_action(0, "save_chart_image")->trigger(); }},
        {".svg", QStringLiteral("خطا در ذخیره فایل: "), [&] { chart_action(0, "save_chart_image")->trigger(); }},
    };
    for (const Save& save : saves) {
        // A directory and a full device, each under a name of the format.
        const QString folder = out(QStringLiteral("folder") + save.suffix);
        const QString full = out(QStringLiteral("full") + save.suffix);
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
        const QString kept = out(QStringLiteral("kept") + save.suffix);
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("previous");
        }
        for (const QString& target : {out(QStringLiteral("missing/x") + save.suffix), folder, full}) {
            SCOPED_TRACE((target + QStringLiteral(" as ") + save.suffix).toStdString());
            prompts.clear();
            prompts.answer(target);
            save.run();
            ASSERT_EQ(prompts.messages().size(), 1u);
            EXPECT_EQ(prompts.messages()[0].title, QStringLiteral("خطا"));
            EXPECT_TRUE(prompts.messages()[0].text.startsWith(save.error_prefix))
                << prompts.messages()[0].text.toStdString();
        }
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "previous");
    }
    QStringList left = QDir(out_dir.path()).entryList(QDir::Files | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{"full.pdf", "full.png", "full.svg", "full.xlsx", "kept.pdf", "kept.png", "kept.svg",
                                 "kept.xlsx"}))
        << "no partial file";
}

TEST_F(ReportOutputsTest, AChartSavesAsPngSvgAndPdfAndCopiesToTheClipboard)
{
    set_entry_texts({"3", "-1", "4", "4"});
    show_charts({"Histogram", "Line Plot"});
    ASSERT_EQ(app->plot_canvases().size(), 2u);
    // The chart window's layout settles before the figure is measured: the saves handle events while they work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QAction* save = chart_action(1, "save_chart_image");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), QStringLiteral("ذخیره تصویر…"));
    EXPECT_EQ(app->plot_canvases()[1].figure->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCustomPlot& figure = *app->plot_canvases()[1].figure;
    const QImage rendered = render_chart_image(figure);
    const QSize figure_size = figure.size();

    for (const char* name : {"chart.png", "chart.svg", "chart.pdf"}) {
        prompts.answer(out(name));
        save->trigger();
    }
    const PromptCall& dialog = prompts.calls().front();
    ASSERT_EQ(dialog.filters.size(), 4u);
    EXPECT_EQ(dialog.filters[0].name + dialog.filters[0].pattern, "PNG images*.png");
    EXPECT_EQ(dialog.filters[1].name + dialog.filters[1].pattern, "SVG images*.svg");
    EXPECT_EQ(dialog.filters[2].name + dialog.filters[2].pattern, "PDF files*.pdf");
    EXPECT_EQ(dialog.filters[3].pattern, "*.*");
    EXPECT_EQ(dialog.default_suffix, ".png");
    for (const PromptCall& message : prompts.messages())
        EXPECT_EQ(message.message_kind, MessageKind::Information) << message.text.toStdString();

    QImageReader reader(out("chart.png"));
    const QImage png = reader.read();
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(png.dotsPerMeterX(), 11811) << "300 dpi";
    // librsvg draws the SVG at the figure's size; the SVG gives it in millimetres, which librsvg rounds up to
    // whole pixels, and the PDF page in whole points.
    run_program(QStringLiteral("rsvg-convert"), {"-d", "100", "-p", "100", out("chart.svg"), "-o", out("svg.png")});
    const QSize drawn = QImage(out("svg.png")).size();
    EXPECT_NEAR(drawn.width(), figure_size.width(), 1);
    EXPECT_NEAR(drawn.height(), figure_size.height(), 1);
    const QString info = pdf_info(out("chart.pdf"));
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(page.hasMatch()) << info.toStdString();
    EXPECT_NEAR(page.captured(1).toDouble(), figure_size.width() * 72 / 100.0, 0.5) << info.toStdString();
    EXPECT_NEAR(page.captured(2).toDouble(), figure_size.height() * 72 / 100.0, 0.5) << info.toStdString();
    EXPECT_TRUE(pdf_text_layer(out("chart.pdf")).contains(QStringLiteral("Line Plot"))) << "text stays text";

    QApplication::clipboard()->clear();
    QAction* copy = chart_action(0, "copy_chart_image");
    EXPECT_EQ(copy->text(), QStringLiteral("کپی تصویر"));
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              render_chart_image(*app->plot_canvases()[0].figure).convertToFormat(QImage::Format_RGB32));
}

TEST_F(ReportOutputsTest, CopyTableGivesAnHtmlTableAndTabSeparatedText)
{
    calculate();
    QAction* copy = find_named<QAction>(app->result_tree(), QStringLiteral("copy_results_table"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QStringLiteral("کپی جدول"));
    EXPECT_EQ(app->result_tree()->contextMenuPolicy(), Qt::ActionsContextMenu);
    copy->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasHtml() && data->hasText());
    QString expected_text = QStringLiteral("نام\tمقدار\n");
    for (const QStringList& pair : shown_pairs())
        expected_text += pair.join(u'\t') + u'\n';
    EXPECT_EQ(data->text().toUcs4(), expected_text.toUcs4());

    // A browser's reading of the HTML: one table laid out right to left with the same cells.
    const QString html = data->html();
    EXPECT_TRUE(html.contains(QStringLiteral("<table dir=\"rtl\"")));
    const QJsonArray cells = QJsonDocument::fromJson(run_program("/usr/bin/python3", {"-c", R"(
import html.parser, json, sys
class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag in ("td", "th"): self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th"): self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
parser = Cells(); parser.feed(sys.argv[1]); json.dump(parser.rows, sys.stdout)
)",
                                                                                      html}))
                                 .array();
    ASSERT_EQ(cells.size(), qsizetype(shown_pairs().size() + 1));
    for (qsizetype r = 1; r < cells.size(); ++r)
        EXPECT_EQ(cells[r].toArray(), QJsonArray::fromStringList(shown_pairs()[std::size_t(r - 1)]));
}

} // namespace
} // namespace da::testing
