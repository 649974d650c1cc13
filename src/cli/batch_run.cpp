/*
 * Carries a batch request from its input file to its output files. read_batch_values reads a value
 * list from a spreadsheet column or a data file, while data_set_files and frequency_files read a
 * whole sheet for --columns and --frequencies runs. Each path gathers its outputs as OutputFile
 * entries: small ones as bytes, large ones already sitting in temporary files. run_batch then
 * hands them to write_output_files, which commits them only after every one is written. Failures
 * travel as BatchFailure with an exit status, and bad_alloc is let through each layer so that
 * run_batch reports it as running out of memory.
 */
#include "cli/batch_run.h"

#include "analysis/column_names.h"
#include "analysis/data_set.h"
#include "analysis/frequency_table.h"
#include "cli/progress_line.h"
#include "import/data_file_read.h"
#include "import/data_in.h"
#include "import/data_set_source.h"
#include "import/sheet_reader_process.h"
#include "import/spreadsheet_import.h"
#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/report_layout.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"
#include "values/value_list.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace da {

namespace {

// The failure being handled as the run's message says it: its description and, on a line of its own, the
// system's text behind a Persian one.
QString failure_of_current_exception()
{
    // Every caller here invokes this from inside a catch handler, where current_exception names
    // the exception being handled.
    const std::exception_ptr failure = std::current_exception();
    QString text = describe_exception(failure);
    // The detail line is added only when there is one, so a failure without a system text stays a
    // single line.
    if (const QString detail = file_failure_detail(failure); !detail.isEmpty()) text += u'\n' + detail;
    return text;
}

// Being noreturn lets callers end a branch or a catch handler with it and give no value back.
// data_file_items relies on this in its catch-all, which would otherwise reach the end of a
// function that returns a vector.
[[noreturn]] void refuse_input(const QString& description)
{
    throw BatchFailure(exit_input, load_error_text(description));
}

// The column of a spreadsheet that the request reads, as the import window would have it chosen.
const ImportedColumn& chosen_column(const std::vector<ImportedSheet>& sheets, const BatchRequest& request)
{
    // The whole workbook is judged first, so a refusal of the file as a whole wins over any sheet
    // or column the request names.
    const ImportDecision whole = decide_import(sheets);
    if (!whole.refusal.isEmpty()) refuse_input(whole.refusal);
    // With neither --sheet nor --column, whole.only, when set, indexes the one column the decision
    // picked as a sheet and column pair; otherwise the user must choose.
    if (!request.has_sheet && request.column.isEmpty()) {
        if (whole.only) return sheets[whole.only->sheet].columns[whole.only->column];
        throw usage_failure(
            QStringLiteral("%1 has more than one column; choose one with --column LETTER (and --sheet NAME)")
                .arg(request.input));
    }
    // Without --sheet, a --column letter is looked for in the first sheet; with it, the name must
    // equal a sheet's name exactly.
    const auto sheet = request.has_sheet ? std::find_if(sheets.begin(), sheets.end(),
                                                        [&](const ImportedSheet& s) { return s.name == request.sheet; })
                                         : sheets.begin();
    if (sheet == sheets.end())
        refuse_input(QStringLiteral("برگه‌ای به نام «%1» در فایل نیست.").arg(request.sheet));
    if (request.column.isEmpty()) {
        // With a sheet but no column, the same decision runs on that sheet alone, so its refusal
        // and its single-column choice concern only that sheet.
        const ImportDecision within = decide_import(std::span(&*sheet, 1));
        if (!within.refusal.isEmpty()) refuse_input(within.refusal);
        if (within.only) return sheet->columns[within.only->column];
        throw usage_failure(QStringLiteral("the sheet %1 has more than one column; choose one with "
                                           "--column LETTER")
                                .arg(sheet->name));
    }
    const auto column = std::find_if(sheet->columns.begin(), sheet->columns.end(),
                                     [&](const ImportedColumn& c) { return c.letter == request.column; });
    // An unknown letter and a letter whose column holds no values both end as input refusals; the
    // second names the column.
    if (column == sheet->columns.end()) refuse_input(no_numbers_in_column_text());
    if (column->count() == 0) refuse_input(no_numbers_in_column_text(*column));
    return *column;
}

// The values of the chosen column: the cells that read as values, read as the grid would read their texts.
std::vector<double> spreadsheet_values(const BatchRequest& request, const LineWriter& notice)
{
    std::vector<ImportedSheet> sheets;
    try {
        // A workbook is parsed in a child under the window's bounds of memory and time.
        sheets = read_spreadsheet_file_apart(request.input, nullptr, ImportedItems::Values);
    } catch (const std::bad_alloc&) {
        throw; // no fault of the file: the run ends as any run that runs out of memory
    } catch (...) {
        // Any other failure of reading the workbook becomes an input refusal, with the system's
        // detail on its own line.
        refuse_input(failure_of_current_exception());
    }
    const ImportedColumn& column = chosen_column(sheets, request);
    // left_out counts cells that were not read as values; the notice appears only when at least
    // one was left out.
    if (column.left_out > 0) notice(imported_values_text(column.count(), column.left_out, column.blank));
    if (const QString reading = reading_notice_text(sheets); !reading.isEmpty()) notice(reading);
    return std::move(const_cast<ImportedColumn&>(column).values); // `sheets` is ours: its column can give them
}

std::vector<QString> data_file_items(const BatchRequest& request)
{
    // --sheet and --column are refused for a data file before it is read, so a misplaced option
    // fails as usage rather than as input.
    if (request.has_sheet || !request.column.isEmpty())
        throw usage_failure(
            QStringLiteral("--sheet and --column choose within a spreadsheet; %1 is a data file").arg(request.input));
    try {
        return load_data_file_items(request.input);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // Unlike the spreadsheet path, a data file's failure is worded by
        // data_file_failure_description.
        refuse_input(data_file_failure_description(std::current_exception()));
    }
}

// The column a --columns, --group or --frequencies item names: a column's name (a header, "ستون {letter}", or
// "{name} ({letter})" for a name that repeats), with either yeh and kaf, else its letters. A header that is also
// another column's letters is taken, and a notice says so.
std::size_t named_column(const DataSet& data, const QString& item, const LineWriter& notice)
{
    const std::optional<NamedColumn> found = find_named_column(data.columns, item);
    // An unknown name is a usage failure, unlike an unreadable file, which is an input failure.
    if (!found) throw BatchFailure(exit_usage, QStringLiteral("ستونی به نام «%1» در برگه نیست.").arg(item));
    // letters_of is set when the item matched a header that is also another column's letters; the
    // notice names the letters of both columns.
    if (found->letters_of)
        notice(header_taken_text(item, data.columns[found->column].letter, data.columns[*found->letters_of].letter));
    return found->column;
}

// The sheet the request names (the first without --sheet) as a data set, and the line that says where it came from.
struct RequestedSheet
{
    DataSet data;
    QString source_line;
};

RequestedSheet requested_sheet(const BatchRequest& request, const QString& option, const LineWriter& notice)
{
    // Only spreadsheets have sheets, so a data file given to --columns or --frequencies fails as
    // usage before anything is read; option names the flag only for this message.
    if (!is_spreadsheet_file(request.input))
        throw usage_failure(QStringLiteral("%1 reads a spreadsheet; %2 is a data file").arg(option, request.input));
    std::vector<ImportedSheet> sheets;
    try {
        sheets = read_data_set_sheets_apart(request.input);
    } catch (const std::bad_alloc&) {
        throw; // no fault of the file: the run ends as any run that runs out of memory
    } catch (...) {
        // Here the refusal carries only the description, without the file-failure detail line that
        // spreadsheet_values adds.
        refuse_input(describe_exception(std::current_exception()));
    }
    const auto sheet = request.has_sheet ? std::find_if(sheets.begin(), sheets.end(),
                                                        [&](const ImportedSheet& s) { return s.name == request.sheet; })
                                         : sheets.begin();
    if (sheet == sheets.end())
        refuse_input(QStringLiteral("برگه‌ای به نام «%1» در فایل نیست.").arg(request.sheet));
    // Reading notices cover only the chosen sheet, so problems in the other sheets are not
    // reported.
    if (const QString reading = reading_notice_text(std::span(&*sheet, 1)); !reading.isEmpty()) notice(reading);
    const QString sheet_name = sheet->name;
    RequestedSheet out{data_set_of_sheet(*sheet), {}};
    // The source line is built from the file's base name, the sheet's name and the data set's row
    // count.
    out.source_line = data_source_text(QFileInfo(request.input).fileName(), sheet_name, out.data.rows);
    return out;
}

// The Word and PDF files of a report.
void add_report_files(const BatchRequest& request, const DocxDocument& document, const PdfMaker& make_pdf,
                      std::vector<OutputFile>& files)
{
    try {
        // The Word file goes straight into its temporary file; the PDF is made in memory from the
        // same document and committed with the byte outputs.
        if (!request.docx.isEmpty())
            files.push_back(written_output_file(request.docx, file_save_failure_text(),
                                                [&](AtomicFileWriter& writer) { document.write_to(writer); }));
        if (!request.pdf.isEmpty()) files.push_back({request.pdf, make_pdf(document), file_save_failure_text(), {}});
    } catch (const BatchFailure&) {
        // A BatchFailure passes unchanged so that its own status and message survive.
        throw;
    } catch (...) {
        // Every other exception, including one from the PDF maker, becomes an output failure
        // worded as a failed save.
        throw BatchFailure(exit_output, file_save_failure_text().arg(failure_of_current_exception()));
    }
}

} // namespace

std::vector<OutputFile> data_set_files(const BatchRequest& request, const PdfMaker& make_pdf,
                                       const DataSetChartMaker& make_charts, const LineWriter& notice,
                                       ResultsTable& table)
{
    // The sheet is read first, so an unreadable file or an unknown sheet fails before any column
    // name is checked.
    const RequestedSheet sheet = requested_sheet(request, QStringLiteral("--columns"), notice);
    const DataSet& data = sheet.data;
    const std::vector<std::size_t> variables = data.variables();
    // With no column fit to be a variable, the run stops as input even when columns were named.
    if (variables.empty()) refuse_input(no_numbers_in_sheet_text());

    // The request starts with no variables and no group; the analysis options pass through as
    // given.
    DataSetRequest asked{{}, std::nullopt, request.options};
    // For all columns, every variable is taken. Otherwise each named item is resolved in the order
    // given, and a name given twice is added twice.
    if (request.all_columns) {
        asked.variables = variables;
    } else {
        for (const QString& item : request.columns) {
            const std::size_t column = named_column(data, item, notice);
            // A named column without numbers is refused by its name, as input rather than usage.
            if (data.columns[column].numbers.empty())
                throw BatchFailure(
                    exit_input, QStringLiteral("%1: %2").arg(data.columns[column].name, no_numbers_in_column_text()));
            asked.variables.push_back(column);
        }
    }
    if (!request.group.isEmpty()) asked.group = named_column(data, request.group, notice);
    DataSetResults results;
    try {
        // Only DataSetError is turned into an input failure here; any other exception goes up to
        // run_batch.
        results = compute_data_set(data, asked);
    } catch (const DataSetError& failure) {
        throw BatchFailure(exit_input, QString::fromUtf8(failure.what()));
    }
    if (!results.note.isEmpty()) notice(results.note);
    // table is handed back through the parameter, so run_batch can also print the same table to
    // standard output.
    table = std::move(results.table);

    std::vector<OutputFile> files = result_files(request, table);
    const bool report = !request.docx.isEmpty() || !request.pdf.isEmpty();
    DocxDocument document;
    // The table goes into the document before the chart maker runs, so in the report the charts
    // follow it.
    if (report) add_data_set_report(document, sheet.source_line, table);
    // Without a chart maker, a request for charts makes no chart files and gives no notice.
    if (request.needs_charts() && make_charts) {
        // The document is passed only when a report is asked for; the maker adds the charts to it
        // and returns the picture files.
        std::vector<OutputFile> pictures = make_charts(data, asked, report ? &document : nullptr, notice);
        std::move(pictures.begin(), pictures.end(), std::back_inserter(files));
    }
    // The report files are made last, once the charts are in the document.
    if (report) add_report_files(request, document, make_pdf, files);
    return files;
}

std::vector<OutputFile> frequency_files(const BatchRequest& request, const PdfMaker& make_pdf,
                                        const FrequencyChartMaker& make_charts, const LineWriter& notice,
                                        ResultsTable& table)
{
    const RequestedSheet sheet = requested_sheet(request, QStringLiteral("--frequencies"), notice);
    // The column is resolved by name or letters, as for --columns.
    const DataColumn& column = sheet.data.columns[named_column(sheet.data, request.frequencies, notice)];
    // Every row under the header is counted, the column's empty cells past its last one too.
    FrequencyTable counted = frequency_table(column.cell_texts(sheet.data.rows));
    // The table's note goes to the notices here and also into the report below.
    if (!counted.note.isEmpty()) notice(counted.note);
    table = std::move(counted.table);

    std::vector<OutputFile> files = result_files(request, table);
    const bool report = !request.docx.isEmpty() || !request.pdf.isEmpty();
    DocxDocument document;
    if (report) add_frequency_report(document, sheet.source_line, column.name, table, counted.note);
    if (request.needs_charts() && make_charts) {
        std::vector<OutputFile> pictures =
            make_charts(column.name, counted.counts, report ? &document : nullptr, notice);
        std::move(pictures.begin(), pictures.end(), std::back_inserter(files));
    }
    if (report) add_report_files(request, document, make_pdf, files);
    return files;
}

std::vector<double> read_batch_values(const BatchRequest& request, const LineWriter& notice)
{
    // Spreadsheets are told apart before anything is read; every other input is treated as a data
    // file.
    if (is_spreadsheet_file(request.input)) return spreadsheet_values(request, notice);
    const std::vector<QString> items = data_file_items(request);
    ValueList list = read_value_list(items);
    // Entries that did not read are only reported and do not stop the run; the notice gives both
    // counts, such as 98 values read and 2 not.
    if (!list.unread.empty()) notice(unread_entries_text(list.values.size(), list.unread.size()));
    return std::move(list.values);
}

ResultsTable compute_batch_results(const AnalysisOptions& options, std::span<const double> values)
{
    try {
        // Only InvalidInput becomes an input failure; any other exception reaches run_batch, which
        // reports it as unexpected.
        return results_table(compute_results(options, values).results);
    } catch (const InvalidInput& failure) {
        throw BatchFailure(exit_input, QString::fromUtf8(failure.what()));
    }
}

std::vector<OutputFile> result_files(const BatchRequest& request, const ResultsTable& table)
{
    std::vector<OutputFile> files;
    // The CSV is formatted in memory and written later with the other byte outputs.
    if (!request.csv.isEmpty()) files.push_back({request.csv, format_results_csv(table), csv_save_failure_text(), {}});
    if (!request.xlsx.isEmpty()) {
        try {
            files.push_back({request.xlsx, format_results_xlsx(table), xlsx_save_failure_text(), {}});
        } catch (const std::bad_alloc&) {
            // Running out of memory is not reworded as a workbook failure, so run_batch reports it
            // as such.
            throw;
        } catch (const XlsxError& failure) {
            // The library's own text on a line of its own, after the Persian message.
            throw BatchFailure(exit_output, xlsx_save_failure_text().arg(workbook_not_made_text()) + u'\n' +
                                                QString::fromUtf8(failure.what()));
        } catch (...) {
            throw BatchFailure(exit_output, xlsx_save_failure_text().arg(failure_of_current_exception()));
        }
    }
    return files;
}

OutputFile written_output_file(const QString& path, const QString& failure_text,
                               const std::function<void(AtomicFileWriter&)>& write)
{
    try {
        // The writer is shared so that the OutputFile can carry it, with its temporary file, until
        // write_output_files commits it.
        auto writer = std::make_shared<AtomicFileWriter>(path);
        write(*writer);
        // finish completes the temporary file; the target is replaced only by the later commit.
        writer->finish();
        return {path, {}, failure_text, std::move(writer)};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const BatchFailure&) {
        // A BatchFailure thrown by write keeps its own message instead of being reworded with
        // failure_text.
        throw;
    } catch (...) {
        throw BatchFailure(exit_output, failure_text.arg(failure_of_current_exception()));
    }
}

void write_output_files(const std::vector<OutputFile>& files)
{
    // writers[i] belongs to files[i], so the commit loop can name the file that failed.
    std::vector<std::shared_ptr<AtomicFileWriter>> writers;
    writers.reserve(files.size());
    // Until every file is written, a failure leaves each target as it was: the writers remove their temporary files.
    for (const OutputFile& file : files) {
        // A file already written into its temporary file needs only its commit.
        if (file.written) {
            writers.push_back(file.written);
            continue;
        }
        // Byte outputs are written now. A failure here throws before any commit, so no target has
        // been touched.
        writers.push_back(written_output_file(file.path, file.failure_text, [&](AtomicFileWriter& writer) {
                              writer.write(file.bytes.constData(), file.bytes.size());
                          }).written);
    }
    // Commits begin only once every temporary file exists. A commit that fails stops the loop, and
    // the failure names that file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            writers[i]->commit();
        } catch (...) {
            throw BatchFailure(exit_output, files[i].failure_text.arg(failure_of_current_exception()));
        }
    }
}

void write_standard_output(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    // The CSV's own CR LF line ends, not the console's translation of them.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // errno is cleared so that an old value is not given as the reason when fwrite or fflush fails
    // without setting it.
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // Success needs every byte written and a successful flush; a short write and a failed flush
    // both count as failure.
    const bool written = std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
    if (!written) {
        // When errno is still zero, a fixed English reason is used.
        const QString reason = errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write error");
        throw BatchFailure(exit_output, csv_save_failure_text().arg(QStringLiteral("standard output: %1").arg(reason)));
    }
}

int run_batch(const BatchRequest& request, const ChartFileMaker& make_chart_files, ProgressLine& progress,
              const LineWriter& error_line, const PdfMaker& make_pdf, const DataSetChartMaker& make_data_set_charts,
              const FrequencyChartMaker& make_frequency_charts)
{
    QStringList notices;
    // Notices are held during the run so they do not interleave with the progress line;
    // flush_notices erases the line before printing them.
    const LineWriter notice = [&notices](const QString& line) { notices << line; };
    const auto flush_notices = [&] {
        progress.finish();
        for (const QString& line : notices)
            error_line(line);
    };
    try {
        progress.step(QStringLiteral("reading %1").arg(QFileInfo(request.input).fileName()));
        // --columns and --frequencies runs take their own path and return from inside the try.
        if (request.is_data_set() || request.is_frequency_table()) {
            ResultsTable table;
            const std::vector<OutputFile> files =
                request.is_data_set() ? data_set_files(request, make_pdf, make_data_set_charts, notice, table)
                                      : frequency_files(request, make_pdf, make_frequency_charts, notice, table);
            progress.step(QStringLiteral("writing"));
            write_output_files(files);
            // The CSV of the same table goes to standard output only after every file is
            // committed.
            if (request.writes_standard_output()) write_standard_output(format_results_csv(table));
            flush_notices();
            return exit_success;
        }
        // On the value-list path the table is computed only when needs_results says so. Otherwise
        // it stays default-constructed, and result_files and the chart maker work from it as it
        // is.
        const std::vector<double> values = read_batch_values(request, notice);
        ResultsTable table;
        if (request.needs_results()) {
            progress.step(QStringLiteral("computing"));
            table = compute_batch_results(request.options, values);
        }
        std::vector<OutputFile> files = result_files(request, table);
        if (request.needs_charts()) {
            std::vector<OutputFile> charts = make_chart_files(values, table, notice);
            std::move(charts.begin(), charts.end(), std::back_inserter(files));
        }
        progress.step(QStringLiteral("writing"));
        write_output_files(files);
        if (request.writes_standard_output()) write_standard_output(format_results_csv(table));
    } catch (const BatchFailure& failure) {
        flush_notices();
        error_line(failure.message());
        return failure.status();
    } catch (const std::bad_alloc&) {
        flush_notices();
        error_line(out_of_memory_text());
        return exit_unexpected;
    } catch (...) {
        flush_notices();
        error_line(QStringLiteral("خطای غیرمنتظره: %1").arg(failure_of_current_exception()));
        return exit_unexpected;
    }
    flush_notices();
    return exit_success;
}

} // namespace da
