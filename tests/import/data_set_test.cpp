/*
 * Checks how a workbook sheet or pasted text becomes a DataSet of named columns. It also checks
 * how compute_data_set turns the chosen variables, an optional group column and the ticked options
 * into a results table. The class workbook is read through read_data_set_sheets and
 * data_set_of_sheet, and its figures are compared with those in class_expected.txt. Pasted ranges
 * go through data_set_of_pasted_text, and group_rows and variable_texts are checked directly.
 * Table rows run measure by measure, with one row per group in order of first appearance.
 */
#include "import/data_set_source.h"

#include "analysis/data_set.h"
#include "values/number_forms.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace da {
namespace {

QString data_file(const char* name)
{
    // The name is taken as UTF-8, so Persian file names work.
    return QStringLiteral(DA_TEST_DATA_DIR "/data_set/") + QString::fromUtf8(name);
}

AnalysisOptions all_options()
{
    // Every option is ticked, so each measure yields a row: 25 rows per group in the class test.
    AnalysisOptions options = default_analysis_options();
    for (auto& option : options)
        option.second = true;
    return options;
}

std::vector<QString> names_of(const DataSet& data)
{
    std::vector<QString> names;
    for (const DataColumn& column : data.columns)
        names.push_back(column.name);
    return names;
}

// The figures make_data_set_fixture.py wrote: (variable, group, measure) to the value's text.
std::map<std::tuple<QString, QString, QString>, QString> expected_figures()
{
    // Each line holds the variable, group, measure and value, separated by tabs. Empty lines and
    // lines starting with # are skipped, an empty group marks a figure of the whole column, and a
    // value in single quotes loses them.
    QFile file(data_file("class_expected.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<std::tuple<QString, QString, QString>, QString> figures;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList fields = line.split(u'\t');
        QString value = fields[3];
        if (value.startsWith(u'\'')) value = value.mid(1, value.size() - 2);
        figures[{fields[0], fields[1], fields[2]}] = value;
    }
    return figures;
}

DataSet class_data_set()
{
    // The workbook must hold exactly one sheet, named کلاس.
    std::vector<ImportedSheet> sheets = read_data_set_sheets(data_file("class.xlsx"));
    EXPECT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, QStringLiteral("کلاس"));
    return data_set_of_sheet(sheets[0]);
}

TEST(DataSet, ClassWorkbookAgreesWithPandasAndScipyPerVariableAndGroup)
{
    const DataSet data = class_data_set();
    // Only قد and وزن, at columns 2 and 3, are variables; the name and group columns are not,
    // though all 40 rows are read.
    ASSERT_EQ(names_of(data), (std::vector<QString>{u"نام"_qs, u"جنسیت"_qs, u"قد"_qs, u"وزن"_qs}));
    EXPECT_EQ(data.rows, 40u);
    EXPECT_EQ(data.variables(), (std::vector<std::size_t>{2, 3}));

    // The measure of each figure, by its position among the options (all of them ticked).
    const std::map<QString, std::size_t> measure = {{"mean", 0},
                                                    {"median", 1},
                                                    {"variance", 3},
                                                    {"sd", 4},
                                                    {"skewness", 5},
                                                    {"kurtosis", 6},
                                                    {"q1", 8},
                                                    {"q3", 9},
                                                    {"count", 16},
                                                    {"min", 17},
                                                    {"max", 18},
                                                    {"sum", 19},
                                                    {"sem", 20},
                                                    {"ci", 21},
                                                    {"sample_skewness", 22},
                                                    {"sample_kurtosis", 23},
                                                    {"shapiro", 24}};
    const auto figures = expected_figures();
    // 17 measures for 2 variables, once for the whole column and once for each of the two groups:
    // 17 × 2 × 3 = 102.
    ASSERT_EQ(figures.size(), 102u);
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "whole");
        DataSetRequest request{{2, 3}, std::nullopt, all_options()};
        if (split) request.group = 1;
        const DataSetResults results = compute_data_set(data, request);
        const ResultsTable& table = results.table;
        // In order of first appearance: the first pupil is a boy.
        const std::vector<QString> groups =
            split ? std::vector<QString>{u"پسر"_qs, u"دختر"_qs} : std::vector<QString>{QString()};
        if (split) {
            EXPECT_EQ(results.groups, groups);
        }
        EXPECT_EQ(table.heading, split ? (std::vector<QString>{u"شاخص"_qs, u"گروه"_qs, u"قد"_qs, u"وزن"_qs})
                                       : (std::vector<QString>{u"شاخص"_qs, u"قد"_qs, u"وزن"_qs}));
        ASSERT_EQ(table.rows.size(), 25 * groups.size());
        const std::size_t first = split ? 2 : 1;
        for (const auto& [key, value] : figures) {
            const auto& [variable, group, name] = key;
            // Figures with an empty group belong to the whole run, and those with a group belong
            // to the split one.
            if (split == group.isEmpty()) continue;
            SCOPED_TRACE((variable + u' ' + group + u' ' + name).toStdString());
            const std::size_t g = std::find(groups.begin(), groups.end(), group) - groups.begin();
            ASSERT_LT(g, groups.size());
            // The row is measure × groups + g. For example, sd (measure 4) of دختر (the second
            // group) is row 4 × 2 + 1 = 9.
            const auto& row = table.rows[measure.at(name) * groups.size() + g];
            if (split) {
                EXPECT_EQ(row[1].text, group);
            }
            EXPECT_EQ(row[0].text, default_analysis_options()[measure.at(name)].first);
            // Values start after the label column, and after the group column too when split; قد
            // comes before وزن.
            const TableCell& cell = row[first + (variable == u"قد"_qs ? 0 : 1)];
            // ci and shapiro are compared by their full text, not as a number.
            if (name == u"ci"_qs || name == u"shapiro"_qs) {
                EXPECT_EQ(cell.text, value);
                continue;
            }
            ASSERT_TRUE(cell.number.has_value()) << cell.text.toStdString();
            const double expected = value.toDouble();
            // Sums and means are exact; the rest agree to rounding.
            if (name == u"mean"_qs || name == u"sum"_qs || name == u"count"_qs || name == u"min"_qs ||
                name == u"max"_qs || name == u"median"_qs)
                EXPECT_EQ(*cell.number, expected);
            else
                EXPECT_NEAR(*cell.number, expected, 1e-9 * std::max(1.0, std::abs(expected)));
        }
        const QString left_out = u"قد: 1 خانهٔ غیرعددی"_qs;
        // One text in قد is left out of its figures; the split run also reports the two rows with
        // no group.
        EXPECT_EQ(results.note, split ? left_out + u"\n2 سطر بدون گروه کنار گذاشته شد."_qs : left_out);
    }
}

TEST(DataSet, SendsAVariablesNumbersInSheetOrderWithinItsGroup)
{
    const DataSet data = class_data_set();
    const Grouping grouping = group_rows(data, 1);
    const std::vector<QString> weights = variable_texts(data, 3);
    // Forty rows less the one blank weight give 39 texts, in sheet order.
    ASSERT_EQ(weights.size(), 39u);
    EXPECT_EQ(weights[7], u"۶۵.۵"_qs); // typed with Persian digits and the Arabic separator, which becomes "."
    std::size_t in_groups = 0;
    for (std::uint32_t g = 0; g < grouping.names.size(); ++g)
        in_groups += variable_texts(data, 3, &grouping, g).size();
    EXPECT_EQ(in_groups, 37u); // the two rows without a group are left out
}

// A pasted range, as a spreadsheet puts it on the clipboard.
TEST(DataSet, PastedRangesTakeTheirHeaderAndNamesByTheRules)
{
    // Each case gives the pasted text, the column names expected, the number of data rows and
    // which columns count as variables.
    const struct
    {
        const char* name;
        QString text;
        std::vector<QString> names;
        std::size_t rows;
        std::vector<std::size_t> variables;
    } cases[] = {
        // Numbers in the first row: no header, names by letter.
        {"no header", u"1\t2\r\n3\t4\r\n"_qs, {u"ستون A"_qs, u"ستون B"_qs}, 2, {0, 1}},
        // One text in the first row makes it the header; a number there becomes that column's name.
        {"header row", u"قد\t5\r\n1\t2\r\n"_qs, {u"قد"_qs, u"5"_qs}, 1, {0, 1}},
        // Names that repeat are told apart; a blank header is named by its letter.
        {"duplicates", u"x\tx\t\r\n1\t2\t3\r\n"_qs, {u"x (A)"_qs, u"x (B)"_qs, u"ستون C"_qs}, 1, {0, 1, 2}},
        // Ragged rows: the missing cells are empty. Arabic separators and Persian digits read.
        // A last row of empty cells is no row.
        {"ragged", u"a\tb\n1\n2\t۳٫۵\n\t\n"_qs, {u"a"_qs, u"b"_qs}, 2, {0, 1}},
        // A cell holding a line break or a tab comes quoted.
        {"quoted", u"n\tv\n\"two\nlines\"\t1\n\"a\tb\"\t2\n"_qs, {u"n"_qs, u"v"_qs}, 2, {1}},
        // A header-only range has no variable.
        {"header only", u"a\tb\r\n"_qs, {u"a"_qs, u"b"_qs}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the quoted case only column 1 is a variable, since column n holds text alone.
        const DataSet data = data_set_of_pasted_text(c.text);
        EXPECT_EQ(names_of(data), c.names);
        EXPECT_EQ(data.rows, c.rows);
        EXPECT_EQ(data.variables(), c.variables);
    }
    const DataSet quoted = data_set_of_pasted_text(cases[4].text);
    // Quoted cells come back without their quotes, with the line break and tab inside them kept.
    EXPECT_EQ(quoted.columns[0].cell_texts(quoted.rows), (std::vector<QString>{u"two\nlines"_qs, u"a\tb"_qs}));
}

TEST(DataSet, GroupsFollowFirstAppearanceAndRefuseMoreThanAHundred)
{
    // Numbers group by their value, texts trimmed; a blank group cell leaves its row out.
    const DataSet data = data_set_of_pasted_text(u"g\tv\nب\t1\n2\t2\n ب \t3\n\t4\n2.0\t5\nالف\t6\n"_qs);
    // The rows are ب, 2, " ب " trimmed to ب, a blank that is left out, 2.0 joining 2 as the same
    // number, and then الف. The numeric group's name reads 2.0.
    const Grouping grouping = group_rows(data, 0);
    EXPECT_EQ(grouping.names, (std::vector<QString>{u"ب"_qs, u"2.0"_qs, u"الف"_qs}));
    EXPECT_EQ(grouping.ungrouped, 1u);
    // With one default measure there is one row per group: (1 + 3) / 2 = 2.00 for ب and (2 + 5) /
    // 2 = 3.50 for 2.0. Each sits in column 2, after the label and group columns.
    const DataSetResults results = compute_data_set(data, {{1}, 0, default_analysis_options()});
    ASSERT_EQ(results.table.rows.size(), 3u);
    EXPECT_EQ(results.table.rows[0][2].text, QStringLiteral("2.00"));
    EXPECT_EQ(results.table.rows[1][2].text, QStringLiteral("3.50"));
    EXPECT_EQ(results.note, u"1 سطر بدون گروه کنار گذاشته شد."_qs);
    // The group column may be a variable too: each value is its own group.
    const DataSetResults own = compute_data_set(data, {{0}, 0, default_analysis_options()});
    ASSERT_EQ(own.table.rows.size(), 3u);
    EXPECT_EQ(own.table.rows[0][2].text, no_data_entered_text()); // "ب" has no number
    EXPECT_EQ(own.table.rows[1][2].text, QStringLiteral("2.00"));

    QString many = QStringLiteral("g\tv\n");
    // 101 distinct values, 0 to 100, one past the limit of 100 groups.
    for (int i = 0; i < 101; ++i)
        many += QStringLiteral("%1\t1\n").arg(i);
    const DataSet hundred_and_one = data_set_of_pasted_text(many);
    try {
        compute_data_set(hundred_and_one, {{1}, 0, default_analysis_options()});
        FAIL() << "101 groups were computed";
    } catch (const DataSetError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"ستون گروه بیش از 100 مقدار متفاوت دارد."_qs);
    }
    try {
        // An empty list of variables is refused with its own message.
        compute_data_set(hundred_and_one, {{}, std::nullopt, default_analysis_options()});
        FAIL() << "nothing was asked for";
    } catch (const DataSetError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"هیچ متغیری انتخاب نشده است."_qs);
    }
}

TEST(DataSet, AThousandColumnsGiveAThousandVariables)
{
    QString text;
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int column = 0; column < 1000; ++column)
            cells << QString::number(row * 1000 + column);
        text += cells.join(u'\t') + u"\r\n"_qs;
    }
    // Numbers in the first row mean no header, so all three rows are data.
    const DataSet data = data_set_of_pasted_text(text);
    ASSERT_EQ(data.variables().size(), 1000u);
    // Columns are named by spreadsheet letters. A is 1 and L is 12, so ALL is 1 × 676 + 12 × 26 +
    // 12 = 1000.
    EXPECT_EQ(data.columns[999].name, u"ستون ALL"_qs);
    const DataSetResults results = compute_data_set(data, {data.variables(), std::nullopt, default_analysis_options()});
    ASSERT_EQ(results.table.heading.size(), 1001u);
    // The heading is the label column plus 1000 variables. The last column holds 999, 1999 and
    // 2999, whose mean is 1999.00.
    EXPECT_EQ(results.table.rows.at(0).at(1000).text, QStringLiteral("1999.00"));
}

TEST(DataSet, ALongGroupCellIsKeptWhole)
{
    const QString long_group(10000, u'ک');
    const DataSet data = data_set_of_pasted_text(u"g\tv\n"_qs + long_group + u"\t1\n"_qs);
    const DataSetResults results = compute_data_set(data, {{1}, 0, default_analysis_options()});
    // The 10,000-character group name reaches the table's group column uncut.
    EXPECT_EQ(results.table.rows.at(0).at(1).text, long_group);
}

TEST(DataSet, SourceLineIsolatesTheFileName)
{
    // U+2068 and U+2069 isolate the file and sheet names, so their direction cannot reorder the
    // Persian around them. With no file, the pasted table is named instead.
    EXPECT_EQ(data_source_text(QStringLiteral("class.xlsx"), u"کلاس"_qs, 40),
              u"منبع: \u2068class.xlsx\u2069، برگه: \u2068کلاس\u2069، 40 سطر"_qs);
    EXPECT_EQ(data_source_text({}, {}, 3), u"منبع: جدول چسبانده‌شده، 3 سطر"_qs);
}

} // namespace
} // namespace da
