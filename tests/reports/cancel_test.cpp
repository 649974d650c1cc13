// Loading, importing and saving stop at the first check of their token after a cancel, and a cancelled save leaves
// the old file and no temporary file.

#include "import/data_file_read.h"
#include "import/spreadsheet_import.h"
#include "reports/data_file.h"
#include "support/run_client.h"
#include "values/atomic_file.h"
#include "values/progress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace da {
namespace {

// Writes a file with Python: `code` gets the path as sys.argv[1].
void python_writes(const QString& code, const QString& path)
{
    ASSERT_TRUE(testing::run_client(testing::system_python, {QStringLiteral("-c"), code, path}).ok());
}

// Runs `work` with a token cancelled once the fraction reaches one half; returns the fractions seen.
std::vector<double> cancelled_half_way(const std::function<void(Progress&)>& work)
{
    Progress progress;
    std::vector<double> seen;
    progress.set_observer([&](double fraction) {
        seen.push_back(fraction);
        if (fraction >= 0.5) progress.cancel();
    });
    EXPECT_THROW(work(progress), Cancelled);
    return seen;
}

TEST(Cancel, LoadsAndImportsStopSoonAfterTheCancel)
{
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("values.json"));
    const QString csv = dir.filePath(QStringLiteral("values.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("values.xlsx"));
    python_writes(QStringLiteral("import json, sys; json.dump([i / 8 for i in range(200000)], open(sys.argv[1], 'w'))"),
                  json);
    python_writes(
        QStringLiteral("import sys; open(sys.argv[1], 'w').write(''.join('%d.5\\n' % i for i in range(200000)))"), csv);
    python_writes(QStringLiteral("import sys, openpyxl\n"
                                 "book = openpyxl.Workbook(write_only=True)\n"
                                 "sheet = book.create_sheet()\n"
                                 "for i in range(60000): sheet.append([i + 0.5])\n"
                                 "book.save(sys.argv[1])\n"),
                  xlsx);
    const std::vector<std::function<void(Progress&)>> works = {
        [&](Progress& progress) { load_data_file_items(json, 10'000'000, &progress); },
        [&](Progress& progress) { read_spreadsheet_file(csv, &progress); },
        [&](Progress& progress) { read_spreadsheet_file(xlsx, &progress); },
    };
    for (std::size_t i = 0; i < works.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<double> seen = cancelled_half_way(works[i]);
        ASSERT_GE(seen.size(), 2u);
        EXPECT_LT(seen.back(), 0.9); // stopped at the first check after the cancel, long before the end
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    // The same work without a cancel gives everything.
    Progress progress;
    EXPECT_EQ(load_data_file_items(json, 10'000'000, &progress).size(), 200'000u);
    EXPECT_EQ(read_spreadsheet_file(xlsx, &progress).at(0).columns.at(0).items.size(), 60'000u);
}

TEST(Cancel, ACancelledSaveLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.json"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[1]");
    old.close();
    const std::vector<double> values(300'000, 0.25);
    const std::vector<double> seen = cancelled_half_way([&](Progress& progress) {
        AtomicFileWriter writer(path);
        save_data_file(writer, values, &progress);
        writer.commit();
    });
    EXPECT_LT(seen.back(), 0.9);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[1]"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("values.json")});
}

} // namespace
} // namespace da
