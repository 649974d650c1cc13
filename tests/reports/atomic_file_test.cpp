/*
 * Exercises da::write_file_atomically, da::AtomicFileWriter, da::read_whole_file and the helpers
 * that describe file failures. Successful saves must replace the contents and leave no extra entry
 * in the folder. Failed saves must throw da::FileError naming the file, and leave the folder
 * listing and the previous bytes unchanged. Links at the target are replaced, not followed, and
 * permission bits and owner carry over. Reads refuse files over a size bound and files that are
 * not regular, and system error texts map to fixed Persian descriptions. The helpers contents, put
 * and listing serve every test.
 */
#include "reports/docx_writer.h"
#include "support/full_disk.h"
#include "values/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads a file whole. An unreadable path yields a marker text instead of failing, so a comparison
// reports a mismatch rather than stopping the test.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// The ASSERTs return only from this helper, so a failed put stops the helper but not the calling
// test.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList listing(const QString& directory)
{
    // Includes hidden entries and sorts by name. A leftover dot-named temporary file therefore
    // shows up, and comparisons with fixed lists do not depend on directory order.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicFile, WritesAndReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    // The explicit length 14 (5 + 1 + 8) keeps the embedded NUL and the bytes after it. Built from
    // a plain char pointer, the array would stop at the NUL.
    const QByteArray first("first\0contents", 14);
    da::write_file_atomically(path, first);
    EXPECT_EQ(contents(path), first);

    da::write_file_atomically(path, "second");
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(da::read_whole_file(path), "second");
    // Only out.bin remains after two writes, so neither write left a temporary file behind.
    EXPECT_EQ(listing(dir.path()), QStringList{"out.bin"});

    // An empty array replaces the file with zero bytes rather than being skipped.
    da::write_file_atomically(path, {});
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(AtomicFile, FailedSaveLeavesEverythingAsItWas)
{
    QTemporaryDir dir;
    put(dir.filePath("plain.txt"), "a file, not a directory");
    QDir(dir.path()).mkdir("folder");
    put(dir.filePath("folder/inner.txt"), "inner");

    struct Case
    {
        const char* label;
        QString path;
    };
    // Each path makes the save fail for a different reason: no parent directory, the path itself a
    // directory, or a parent that is a regular file.
    const Case cases[] = {
        {"missing directory", dir.filePath("no/such/dir/out.txt")},
        {"path is a directory", dir.filePath("folder")},
        {"parent is a file", dir.filePath("plain.txt/out.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList before = listing(dir.path());
        try {
            da::write_file_atomically(c.path, "new contents");
            ADD_FAILURE() << "no exception";
        } catch (const da::FileError& e) {
            // The description names the file.
            EXPECT_NE(std::string(e.what()).find(QFileInfo(c.path).fileName().toStdString()), std::string::npos)
                << e.what();
        }
        // Compared after each case, so a temporary file left by any failing write appears as a new
        // entry.
        EXPECT_EQ(listing(dir.path()), before);
        EXPECT_EQ(listing(dir.filePath("folder")), QStringList{"inner.txt"});
        EXPECT_EQ(contents(dir.filePath("plain.txt")), "a file, not a directory");
    }
}

// On a full file system a save of a few bytes fails as one of megabytes does (the small one used to fill only a
// buffer, and the empty temporary file replaced the target): the previous file stays byte for byte, no temporary
// file is left, and the failure is said in Persian.
TEST(AtomicFile, AFullDiskNeverReplacesTheFileWithWhatCouldNotBeWritten)
{
    da::testing::FullDisk disk;
    QTemporaryDir fallback;
    std::unique_ptr<da::testing::FileSizeLimit> limit;
    // Uses a real full file system when FullDisk offers one. Otherwise a file size limit of zero
    // makes the writes fail, and the expected message changes to match.
    const QString dir = disk.available() ? disk.path() : fallback.path();
    const QString previous_path = QDir(dir).filePath("one.csv");
    // Written before the disk is filled, so there is a previous file to keep.
    put(previous_path, "previous results\r\n");
    if (disk.available())
        disk.fill();
    else
        limit = std::make_unique<da::testing::FileSizeLimit>(0); // every write fails with EFBIG
    const QStringList before = listing(dir);

    struct Case
    {
        const char* label;
        std::function<void()> save;
    };
    // 3 << 20 bytes is three mebibytes, far more than a small write.
    const QByteArray megabytes(3 << 20, 'm');
    const Case cases[] = {
        {"a few bytes", [&] { da::write_file_atomically(previous_path, "x,1\r\n"); }},
        {"megabytes", [&] { da::write_file_atomically(previous_path, megabytes); }},
        {"piece by piece, flushed",
         [&] {
             // Both flush and commit run. The case passes if either throws a FileError and the
             // folder and previous file are unchanged.
             da::AtomicFileWriter writer(previous_path);
             writer.write("ab", 2);
             writer.flush();
             writer.commit();
         }},
        {"a report streamed into the file",
         [&] {
             da::DocxDocument document;
             document.add_paragraph(QStringLiteral("گزارش"));
             // The document streams into the writer and commit comes last. A failure anywhere in
             // the stream or the commit must leave one.csv as it was.
             da::AtomicFileWriter writer(previous_path);
             document.write_to(writer);
             writer.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.save();
            ADD_FAILURE() << "a failed write was reported as a save";
        } catch (const da::FileError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.contains(QStringLiteral("one.csv"))) << e.what();
            // The expected ending depends on how the writes were made to fail: the full-disk text
            // on a filled file system, the file-too-large text under the size limit.
            if (disk.available())
                EXPECT_TRUE(what.endsWith(QStringLiteral("جای خالی دیسک تمام شده است."))) << e.what();
            else
                EXPECT_TRUE(what.endsWith(QStringLiteral(
                    "این فایل بزرگ‌تر از آن است که اینجا نوشته شود.")))
                    << e.what();
        }
        EXPECT_EQ(listing(dir), before);
        EXPECT_EQ(contents(previous_path), "previous results\r\n");
    }
}

// A link at the path is replaced by the new file; what it pointed at, inside or outside the folder, is untouched.
// A hard link to another name keeps the old bytes under that name.
TEST(AtomicFile, ALinkAtThePathIsReplacedAndNeverFollowed)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "links are refused on Windows";
#else
    QTemporaryDir dir;
    QTemporaryDir outside;
    QDir(dir.path()).mkdir("sv");
    put(dir.filePath("sv/in.csv"), "x\n1\n");
    put(outside.filePath("elsewhere.txt"), "someone else's file");
    ASSERT_EQ(::symlink("../sv/in.csv", QFile::encodeName(dir.filePath("to_input.png")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath("elsewhere.txt")).constData(),
                        QFile::encodeName(dir.filePath("to_outside.png")).constData()),
              0);
    ASSERT_EQ(::symlink("nowhere/at/all", QFile::encodeName(dir.filePath("dangling.png")).constData()), 0);
    // The hard link shares its data with sv/in.csv, so writing through it in place would alter
    // that file. The check on sv/in.csv below expects its old bytes.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("sv/in.csv")).constData(),
                     QFile::encodeName(dir.filePath("hard.png")).constData()),
              0);
    for (const char* name : {"to_input.png", "to_outside.png", "dangling.png", "hard.png"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        da::write_file_atomically(path, "new picture");
        // The path now holds a regular file of its own, not a link.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contents(path), "new picture");
    }
    EXPECT_EQ(contents(dir.filePath("sv/in.csv")), "x\n1\n");
    EXPECT_EQ(contents(outside.filePath("elsewhere.txt")), "someone else's file");
    EXPECT_EQ(listing(outside.path()), QStringList{"elsewhere.txt"});
    // The dangling link's target was not created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    // Every link name now holds a new file, and no temporary file is left.
    EXPECT_EQ(listing(dir.path()), (QStringList{"dangling.png", "hard.png", "sv", "to_input.png", "to_outside.png"}));
#endif
}

TEST(AtomicFile, ReadOnlyDirectoryKeepsPreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    put(path, "previous");
    // Taking away write permission on the directory means no new entry can be made in it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir.filePath("probe"));
    // The probe detects a user whom permissions do not restrict. Write permission is restored
    // before skipping so the temporary directory can still be removed.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not restrict this user";
    }
    EXPECT_THROW(da::write_file_atomically(path, "replacement"), da::FileError);
    // Write permission is given back right after the save, so the directory can be deleted when
    // the test ends.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(contents(path), "previous");
    EXPECT_EQ(listing(dir.path()), QStringList{"kept.txt"});
}

TEST(AtomicFile, ReadingAMissingFileFails)
{
    QTemporaryDir dir;
    EXPECT_THROW(da::read_whole_file(dir.filePath("absent.json")), da::FileError);
    // Reading a directory path also fails.
    EXPECT_THROW(da::read_whole_file(dir.path()), da::FileError);
}

TEST(AtomicFile, ReplacementKeepsThePermissionBitsOfTheFileItReplaces)
{
    using P = QFileDevice::Permission;
    const QFileDevice::Permissions cases[] = {
        P::ReadOwner | P::ReadGroup | P::ReadOther,                               // 0444
        P::ReadOwner | P::WriteOwner | P::ReadGroup,                              // 0640
        P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ReadOther, // 0744
    };
    QTemporaryDir dir;
    for (const QFileDevice::Permissions permissions : cases) {
        SCOPED_TRACE(static_cast<int>(permissions));
        const QString path = dir.filePath("kept.txt");
        // The path is reused across cases, so the previous case's file is removed first. Otherwise
        // put could not open a 0444 file for writing.
        QFile::remove(path);
        put(path, "old");
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
        da::write_file_atomically(path, "new");
        EXPECT_EQ(contents(path), "new");
        // The User bits describe the current user and are reported alongside the others. Masking
        // them out leaves only the owner, group and other bits to compare with what was set.
        const QFileDevice::Permissions owner_group_other =
            QFileInfo(path).permissions() & ~(P::ReadUser | P::WriteUser | P::ExeUser);
        EXPECT_EQ(owner_group_other, permissions);
    }
}

#ifndef Q_OS_WIN
TEST(AtomicFile, ReplacementKeepsOwnerAndGroupWhenThePrivilegeAllows)
{
    // Giving a file to another user needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process can give a file to another user";
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.txt");
    put(path, "old");
    const uid_t someone = 65534; // nobody
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), someone, someone), 0);
    da::write_file_atomically(path, "new");
    EXPECT_EQ(contents(path), "new");
    // The new file carries the owner and group of the file it replaced, not those of the root
    // process.
    EXPECT_EQ(QFileInfo(path).ownerId(), someone);
    EXPECT_EQ(QFileInfo(path).groupId(), someone);
}
#endif

TEST(AtomicFile, LoadsReadRegularFilesUpToTheBoundOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("four.json");
    put(path, "[1 ]");
    // The second argument is an inclusive byte bound: the four-byte file is read with bound 4 and
    // refused with bound 3.
    EXPECT_EQ(da::read_whole_file(path, 4), "[1 ]");
    try {
        da::read_whole_file(path, 3);
        ADD_FAILURE() << "a file over the bound was read";
    } catch (const da::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("این فایل بزرگ‌تر از")))
            << e.what();
    }
#ifndef Q_OS_WIN
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Neither a FIFO nor /dev/zero is a regular file. Reading the FIFO would block with no writer,
    // and /dev/zero never ends, so the test expects a refusal before any read.
    for (const QString& special : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(special.toStdString());
        try {
            da::read_whole_file(special);
            ADD_FAILURE() << "a special file was read";
        } catch (const da::FileError& e) {
            // The message is exactly the shared text, with no file name in it.
            EXPECT_EQ(QString::fromUtf8(e.what()), da::not_a_regular_file_text());
        }
    }
    EXPECT_EQ(da::not_a_regular_file_text(), QStringLiteral("این فایل یک فایل معمولی نیست."));
    // Saving to the pipe is refused at once instead of waiting for a reader; the pipe stays.
    EXPECT_THROW(da::write_file_atomically(pipe, "data"), da::FileError);
    EXPECT_TRUE(QFileInfo(pipe).exists());
#endif
}

} // namespace

// Sits outside the anonymous namespace and uses none of its helpers.
TEST(AtomicFile, CommonSystemFailuresAreDescribedInPersianWithTheSystemTextKept)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const QString missing = QStringLiteral("چنین فایل یا پوشه‌ای وجود ندارد.");
    const QString full = QStringLiteral("جای خالی دیسک تمام شده است.");
    struct Case
    {
        const char* label;
        std::function<void()> run;
        QString description;
        bool has_detail;
    };
    // Each case pairs the expected Persian description with whether a system detail comes with it.
    // Saving over a directory has its own text and no detail.
    std::vector<Case> cases = {
        {"save into a missing directory", [&] { da::write_file_atomically(dir.filePath("no/out.txt"), "x"); }, missing,
         true},
        {"read a missing file", [&] { da::read_whole_file(dir.filePath("no.json")); }, missing, true},
        {"save over a directory", [&] { da::write_file_atomically(dir.filePath("folder"), "x"); },
         da::directory_path_text(), false},
    };
    // /dev/full, where it exists, fails every write with no space. That gives the full-disk text
    // without filling a real disk.
    if (QFileInfo::exists(QStringLiteral("/dev/full")))
        cases.push_back(
            {"a full device", [] { da::write_file_atomically(QStringLiteral("/dev/full"), "x"); }, full, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const da::FileError& e) {
            const QString what = QString::fromUtf8(e.what());
            // The file part comes first, then ": " and the translated cause.
            EXPECT_TRUE(what.endsWith(QStringLiteral(": ") + c.description)) << e.what();
            // file_failure_detail on the caught exception is empty exactly when no system detail
            // is expected.
            EXPECT_EQ(da::file_failure_detail(std::current_exception()).isEmpty(), !c.has_detail);
            // When there is a detail, the system's own text is kept in e.detail() but must not
            // appear in the message.
            EXPECT_FALSE(what.contains(e.detail()) && c.has_detail) << "the system's text stays out of the message";
        }
    }
    // The causes that cannot be brought about here, from the system's own texts.
    const std::pair<int, QString> texts[] = {
        {EROFS, QStringLiteral("این دیسک فقط‌خواندنی است.")},
        {EACCES, QStringLiteral("اجازهٔ دسترسی به این فایل داده نشده است.")},
        {EISDIR, da::directory_path_text()},
        {EIO, QString()},
    };
    // strerror gives this system's wording for each code, and common_file_failure_text maps that
    // wording, so these causes are checked without bringing them about. EIO maps to an empty
    // string: it has no common description.
    for (const auto& [code, text] : texts)
        EXPECT_EQ(da::common_file_failure_text(QString::fromLocal8Bit(std::strerror(code))), text) << code;
}
