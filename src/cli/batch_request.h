#pragma once

// The batch mode's command line: the options that make the program compute and write without a window, read into
// one request, and the failure that ends a run with its exit status.

#include "analysis/results.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace da {

// The exit statuses of a batch run, as --help documents them.
enum ExitStatus : int {
    exit_success = 0,
    exit_unexpected = 1, // a failure of none of the kinds below (memory ran out)
    exit_usage = 2,      // the command line itself is wrong
    exit_input = 3,      // the input file gives no values, or the charts cannot be drawn from them
    exit_output = 4,     // an output cannot be made or written
};

// A batch run ends without writing anything: the exit status, and the one line for standard error (the window's
// Persian message, or a usage hint).
class BatchFailure : public std::runtime_error
{
public:
    BatchFailure(ExitStatus status, const QString& message)
        : std::runtime_error(message.toStdString()), status_(status), message_(message)
    {
    }
    ExitStatus status() const { return status_; }
    const QString& message() const { return message_; }

private:
    ExitStatus status_;
    QString message_;
};

// The usage failure for `problem`, a hint that points to --help.
BatchFailure usage_failure(const QString& problem);

// Throws a usage BatchFailure when the output file `path` is the input: the same name, or a link to it (a
// symbolic link when `follow_links`, a hard link always: the same device and inode).
void refuse_output_onto_input(const QString& path, const QString& input, const char* option, bool follow_links = false);

struct BatchRequest
{
    QString input; // --stats FILE
    QString sheet; // --sheet NAME, when has_sheet
    bool has_sheet = false;
    QString column;      // --column LETTER in capitals; empty when not given
    QStringList columns; // --columns LIST: letters or header names, in order; empty for "all"
    bool all_columns = false;
    QString group;           // --group COLUMN: a letter or a header name; empty when not given
    QString frequencies;     // --frequencies COLUMN: a letter or a header name; empty when not given
    AnalysisOptions options; // the measures chosen by --options, the sixteen when not given
    QString csv;             // each output: its path (a directory for the pictures), empty when not asked for
    QString xlsx;
    QString docx;
    QString pdf;
    QString png_dir;
    QString svg_dir;
    QStringList charts; // --charts as given, in order; empty for "all"
    bool all_charts = false;
    bool with_table = false;

    // The results go to standard output when no file is asked for.
    bool writes_standard_output() const;
    // Whether the results are computed: for standard output, the CSV, the workbook or the report's table.
    bool needs_results() const;
    // Whether charts are drawn (a report or pictures).
    bool needs_charts() const;
    // Whether the request describes several columns of a data set (--columns).
    bool is_data_set() const { return all_columns || !columns.isEmpty(); }
    // Whether the request counts the values of a column (--frequencies).
    bool is_frequency_table() const { return !frequencies.isEmpty(); }
    // Whether --charts was given.
    bool has_chart_list() const { return all_charts || !charts.isEmpty(); }
    // Whether a GUI application is needed: charts are drawn, or a PDF is laid out.
    bool needs_gui() const { return needs_charts() || !pdf.isEmpty(); }
};

// True when the arguments (without the program's name) hold an option of the batch mode, before any "--".
bool is_batch_command_line(const QStringList& arguments);

// Reads the batch options from the arguments (without the program's name). Throws a usage BatchFailure for an unknown
// option, a missing or repeated value, a value out of its range, an argument that is no option, options that do not
// go together, and two outputs to the same file. Chart names are checked against the catalogue by the caller.
BatchRequest parse_batch_arguments(const QStringList& arguments);

// The width --help keeps its option lines within.
inline constexpr qsizetype help_line_width = 100;

// One option of --help: "  {names}", its description from the column where every option's description starts
// (wrapped there within help_line_width), and its example "e.g. {example}" under it when there is one.
QString help_option_text(const QString& names, const QString& description, const QString& example = {});

// The lines of --help about the batch mode: its options, each with an example, and the exit statuses.
QString batch_help_text(const QStringList& chart_names);

} // namespace da
