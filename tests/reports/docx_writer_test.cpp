/*
 * Builds Word documents with DocxDocument and checks them through read_docx.py, run with the
 * system Python, which reports as JSON each paragraph's style, text, runs, direction, alignment
 * and pictures, along with the zip entries and the page size. blocks_of turns that JSON into Block
 * values, so a whole document is compared with one EXPECT_EQ. Pictures are PNGs made with QImage,
 * whose SHA-256 must match the bytes embedded in the package. DocxTest skips each test when
 * /usr/bin/python3 is absent, and it gives each test its own temporary directory. The tests cover
 * layout, bidirectional runs, identical bytes for identical content, text that XML cannot carry,
 * refused pictures and failed saves.
 */
#include "reports/docx_writer.h"
#include "support/run_client.h"
#include "values/atomic_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// EMU per inch is the length unit of picture extents, so a picture 6 inches wide is 5486400 EMU.
constexpr qint64 emu_per_inch = 914400;

// One embedded picture as the reader reports it: its extent in EMU and the hex SHA-256 of its
// stored bytes.
struct Picture
{
    qint64 cx;
    qint64 cy;
    QByteArray sha256;
};

// One paragraph: its style name, its text and the pictures inside it. A picture paragraph has
// empty text.
struct Block
{
    QString style;
    QString text;
    std::vector<Picture> pictures;
};

bool operator==(const Picture& a, const Picture& b)
{
    return a.cx == b.cx && a.cy == b.cy && a.sha256 == b.sha256;
}
bool operator==(const Block& a, const Block& b)
{
    return a.style == b.style && a.text == b.text && a.pictures == b.pictures;
}

// Text is printed as UTF-16 code units, so marks and replacement characters are visible. Only the
// first 8 hex digits of each hash are shown.
void PrintTo(const Block& block, std::ostream* os)
{
    *os << block.style.toStdString() << " | ";
    for (const QChar c : block.text)
        *os << "U+" << QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString() << ' ';
    for (const Picture& p : block.pictures)
        *os << " picture " << p.cx << 'x' << p.cy << ' ' << p.sha256.left(8).toStdString();
}

// What python-docx, an independent reader, makes of the file.
QJsonObject read_back(const QString& docx_path)
{
    // If the run fails, the result is an empty object, so later checks fail on missing keys
    // instead of stopping the test.
    const da::testing::ClientRun python = da::testing::run_client(
        da::testing::system_python, {QStringLiteral(DA_TEST_DATA_DIR "/read_docx.py"), docx_path});
    if (!python.ok()) return {};
    return QJsonDocument::fromJson(python.out).object();
}

std::vector<Block> blocks_of(const QJsonObject& report)
{
    std::vector<Block> blocks;
    for (const QJsonValue& p : report["paragraphs"].toArray()) {
        // A missing key gives an empty string, which shows up as a mismatch rather than an error.
        Block block{p["style"].toString(), p["text"].toString(), {}};
        for (const QJsonValue& pic : p["pictures"].toArray()) {
            // Any picture that is not stored as PNG is reported, but it is still recorded so the
            // block comparison goes on.
            EXPECT_EQ(pic["content_type"].toString(), "image/png");
            // cx and cy arrive as JSON doubles and are truncated to whole EMU.
            block.pictures.push_back(
                {qint64(pic["cx"].toDouble()), qint64(pic["cy"].toDouble()), pic["sha256"].toString().toLatin1()});
        }
        blocks.push_back(block);
    }
    return blocks;
}

QString make_png(const QTemporaryDir& dir, const QString& name, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A flat fill makes a small image whose width and height fix the aspect ratio that the
    // expected extents are derived from.
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QByteArray sha256_of(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // A lowercase hex digest, in the same form that blocks_of keeps for the reader's sha256.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

class DocxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test is skipped rather than failed when the interpreter is absent.
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python-docx is not available on this system";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(DocxTest, ReportBlocksReadBackWithPython)
{
    const QString title = QStringLiteral("نمودارهای تحلیل داده");
    const QString intro = QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:");
    // The expectation below shows the list wrapped by the writer in U+2066 and U+2069 marks,
    // although it is passed in bare.
    const QString data = QStringLiteral("داده‌ها: ") + QStringLiteral("[1.0, 2.5]");
    const QString wide = make_png(dir, "wide.png", 300, 200, Qt::red);
    const QString tall = make_png(dir, "tall.png", 120, 360, Qt::blue);

    da::DocxDocument document;
    document.add_heading(title, 1);
    document.add_paragraph(intro);
    document.add_paragraph(data);
    document.add_heading("Histogram", 2);
    // The width is given in inches, and the height follows the PNG's ratio: 300x200 at 6 inches
    // gives 5486400 by 3657600 EMU.
    document.add_picture(wide, 6);
    // Each empty paragraph after a picture is its own Normal block in the expectation.
    document.add_paragraph();
    document.add_heading("Violin Plot", 2);
    // 120x360 at 6 inches is expected 18 inches high, taller than the A4 page, so no fitting to
    // the page is expected.
    document.add_picture(tall, 6);
    document.add_paragraph();
    document.add_heading("Box Plot", 2);
    // 1.5 inches gives 1371600 EMU wide and 1371600 * 2 / 3 = 914400 EMU high.
    document.add_picture(wide, 1.5);
    const QString path = dir.filePath("report.docx");
    document.save(path);

    const QJsonObject report = read_back(path);
    const qint64 six = 6 * emu_per_inch;
    const std::vector<Block> expected = {
        {"Heading 1", title, {}},
        {"Normal", intro, {}},
        {"Normal", QStringLiteral("داده‌ها: \u2066[1.0, 2.5]\u2069"), {}},
        {"Heading 2", "Histogram", {}},
        {"Normal", "", {{six, six * 200 / 300, sha256_of(wide)}}},
        {"Normal", "", {}},
        {"Heading 2", "Violin Plot", {}},
        {"Normal", "", {{six, six * 3, sha256_of(tall)}}},
        {"Normal", "", {}},
        {"Heading 2", "Box Plot", {}},
        {"Normal", "", {{six / 4, six / 4 * 2 / 3, sha256_of(wide)}}},
    };
    EXPECT_EQ(blocks_of(report), expected);
    // The reader's check of the zip archive must pass as well.
    EXPECT_TRUE(report["zip_ok"].toBool());
    // A4 portrait.
    EXPECT_EQ(report["page"].toArray(), (QJsonArray{11906 * 635, 16838 * 635}));
}

// A paragraph that starts in Persian runs right to left, and a list of numbers or a file name inside it is a
// left-to-right run of its own, so that Word keeps its order; headings stand at the right edge whatever their script.
// The paragraph's text is that of its runs: the text given, only cut into runs, and a left-to-right run that the bidi
// algorithm would still reorder (neutrals between its numbers, a sign before one, a percent sign) is held between LRI
// and PDI marks, as LibreOffice lays out a paragraph by that algorithm alone.
TEST_F(DocxTest, PersianParagraphsRunRightToLeftWithTheirNumbersAndNamesInRunsOfTheirOwn)
{
    // One paragraph: whether it is a heading, its input text, the expected bidi flag, the
    // alignment as the reader names it, and the expected runs.
    struct Case
    {
        bool heading;
        QString text;
        bool bidi;
        QString align;
        std::vector<std::pair<QString, bool>> runs; // text, right to left
    };
    // FSI, LRI and PDI marks. The caller's own FSI and PDI stay in the text as given, while LRI
    // and PDI are added by the writer.
    const QString isolate = QStringLiteral("\u2068"), left_to_right = QStringLiteral("\u2066"),
                  pop = QStringLiteral("\u2069");
    // A single number in brackets, '[90.0]', stays bare, while a list with commas and a minus
    // sign, a lone signed number, '1 a' and '95%' are isolated. A bare '40' is its own run. The
    // caller's FSI and PDI marks are not doubled: they sit at the edges of the neighbouring
    // right-to-left runs. Latin headings have bidi false but RIGHT alignment. A mixed heading
    // splits at the script change, with ' - ' kept in the Latin run. The empty paragraph has no
    // runs.
    const std::vector<Case> cases = {
        {true, QStringLiteral("نمودارهای تحلیل داده"), true, {}, {{QStringLiteral("نمودارهای تحلیل داده"), true}}},
        {false,
         QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"),
         true,
         {},
         {{QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"), true}}},
        {false,
         QStringLiteral("داده‌ها: [52.35, -1.5, 90.0]"),
         true,
         {},
         {{QStringLiteral("داده‌ها: "), true}, {left_to_right + "[52.35, -1.5, 90.0]" + pop, false}}},
        {false,
         QStringLiteral("داده‌ها: [90.0]"),
         true,
         {},
         {{QStringLiteral("داده‌ها: "), true}, {"[90.0]", false}}},
        {false,
         QStringLiteral("میانگین -1.5 و 1 a"),
         true,
         {},
         {{QStringLiteral("میانگین "), true},
          {left_to_right + "-1.5" + pop, false},
          {QStringLiteral(" و "), true},
          {left_to_right + "1 a" + pop, false}}},
        {false,
         QStringLiteral("منبع: ") + isolate + "class.xlsx" + pop + QStringLiteral("، برگه: ") + isolate + "Sheet1" +
             pop + QStringLiteral("، 40 سطر"),
         true,
         {},
         {{QStringLiteral("منبع: ") + isolate, true},
          {"class.xlsx", false},
          {pop + QStringLiteral("، برگه: ") + isolate, true},
          {"Sheet1", false},
          {pop + QStringLiteral("، "), true},
          {"40", false},
          {QStringLiteral(" سطر"), true}}},
        {false,
         QStringLiteral("فاصله اطمینان 95% میانگین"),
         true,
         {},
         {{QStringLiteral("فاصله اطمینان "), true},
          {left_to_right + "95%" + pop, false},
          {QStringLiteral(" میانگین"), true}}},
        {true, "Histogram", false, "RIGHT (2)", {{"Histogram", false}}},
        {true,
         QStringLiteral("Boxplot - قد - دختر"),
         false,
         "RIGHT (2)",
         {{"Boxplot - ", false}, {QStringLiteral("قد - دختر"), true}}},
        {false, "Note: 3 values", false, {}, {{"Note: 3 values", false}}},
        {false, "", false, {}, {}},
    };
    da::DocxDocument document;
    for (const Case& c : cases) {
        if (c.heading)
            document.add_heading(c.text, 2);
        else
            document.add_paragraph(c.text);
    }
    const QString path = dir.filePath("directions.docx");
    document.save(path);

    const QJsonArray paragraphs = read_back(path)["paragraphs"].toArray();
    // The counts must match first, because the loop indexes the reader's array by case.
    ASSERT_EQ(paragraphs.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QJsonObject paragraph = paragraphs[qsizetype(i)].toObject();
        SCOPED_TRACE(c.text.toStdString());
        QString text;
        for (const auto& run : c.runs)
            text += run.first;
        // The expected text is the runs joined together, compared as UCS-4 so that a misplaced
        // mark shows as a code point difference.
        EXPECT_EQ(paragraph["text"].toString().toUcs4(), text.toUcs4());
        EXPECT_EQ(paragraph["bidi"].toBool(), c.bidi);
        EXPECT_EQ(paragraph["align"].toString(), c.align);
        std::vector<std::pair<QString, bool>> runs;
        for (const QJsonValue& run : paragraph["runs"].toArray())
            runs.emplace_back(run[0].toString(), run[1].toBool());
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(DocxTest, SameContentGivesSameBytes)
{
    const QString png = make_png(dir, "chart.png", 40, 30, Qt::green);
    // A fresh document is built for each save, so the two files share no state and must still
    // match.
    auto build = [&] {
        da::DocxDocument document;
        document.add_heading("Title", 1);
        document.add_paragraph("Text");
        document.add_picture(png, 6);
        document.add_paragraph();
        return document;
    };
    const QString first = dir.filePath("first.docx");
    const QString second = dir.filePath("second.docx");
    build().save(first);
    build().save(second);
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // No clock in the bytes: every entry carries the same fixed time; pictures are stored, the rest deflated.
    const QJsonObject report = read_back(first);
    const QJsonArray entries = report["zip"].toArray();
    ASSERT_FALSE(entries.isEmpty());
    // [Content_Types].xml must be the first entry of the package.
    EXPECT_EQ(entries.first()[0].toString(), "[Content_Types].xml");
    for (const QJsonValue& entry : entries) {
        SCOPED_TRACE(entry[0].toString().toStdString());
        // 1980-01-01 00:00:00 is the earliest time a zip entry can record, so it serves as a fixed
        // timestamp.
        EXPECT_EQ(entry[1].toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
        // Zip method numbers: 0 means stored and 8 means deflated.
        const int stored = 0, deflated = 8;
        EXPECT_EQ(entry[2].toInt(), entry[0].toString().endsWith(".png") ? stored : deflated);
    }
}

// The package streamed into a file, its pictures read from where the document keeps them, is the package made in
// memory byte for byte; a picture added twice is kept once and reads back as it was.
TEST_F(DocxTest, TheStreamedPackageIsThePackageMadeInMemory)
{
    const QString red = make_png(dir, "red.png", 300, 200, Qt::red);
    const QString blue = make_png(dir, "blue.png", 50, 80, Qt::blue);
    da::DocxDocument document;
    document.add_heading(QStringLiteral("گزارش"), 1);
    // red is added twice, and an image count of 2 shows that the second addition reuses the first
    // stored image.
    for (const QString& picture : {red, blue, red}) {
        document.add_picture(picture, 6);
        document.add_paragraph();
    }
    ASSERT_EQ(document.image_count(), 2);
    QFile red_file(red);
    ASSERT_TRUE(red_file.open(QIODevice::ReadOnly));
    // image(0) gives the stored bytes, equal to the file as read.
    EXPECT_EQ(document.image(0), red_file.readAll());

    const QString path = dir.filePath("streamed.docx");
    document.save(path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // save streams the package to disk, and to_bytes builds it in memory. The two must agree byte
    // for byte.
    EXPECT_EQ(saved.readAll(), document.to_bytes());
    EXPECT_TRUE(read_back(path)["zip_ok"].toBool());
}

// A document without a table keeps its bytes: reports without the results table must not change under anyone who
// compares them (they changed when Persian paragraphs became right to left, and when their lists of numbers were
// isolated). The picture is fixed bytes, so no image encoder enters the hash.
TEST_F(DocxTest, DocumentWithoutTableKeepsItsBytes)
{
    // A 2 x 1 RGB PNG: a red and a blue pixel.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd"
                                               "0000000d49444154789c63f8cf0004ff01070001ffe2239e59"
                                               "0000000049454e44ae426082");
    const QString png_path = dir.filePath("fixed.png");
    QFile file(png_path);
    // Checks that the whole buffer was written before the file is closed and read by add_picture.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    file.close();
    da::DocxDocument document;
    document.add_heading(QStringLiteral("نمودارهای تحلیل داده"), 1);
    document.add_paragraph(QStringLiteral("داده‌ها: [1.0, 2.5]"));
    document.add_heading("Histogram", 2);
    document.add_picture(png_path, 6);
    document.add_paragraph();
    // The hash covers the whole package, so any change to the XML, the run splitting, the marks or
    // the zip layout fails this test.
    EXPECT_EQ(QCryptographicHash::hash(document.to_bytes(), QCryptographicHash::Sha256).toHex().toStdString(),
              "3a687076262f876bccc3d5d65b7fb9a2499dfc8d322e90439122f07f0cfb9bc2");
}

TEST_F(DocxTest, TextsThatXmlCannotCarryStillGiveAValidDocument)
{
    struct Case
    {
        QString text;
        QString read_back;
    };
    // Unpaired UTF-16 surrogates, which cannot be encoded in UTF-8.
    const QChar lone_high(0xD83D), lone_low(0xDE00);
    // Control characters other than tab, LF and CR, lone surrogates, and U+FFFE and U+FFFF read
    // back as U+FFFD. Markup characters survive escaped, and tab survives. Each CR, CRLF or LF
    // reads back as one \n. Spaces at the edges are kept, and an emoji outside the BMP is kept
    // whole.
    const Case cases[] = {
        {QStringLiteral("a\u0001b\u001Fc"), QStringLiteral("a\uFFFDb\uFFFDc")},
        {QStringLiteral("x") + lone_high + QStringLiteral("y") + lone_low, QStringLiteral("x\uFFFDy\uFFFD")},
        {QStringLiteral("\uFFFE\uFFFF"), QStringLiteral("\uFFFD\uFFFD")},
        {QStringLiteral("<tag> & \"quotes\" 'x' ]]>"), QStringLiteral("<tag> & \"quotes\" 'x' ]]>")},
        {QStringLiteral("col1\tcol2"), QStringLiteral("col1\tcol2")},
        {QStringLiteral("line1\nline2\r\nline3\rline4"), QStringLiteral("line1\nline2\nline3\nline4")},
        {QStringLiteral("  spaced  "), QStringLiteral("  spaced  ")},
        {QString::fromUcs4(U"emoji \U0001F600 kept"), QString::fromUcs4(U"emoji \U0001F600 kept")},
    };
    da::DocxDocument document;
    std::vector<Block> expected;
    for (const Case& c : cases) {
        document.add_paragraph(c.text);
        expected.push_back({"Normal", c.read_back, {}});
    }
    // A heading goes through the same replacement as a paragraph.
    document.add_heading(QStringLiteral("head\u0007ing"), 2);
    expected.push_back({"Heading 2", QStringLiteral("head\uFFFDing"), {}});
    const QString path = dir.filePath("odd.docx");
    document.save(path);
    EXPECT_EQ(blocks_of(read_back(path)), expected);
}

TEST_F(DocxTest, PictureThatIsNotAReadablePngIsRefused)
{
    const QString png = make_png(dir, "ok.png", 10, 10, Qt::black);
    // A readable image, but JPEG, so it is refused like non-image bytes.
    QImage(10, 10, QImage::Format_RGB32).save(dir.filePath("photo.jpg"), "JPEG");
    QFile text(dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all, just some text");
    text.close();

    struct Case
    {
        const char* label;
        QString path;
        double width;
    };
    // Each case throws from add_picture itself, on a fresh document. A directory is a path that
    // exists but is not a readable PNG. The width must be positive and a number.
    const Case cases[] = {
        {"missing file", dir.filePath("absent.png"), 6},
        {"JPEG", dir.filePath("photo.jpg"), 6},
        {"text", dir.filePath("text.png"), 6},
        {"directory", dir.path(), 6},
        {"zero width", png, 0},
        {"negative width", png, -1},
        {"NaN width", png, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        da::DocxDocument document;
        EXPECT_THROW(document.add_picture(c.path, c.width), da::DocxError);
    }
    da::DocxDocument document;
    // Heading level 3 is refused with std::invalid_argument, not with DocxError.
    EXPECT_THROW(document.add_heading("x", 3), std::invalid_argument);
}

TEST_F(DocxTest, FailedSaveKeepsThePreviousFile)
{
    const QString path = dir.filePath("report.docx");
    da::DocxDocument first;
    first.add_paragraph("first");
    first.save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    da::DocxDocument second;
    second.add_paragraph("second");
    // The parent folder does not exist.
    EXPECT_THROW(second.save(dir.filePath("missing/report.docx")), da::FileError);
    // The target is a directory.
    EXPECT_THROW(second.save(dir.path()), da::FileError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After both failures, the file from the first save is unchanged.
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
