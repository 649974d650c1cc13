/*
 * Checks TempFiles, which creates empty temporary files, remembers their paths and deletes them
 * all on cleanup, writing a line through its callback for each refused deletion. Its remover,
 * sleeper and directory can be replaced, so tests can force failures without real pauses. A
 * separate test checks remove_stale_temp_files, which deletes only old files that carry the
 * program's name prefix and .png suffix.
 */
#include "reports/temp_files.h"
#include "values/failure_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da {
namespace {

// The callback given at construction collects every line TempFiles writes. The replacement sleeper
// makes pauses cost nothing, checks that each pause is 100 ms and counts them.
struct TempFilesTest : ::testing::Test
{
    QStringList lines;
    int sleeps = 0;
    TempFiles files{[this](const QString& line) { lines << line; }};
    void SetUp() override
    {
        files.set_sleeper([this](int ms) {
            EXPECT_EQ(ms, 100);
            ++sleeps;
        });
    }
};

TEST_F(TempFilesTest, CreatesEmptyUniquePngFilesInTheTemporaryDirectoryAndDeletesThemAll)
{
    // With no suffix given the file ends in ".png"; a suffix such as ".dat" replaces it.
    const QString a = files.create_temp_file();
    const QString b = files.create_temp_file();
    const QString c = files.create_temp_file(QStringLiteral(".dat"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(c.endsWith(QStringLiteral(".dat")));
    // Files are created directly in the temporary directory, not in a subfolder.
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(a).size(), 0);
    // paths() lists every created file in creation order.
    EXPECT_EQ(files.paths(), (QStringList{a, b, c}));

    files.cleanup_temp_files();
    for (const QString& path : {a, b, c})
        EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(files.paths().isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    files.cleanup_temp_files(); // an empty list does nothing
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(TempFilesTest, AFileDeletedByOthersIsPassedOverSilently)
{
    const QString a = files.create_temp_file();
    // A file already gone is dropped from the list with no line and no pause.
    QFile::remove(a);
    files.cleanup_temp_files();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(files.paths().isEmpty());
}

TEST_F(TempFilesTest, ARefusedDeletionGetsOneLineAndOneRetryAfterAPause)
{
    const QString stubborn = files.create_temp_file();
    const QString late = files.create_temp_file();
    const QString normal = files.create_temp_file();
    int late_attempts = 0;
    // The remover reports a refusal by returning false with the error text in its out-parameter.
    // stubborn is refused every time, and late only the first time, since late_attempts++ == 0
    // holds just once.
    files.set_remover([&](const QString& path, QString& error) {
        if (path == stubborn || (path == late && late_attempts++ == 0)) {
            error = QStringLiteral("Permission denied");
            return false;
        }
        return QFile::remove(path);
    });
    files.cleanup_temp_files();
    // A first refusal writes one line and pauses once before a single retry. Both files are
    // refused once, which gives 2 lines and 2 pauses; stubborn's failed retry adds no second line.
    ASSERT_EQ(lines.size(), 2);
    // Lines follow creation order, and the path goes through isolated() as it is written in the
    // line.
    EXPECT_EQ(lines[0], QStringLiteral("خطا در حذف فایل موقت %1: Permission denied").arg(da::isolated(stubborn)));
    EXPECT_EQ(lines[1], QStringLiteral("خطا در حذف فایل موقت %1: Permission denied").arg(da::isolated(late)));
    EXPECT_EQ(sleeps, 2);
    EXPECT_TRUE(QFile::exists(stubborn)) << "a file that cannot be deleted stays and is forgotten";
    EXPECT_FALSE(QFile::exists(late));
    EXPECT_FALSE(QFile::exists(normal));
    EXPECT_TRUE(files.paths().isEmpty());

    lines.clear();
    files.cleanup_temp_files();
    EXPECT_TRUE(lines.isEmpty()) << "the next cleanup does not try it again";
    QFile::remove(stubborn);
}

TEST_F(TempFilesTest, CreationFailureRecordsNothing)
{
    // A directory that does not exist makes creation throw TempFileError.
    files.set_directory(QStringLiteral("/nonexistent-directory-for-test"));
    EXPECT_THROW(files.create_temp_file(), TempFileError);
    EXPECT_TRUE(files.paths().isEmpty());
}

TEST(StaleTempFiles, OnlyOurOldPicturesGo)
{
    QTemporaryDir dir;
    const QDateTime two_days_ago = QDateTime::currentDateTimeUtc().addDays(-2);
    struct Case
    {
        QString name;
        bool old;
        bool removed;
    };
    // Only a file that is old, has the prefix and ends in .png goes. The new file, the other
    // prefix and the .txt file each rule out one of these conditions.
    const Case cases[] = {
        {"data-analyzer-a1B2c3.png", true, true},
        {"data-analyzer-d4E5f6.png", false, false}, // a running report's picture
        {"other-program-a1B2c3.png", true, false},
        {"data-analyzer-notes.txt", true, false},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.old) ASSERT_TRUE(file.setFileTime(two_days_ago, QFileDevice::FileModificationTime));
    }
    // The return value is the number of files removed.
    EXPECT_EQ(remove_stale_temp_files(dir.path()), 1);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.removed) << c.name.toStdString();
}

} // namespace
} // namespace da
