/*
 * Turns the batch-mode arguments into a BatchRequest and writes the --help text about them, both
 * driven by the one batch_options table. is_batch_command_line spots any of the table's names.
 * parse_batch_arguments registers each entry with QCommandLineParser, reads each value at most
 * once, rejects options that do not go together, and refuses outputs that share a file with each
 * other or with the input. The help text lists the same table in the same order, then the measures
 * and charts. Every problem is thrown as a usage BatchFailure with exit_usage, its message
 * pointing to --help.
 */
#include "cli/batch_request.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

namespace da {

namespace {

// The batch options: name, value name (empty for a switch), description and example, in the order --help lists them.
struct BatchOption
{
    const char* name;
    // Null for a switch: parse_batch_arguments then registers an option that takes no value, and
    // option_names prints the bare name.
    const char* value;
    const char* description;
    // Printed under the description after "e.g. "; help_option_text prints no example line when it
    // is empty.
    const char* example;
};

// Adding an entry makes is_batch_command_line treat its name as batch mode and lets the parser
// accept it, but its value takes effect only once parse_batch_arguments reads it into the request.
constexpr std::array batch_options = {
    BatchOption{"stats", "FILE", "read the values of a data file (JSON) or a spreadsheet (.xlsx .ods .csv .tsv .txt)",
                "--stats marks.xlsx"},
    BatchOption{"sheet", "NAME", "the sheet to read (the first when not given)", "--sheet \"Class 7\""},
    BatchOption{"column", "LETTER", "the column to read, needed when there is more than one", "--column B"},
    BatchOption{"columns", "LIST",
                "describe several columns side by side: letters or header names separated by commas, or all (every "
                "column with numbers)",
                "--columns \"B,قد,وزن\""},
    BatchOption{"group", "COLUMN",
                "with --columns: one row per group of this column's values, and the charts split by it", "--group C"},
    BatchOption{"frequencies", "COLUMN",
                "count the distinct values of a column (a letter or a header name): the frequency table",
                "--frequencies جنسیت"},
    BatchOption{"options", "LIST", "default (the sixteen measures), all (and the further ones), or measures by number",
                "--options 1,2,17"},
    BatchOption{"csv", "OUT", "write the results to a CSV file instead of standard output", "--csv results.csv"},
    BatchOption{"xlsx", "OUT", "write the results to an Excel workbook", "--xlsx results.xlsx"},
    BatchOption{"docx", "OUT", "write the Word export window's report of the charts",
                "--docx report.docx --charts all"},
    BatchOption{"pdf", "OUT", "write that report as PDF", "--pdf report.pdf --charts Histogram,Boxplot"},
    BatchOption{"png", "DIR", "write each chart as a PNG picture, named after it, into DIR",
                "--png pictures --charts ECDF"},
    BatchOption{"svg", "DIR", "write each chart as an SVG drawing, named after it, into DIR", "--svg . --charts all"},
    BatchOption{"charts", "LIST",
                "the charts drawn: all, or their names separated by commas (with --columns: Boxplot, Violin Plot, "
                "Histogram, Mean and 95% CI, Q-Q Plot; with --frequencies: Bar Chart of Counts)",
                "--charts \"Violin Plot,Pie Chart\""},
    BatchOption{"with-table", nullptr, "put the results table into the report", "--with-table"},
};

// The name with its two dashes, as the command line and the messages spell it.
QString dashed(const char* name)
{
    return QStringLiteral("--") + QLatin1String(name);
}

// "--name VALUE" as --help lists it.
QString option_names(const BatchOption& option)
{
    QString names = dashed(option.name);
    if (option.value) names += u' ' + QLatin1String(option.value);
    return names;
}

// The column where every option's description starts: two spaces past the longest names.
qsizetype help_description_column()
{
    // Recomputed on each call from the table. For example, the longest names are "--frequencies
    // COLUMN" (20 characters), so the column is 2 for the indent + 20 + 2 = 24.
    qsizetype longest = 0;
    for (const BatchOption& option : batch_options)
        longest = std::max(longest, option_names(option).size());
    return 2 + longest + 2;
}

// The measures chosen by an --options value: "default" or "all" by position, otherwise 1-based
// numbers. For example, "1,2,17" turns on indexes 0, 1 and 16 and turns off every other one;
// repeating a number changes nothing.
AnalysisOptions chosen_options(const QString& text)
{
    AnalysisOptions options = default_analysis_options();
    const std::size_t count = options.size();
    if (text == QStringLiteral("default") || text == QStringLiteral("all")) {
        // "default" keeps the measures before further_options_start; "all" keeps every one.
        const std::size_t end = text == QStringLiteral("all") ? count : further_options_start;
        for (std::size_t i = 0; i < count; ++i)
            options[i].second = i < end;
        return options;
    }
    // Cleared first so that only the listed numbers end up on.
    for (auto& option : options)
        option.second = false;
    const QString range_problem =
        QStringLiteral("--options takes default, all or numbers from 1 to %1 separated by commas, not '%2'")
            .arg(count)
            .arg(text);
    // Any bad piece rejects the whole value. An empty value splits into one empty piece, which
    // fails toInt and throws, and so does a trailing comma; spaces around a number are trimmed.
    for (const QString& piece : text.split(u',')) {
        bool is_number = false;
        const int number = piece.trimmed().toInt(&is_number);
        if (!is_number || number < 1 || static_cast<std::size_t>(number) > count) throw usage_failure(range_problem);
        options[static_cast<std::size_t>(number - 1)].second = true;
    }
    return options;
}

} // namespace

// The program's name opens the line and the --help hint closes it, so each caller passes only the
// problem.
BatchFailure usage_failure(const QString& problem)
{
    return BatchFailure(exit_usage, QStringLiteral("data-analyzer: %1 (see data-analyzer --help)").arg(problem));
}

bool BatchRequest::writes_standard_output() const
{
    // The picture directories count as files, so a run with only --png prints nothing on standard
    // output.
    return csv.isEmpty() && xlsx.isEmpty() && docx.isEmpty() && pdf.isEmpty() && png_dir.isEmpty() && svg_dir.isEmpty();
}

bool BatchRequest::needs_results() const
{
    // A run writing only pictures, or a report without --with-table, computes no results table.
    return writes_standard_output() || !csv.isEmpty() || !xlsx.isEmpty() || with_table;
}

bool BatchRequest::needs_charts() const
{
    // The report of a data set or a frequency table holds the table, and its charts only when asked for.
    if ((is_data_set() || is_frequency_table()) && !has_chart_list()) return false;
    // For a single column, any report or picture output draws charts; parse_batch_arguments then
    // insists on --charts.
    return !docx.isEmpty() || !pdf.isEmpty() || !png_dir.isEmpty() || !svg_dir.isEmpty();
}

bool is_batch_command_line(const QStringList& arguments)
{
    // Arguments after "--" are left alone. A name matches exactly or in the "--csv=out.csv" form;
    // a single dash or an abbreviation does not.
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--")) break;
        for (const BatchOption& option : batch_options) {
            const QString name = dashed(option.name);
            if (argument == name || argument.startsWith(name + u'=')) return true;
        }
    }
    return false;
}

BatchRequest parse_batch_arguments(const QStringList& arguments)
{
    // The program's name is put in front because QCommandLineParser::parse takes the first element
    // as it.
    QCommandLineParser parser;
    for (const BatchOption& option : batch_options) {
        parser.addOption(option.value ? QCommandLineOption(QLatin1String(option.name), {}, QLatin1String(option.value))
                                      : QCommandLineOption(QLatin1String(option.name)));
    }
    if (!parser.parse(QStringList{QStringLiteral("data-analyzer")} + arguments))
        throw usage_failure(parser.errorText());
    // Anything that is not an option, such as a stray file name, is refused rather than ignored.
    if (!parser.positionalArguments().isEmpty())
        throw usage_failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front()));

    // Reads one valued option as (text, given). A repeated option or an empty value such as
    // "--csv=" throws; an absent one gives an empty text and false.
    const auto value = [&parser](const char* name) -> std::pair<QString, bool> {
        const QStringList values = parser.values(QLatin1String(name));
        if (values.size() > 1) throw usage_failure(QStringLiteral("%1 is given more than once").arg(dashed(name)));
        if (values.isEmpty()) return {{}, false};
        if (values.front().isEmpty()) throw usage_failure(QStringLiteral("%1 needs a value").arg(dashed(name)));
        return {values.front(), true};
    };

    BatchRequest request;
    // The sixteen default measures hold unless a valid --options value replaces them below.
    request.options = chosen_options(QStringLiteral("default"));
    bool has_input = false;
    std::tie(request.input, has_input) = value("stats");
    if (!has_input) throw usage_failure(QStringLiteral("--stats FILE is missing"));
    std::tie(request.sheet, request.has_sheet) = value("sheet");
    // One to three ASCII letters, stored in capitals: "ab" becomes "AB", while "A1" or a header
    // name is refused.
    if (const auto [column, given] = value("column"); given) {
        static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{1,3}$"));
        if (!letters.match(column).hasMatch())
            throw usage_failure(
                QStringLiteral("--column takes a column's letters, such as A or AB, not '%1'").arg(column));
        request.column = column.toUpper();
    }
    if (const auto [columns, given] = value("columns"); given) {
        // Only the exact word "all" means every column. Otherwise pieces are trimmed and empty
        // ones dropped, so "B,,C " gives B and C, and a value of only commas is refused.
        if (columns == QStringLiteral("all")) {
            request.all_columns = true;
        } else {
            for (const QString& name : columns.split(u','))
                if (!name.trimmed().isEmpty()) request.columns << name.trimmed();
            if (request.columns.isEmpty()) throw usage_failure(QStringLiteral("--columns needs a value"));
        }
    }
    // Trimmed; an absent --group leaves it empty, which means no grouping.
    request.group = value("group").first.trimmed();
    if (!request.group.isEmpty() && !request.is_data_set())
        throw usage_failure(QStringLiteral("--group goes with --columns"));
    if (request.is_data_set() && !request.column.isEmpty())
        throw usage_failure(QStringLiteral("--column and --columns do not go together"));
    request.frequencies = value("frequencies").first.trimmed();
    if (request.is_frequency_table()) {
        if (!request.column.isEmpty() || request.is_data_set())
            throw usage_failure(QStringLiteral("--frequencies does not go with --column or --columns"));
        // isSet catches --options even in forms that value() would reject, so the conflict is
        // reported first.
        if (parser.isSet(QStringLiteral("options")))
            throw usage_failure(QStringLiteral("--options does not go with --frequencies"));
    }
    if (const auto [options, given] = value("options"); given) request.options = chosen_options(options);
    request.csv = value("csv").first;
    request.xlsx = value("xlsx").first;
    request.docx = value("docx").first;
    request.pdf = value("pdf").first;
    request.png_dir = value("png").first;
    request.svg_dir = value("svg").first;
    request.with_table = parser.isSet(QStringLiteral("with-table"));
    // Unlike --columns, empty pieces are kept as given; the caller checks each name against the
    // catalogue.
    if (const auto [charts, given] = value("charts"); given) {
        if (charts == QStringLiteral("all")) {
            request.all_charts = true;
        } else {
            for (const QString& name : charts.split(u','))
                request.charts << name.trimmed();
        }
    }

    const bool chart_list = request.has_chart_list();
    if (request.is_frequency_table() && request.with_table)
        throw usage_failure(QStringLiteral("--with-table does not go with --frequencies: the report holds the table"));
    if (request.is_data_set() && request.with_table)
        throw usage_failure(QStringLiteral("--with-table does not go with --columns: the report holds the table"));
    // needs_charts is false for a data set or frequency table without --charts, so the check below
    // would let pictures through; this one catches them. A report alone is allowed there, since it
    // holds the table.
    if ((request.is_data_set() || request.is_frequency_table()) && !chart_list &&
        (!request.png_dir.isEmpty() || !request.svg_dir.isEmpty()))
        throw usage_failure(QStringLiteral("--png and --svg need --charts"));
    if (request.needs_charts() && !chart_list)
        throw usage_failure(QStringLiteral("--docx, --pdf, --png and --svg need --charts"));
    // For example, --charts all with only --csv is refused, since nothing would draw the charts.
    if (!request.needs_charts() && chart_list)
        throw usage_failure(QStringLiteral("--charts goes with --docx, --pdf, --png or --svg"));
    if (request.with_table && request.docx.isEmpty() && request.pdf.isEmpty())
        throw usage_failure(QStringLiteral("--with-table goes with --docx or --pdf"));

    // Two outputs into one file would leave only the last; pictures of both kinds may share a directory.
    const std::array<std::pair<const char*, const QString*>, 4> files = {
        {{"--csv", &request.csv}, {"--xlsx", &request.xlsx}, {"--docx", &request.docx}, {"--pdf", &request.pdf}}};
    // Compares every pair of the four files by absolute path, skipping outputs not asked for; the
    // picture directories are left out.
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (files[i].second->isEmpty() || files[j].second->isEmpty()) continue;
            if (QFileInfo(*files[i].second).absoluteFilePath() == QFileInfo(*files[j].second).absoluteFilePath())
                throw usage_failure(QStringLiteral("%1 and %2 name the same file")
                                        .arg(QLatin1String(files[i].first), QLatin1String(files[j].first)));
        }
    }
    // An output written over the input would destroy what the run reads; links (symbolic or hard) to it are the
    // same file.
    for (const auto& [option, output] : files) {
        // Links are followed here, so a symbolic link to the input counts as the input.
        if (!output->isEmpty()) refuse_output_onto_input(*output, request.input, option, true);
    }
    return request;
}

void refuse_output_onto_input(const QString& path, const QString& input, const char* option, bool follow_links)
{
    // The error_code overloads do not throw: an output that does not exist yet has no symlink
    // status, and equivalent() then gives false.
    const std::filesystem::path output(path.toStdU16String());
    std::error_code error;
    const std::filesystem::file_status own = std::filesystem::symlink_status(output, error);
    // equivalent() compares the device and inode of what each path leads to.
    const bool same = QFileInfo(path).absoluteFilePath() == QFileInfo(input).absoluteFilePath() ||
                      ((follow_links || !std::filesystem::is_symlink(own)) &&
                       std::filesystem::equivalent(output, std::filesystem::path(input.toStdU16String()), error));
    if (same) throw usage_failure(QStringLiteral("%1 names the input file %2").arg(QLatin1String(option), input));
}

QString help_option_text(const QString& names, const QString& description, const QString& example)
{
    // For example, with the column at 24, "  --frequencies COLUMN" is 22 characters, and 22 + 2 is
    // not more than 24, so it is padded to 24 and the description follows on the same line.
    const qsizetype column = help_description_column();
    QString text = QStringLiteral("  ") + names;
    // Names too long for the column put the description on the next line rather than against them.
    if (text.size() + 2 > column)
        text += u'\n' + QString(column, u' ');
    else
        text = text.leftJustified(column);
    // The start of the current line: 0 when the names fit, otherwise just past the newline.
    qsizetype line_start = text.lastIndexOf(u'\n') + 1;
    bool first_word = true;
    for (const QString& word : description.split(u' ', Qt::SkipEmptyParts)) {
        // A word goes to a new line when the current line, plus a space and the word, would pass
        // help_line_width. The first word never breaks, so a single word too long for the width
        // stays on one line.
        if (!first_word && text.size() - line_start + 1 + word.size() > help_line_width) {
            text += u'\n' + QString(column, u' ');
            // Set to just after the newline, so the indent counts towards the width of the new
            // line.
            line_start = text.size() - column;
        } else if (!first_word) {
            text += u' ';
        }
        text += word;
        first_word = false;
    }
    text += u'\n';
    if (!example.isEmpty()) text += QString(column, u' ') + QStringLiteral("e.g. ") + example + u'\n';
    return text;
}

// Lists the options in table order, then the measures numbered from 1 as --options reads them,
// then the chart names as the caller gives them.
QString batch_help_text(const QStringList& chart_names)
{
    QString text =
        QStringLiteral("\nBatch mode: with --stats nothing opens and no display is needed. The results go to "
                       "standard output,\nas the results CSV file holds them, unless files are named.\n\n");
    for (const BatchOption& option : batch_options) {
        text += help_option_text(option_names(option), QString::fromUtf8(option.description),
                                 QString::fromUtf8(option.example));
    }
    text += QStringLiteral("\nThe measures by number, in the analysis window's order:\n");
    const AnalysisOptions measures = default_analysis_options();
    for (std::size_t i = 0; i < measures.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(i + 1, 2).arg(measures[i].first);
    text += QStringLiteral("\nThe charts: %1.\n").arg(chart_names.join(QStringLiteral(", ")));
    text += QStringLiteral(
        "\nEvery file is replaced only once it is complete, and only when every output of the run could be made:\n"
        "a failure writes nothing. It prints the window's message, or a usage hint, on standard error.\n\n"
        "Exit status: 0 success, 1 unexpected failure (such as memory running out), 2 wrong command line,\n"
        "3 the input file gives no values or the charts cannot be drawn, 4 an output cannot be written.\n\n"
        "Example: data-analyzer --stats marks.xlsx --column B --options all --xlsx results.xlsx\n"
        "Several columns, by group: data-analyzer --stats class.xlsx --columns C,D --group B --docx table.docx\n"
        "Their charts: data-analyzer --stats class.xlsx --columns C,D --group B --charts Boxplot,Histogram --png "
        "pictures\n"
        "   (one picture per figure, named \"{chart} - {name} - {group}.png\", such as \"Histogram - قد - دختر.png\")\n"
        "A frequency table: data-analyzer --stats class.xlsx --frequencies B --xlsx counts.xlsx\n");
    return text;
}

} // namespace da
