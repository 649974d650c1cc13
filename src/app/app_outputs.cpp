/*
 * Builds the outputs that sit around the reports and the results table: the report as PDF or Word,
 * the results table as CSV or Excel workbook, a results-table check box in the Word export window,
 * and context-menu actions that save or copy a chart image and copy the results table. Each file
 * goes through save_in_background with an AtomicFileWriter, and any failure other than a cancel
 * becomes an error box over the given parent. The menu actions are parented to the widget they act
 * on and do their work inside app.run, so their failures reach the app's command boundary like any
 * command's.
 */
#include "app/app_outputs.h"

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "charts/ui/chart_export.h"
#include "charts/ui/chart_image_files.h"
#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "reports/ui/report_pdf.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace da {

// Decided by the extension alone: "Report.PDF" is PDF, while "report.pdf.docx" is Word.
bool is_pdf_path(const QString& path)
{
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

void save_report_file(Prompts& prompts, QWidget* parent, const DocxDocument& document, const QString& path)
{
    // The PDF is laid out by Qt's text document, which stays on this thread; the Word file is packed on the worker.
    const QByteArray pdf = is_pdf_path(path) ? report_pdf_bytes(document) : QByteArray();
    save_in_background(prompts, parent, path, [&](AtomicFileWriter& writer, Progress&) {
        // A default-constructed QByteArray is null, so a non-PDF path takes the Word branch, and a
        // PDF path writes the bytes made before the worker started.
        if (pdf.isNull())
            document.write_to(writer);
        else
            writer.write(pdf.constData(), pdf.size());
    });
}

// Works for any table and parent window, not only the main window's results, and it shows workbook
// library failures in Persian instead of the library's own text.
void save_results_table(DataAnalyzerApp& app, QWidget* parent, const ResultsTable& table)
{
    static const FileFilter csv_files{QStringLiteral("CSV files"), QStringLiteral("*.csv")};
    static const FileFilter xlsx_files{QStringLiteral("Excel workbooks"), QStringLiteral("*.xlsx")};
    Prompts& prompts = app.prompts();
    const auto path =
        prompts.save_file_name(parent, {csv_files, xlsx_files, all_files_filter()}, QStringLiteral(".csv"));
    if (!path) return;
    // "out.XLSX" gives a workbook; "out.txt" or a name with no extension gives CSV.
    const bool workbook = path->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    try {
        save_in_background(prompts, parent, *path, [&](AtomicFileWriter& writer, Progress&) {
            const QByteArray bytes = workbook ? format_results_xlsx(table) : format_results_csv(table);
            writer.write(bytes.constData(), bytes.size());
        });
    } catch (...) {
        // A cancel ends quietly with no box.
        if (ended_by_cancel()) return;
        const QString text = workbook ? xlsx_save_failure_text() : csv_save_failure_text();
        // The default message text is set first, and only an XlsxError replaces it below.
        QString failure = failure_for_message(app.console());
        try {
            // Rethrowing the handled exception inside a nested try is how its type is tested here;
            // a type other than XlsxError falls through to the empty handler and keeps the default
            // text.
            throw;
        } catch (const XlsxError&) {
            // The library's English goes to the console; the box says in Persian what happened.
            app.console().line(text.arg(failure));
            failure = workbook_not_made_text();
        } catch (...) {
        }
        prompts.error(parent, text.arg(failure));
        return;
    }
    prompts.information(parent, workbook ? QStringLiteral("نتایج با موفقیت در فایل Excel ذخیره شد.")
                                         : QStringLiteral("نتایج با موفقیت در فایل CSV ذخیره شد."));
}

QString report_saved_text(const QString& path)
{
    return is_pdf_path(path) ? QStringLiteral("فایل PDF با موفقیت ذخیره شد.")
                             : QStringLiteral("فایل Word با موفقیت ذخیره شد.");
}

// `ticked` is reset to false here and then follows every toggle through a lambda that holds a
// reference to it, so it must outlive the box. The button's parent widget must have a QVBoxLayout
// for the insertion below.
QCheckBox* add_results_table_box(const ChartSelectionParts& parts, bool has_results, bool& ticked)
{
    QWidget* content = parts.button->parentWidget();
    auto* column = qobject_cast<QVBoxLayout*>(content->layout());
    ticked = false;
    auto* box = new QCheckBox(QStringLiteral("جدول نتایج در گزارش بیاید"), content);
    box->setObjectName(QStringLiteral("results_table_in_report"));
    box->setEnabled(has_results);
    if (!has_results) box->setToolTip(QStringLiteral("ابتدا تحلیل‌ها را محاسبه کنید."));
    QObject::connect(box, &QCheckBox::toggled, box, [&ticked](bool checked) { ticked = checked; });
    // Against the left edge like the chart boxes above it, just before the row of the button.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 2, 20, 2);
    row->addWidget(box);
    row->addStretch(1);
    // By default the row goes at the end of the column, and the loop moves it to the nested layout
    // that holds the button, so the box lands just above it. With six items and the button's row
    // at index 5, the box row is inserted at 5 and the button row moves to 6.
    int button_row = column->count();
    for (int i = 0; i < column->count(); ++i) {
        QLayout* layout = column->itemAt(i)->layout();
        if (layout && layout->indexOf(parts.button) >= 0) button_row = i;
    }
    column->insertLayout(button_row, row);
    return box;
}

void add_chart_image_actions(DataAnalyzerApp& app, QCustomPlot* figure, const QString& chart_name)
{
    // The QPointer lets the actions notice a chart deleted in the meantime; the save path checks
    // it again after the file dialog returns, since the chart can go while that dialog is open.
    QPointer<QCustomPlot> chart(figure);
    auto* save = new QAction(QStringLiteral("ذخیره تصویر…"), figure);
    save->setObjectName(QStringLiteral("save_chart_image"));
    // With figure as the context object the connection ends with the chart, and chart_name is
    // copied into the lambda.
    QObject::connect(save, &QAction::triggered, figure, [&app, chart, chart_name] {
        app.run([&app, chart, chart_name] {
            if (!chart) return;
            const std::vector<FileFilter> filters = {{QStringLiteral("PNG images"), QStringLiteral("*.png")},
                                                     {QStringLiteral("SVG images"), QStringLiteral("*.svg")},
                                                     {QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
                                                     {QStringLiteral("All files"), QStringLiteral("*.*")}};
            const auto path = app.prompts().save_file_name(app.message_parent(), filters, QStringLiteral(".png"));
            if (!path || !chart) return;
            try {
                // The image is rendered here on the GUI thread in the format chosen by the path's
                // extension; only writing the finished bytes goes to the worker.
                const QByteArray bytes = chart_image_bytes(*chart, chart_image_format(*path), chart_name);
                save_in_background(
                    app.prompts(), app.message_parent(), *path,
                    [&bytes](AtomicFileWriter& writer, Progress&) { writer.write(bytes.constData(), bytes.size()); });
            } catch (...) {
                if (ended_by_cancel()) return;
                app.prompts().error(app.message_parent(),
                                    file_save_failure_text().arg(failure_for_message(app.console())));
                return;
            }
            app.prompts().information(app.message_parent(), QStringLiteral("تصویر با موفقیت ذخیره شد."));
        });
    });
    auto* copy = new QAction(QStringLiteral("کپی تصویر"), figure);
    copy->setObjectName(QStringLiteral("copy_chart_image"));
    QObject::connect(copy, &QAction::triggered, figure, [&app, chart] {
        app.run([chart] {
            // Copying needs no file: it renders the chart and sets the clipboard image, and does
            // nothing if the chart is gone.
            if (chart) QApplication::clipboard()->setImage(render_chart_image(*chart));
        });
    });
    figure->addAction(save);
    figure->addAction(copy);
    // ActionsContextMenu turns the widget's actions into its right-click menu, so both actions
    // show there.
    figure->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void add_results_table_actions(DataAnalyzerApp& app)
{
    QTreeWidget* table = app.result_tree();
    auto* copy = new QAction(QStringLiteral("کپی جدول"), table);
    copy->setObjectName(QStringLiteral("copy_results_table"));
    // The copy runs through app.run, so a failure is handled as any command's would be.
    QObject::connect(copy, &QAction::triggered, table, [&app] { app.run([&app] { app.copy_results_table(); }); });
    table->addAction(copy);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace da
