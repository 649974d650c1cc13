#include "reports/atomic_file.h"
#include "reports/results_xlsx.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What openpyxl, an independent reader, makes of the workbook.
QJsonObject read_back(const QString& path)
{
    QProcess python;
    python.start("/usr/bin/python3", {QStringLiteral(DA_TEST_DATA_DIR "/read_xlsx.py"), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read the workbook: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(ResultsXlsx, NumbersAsNumbersWithTheirDecimalsEveryOtherTextAsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xlsx");
    // The second pair of the last row is empty and gives no row, as in the CSV file.
    const std::vector<da::ResultRow> rows = {
        {QStringLiteral("میانگین"), "3.50", QStringLiteral("داده‌های پرت"), "[1.0, 50.0]"},
        {"count", "12", "mode", "-2.125"},
        {"formula", "=1+1", "plus", "+5"},
        {"minus", "-x", "at", "@SUM(A1)"},
        {"undefined", "nan", "negative zero", "-0.00"},
        {"long", "12345678901234567.0", "", ""},
    };
    da::save_results_xlsx(path, rows);
    const QJsonObject book = read_back(path);
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray{QStringLiteral("نتایج")});
    EXPECT_TRUE(book["rtl"].toBool());

    struct Cell
    {
        QJsonValue value;
        QString type;
        QString format;
    };
    const std::vector<std::pair<QString, Cell>> expected = {
        {QStringLiteral("میانگین"), {3.5, "n", "0.00"}},
        {QStringLiteral("داده‌های پرت"), {"[1.0, 50.0]", "s", "General"}},
        {"count", {12, "n", "0"}},
        {"mode", {-2.125, "n", "0.000"}},
        {"formula", {"=1+1", "s", "General"}},
        {"plus", {"+5", "s", "General"}},
        {"minus", {"-x", "s", "General"}},
        {"at", {"@SUM(A1)", "s", "General"}},
        {"undefined", {"nan", "s", "General"}},
        {"negative zero", {"-0.00", "s", "General"}},
        {"long", {"12345678901234567.0", "s", "General"}},
    };
    const QJsonArray read_rows = book["rows"].toArray();
    ASSERT_EQ(read_rows.size(), qsizetype(expected.size() + 1));
    const QJsonArray header = read_rows[0].toArray();
    EXPECT_EQ(header[0]["value"].toString(), QStringLiteral("نام"));
    EXPECT_EQ(header[1]["value"].toString(), QStringLiteral("مقدار"));
    EXPECT_TRUE(header[0]["bold"].toBool() && header[1]["bold"].toBool());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonArray row = read_rows[qsizetype(i + 1)].toArray();
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(row[0]["value"].toString(), expected[i].first);
        EXPECT_EQ(row[0]["type"].toString(), "s");
        EXPECT_FALSE(row[1]["bold"].toBool());
        EXPECT_EQ(row[1]["value"], expected[i].second.value);
        EXPECT_EQ(row[1]["type"].toString(), expected[i].second.type);
        EXPECT_EQ(row[1]["format"].toString(), expected[i].second.format);
    }
    // Fitted: the value column is wide enough for its longest text, the name column for its own.
    EXPECT_GE(book["widths"]["B"].toDouble(), 19.0);
    EXPECT_GE(book["widths"]["A"].toDouble(), 13.0);
    EXPECT_LT(book["widths"]["A"].toDouble(), book["widths"]["B"].toDouble());
}

TEST(ResultsXlsx, FailedSaveKeepsThePreviousFileAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("kept.xlsx");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("previous");
    }
    for (const QString& target : {dir.filePath("missing/r.xlsx"), dir.path(), QStringLiteral("/dev/full")}) {
        SCOPED_TRACE(target.toStdString());
        if (target == "/dev/full" && !QFile::exists(target)) continue;
        EXPECT_THROW(da::save_results_xlsx(target, {}), da::FileError);
    }
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "previous");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"kept.xlsx"});
}

} // namespace
