// The frames of the workbook reader child, without a process: what the child's side writes, the parent's side reads
// back as the same sheets or the same failure, whatever pieces the bytes come in; anything out of place is the
// damaged-file refusal.

#include "import/sheet_frames.h"

#include "import/import_texts.h"
#include "values/atomic_file.h"
#include "values/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace da {
namespace {

// The bytes a child writes for `sheets`, with a progress frame first.
QByteArray frames_of(const std::vector<ImportedSheet>& sheets)
{
    // Every stream opens with this greeting, and the reader checks it before any frame, so a
    // different opening is refused, as in the case "another program's greeting".
    QByteArray bytes(sheet_frames_greeting.data(), qsizetype(sheet_frames_greeting.size()));
    // All the frame builders share this one scratch buffer, and each result is appended to `bytes`
    // as soon as it is returned, before the next builder is called.
    QByteArray framed;
    // This single progress frame of 0.25 is the only fraction the progress test expects its
    // observer to receive.
    bytes += progress_frame(framed, 0.25);
    for (const ImportedSheet& sheet : sheets) {
        bytes += sheet_frame(framed, sheet);
        for (const ImportedColumn& column : sheet.columns)
            bytes += column_frame(framed, column);
    }
    // The end frame carries the number of sheets, so a count that differs from the sheets read is
    // refused, as in "the wrong number of sheets".
    bytes += sheets_end_frame(framed, sheets.size());
    return bytes;
}

// The parent's reading of `bytes` given `piece` bytes at a time.
std::vector<ImportedSheet> read_in_pieces(const QByteArray& bytes, qsizetype piece, Progress* progress = nullptr)
{
    // One reader and one growing buffer persist across the pieces, so a frame split between pieces
    // must be completed by later bytes.
    FrameReader reader;
    QByteArray buffer;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        // Each take consumes whole frames from the front of the buffer and leaves any partial
        // frame for the next piece; the failure test checks that a complete frame leaves the
        // buffer empty.
        reader.take(buffer, progress);
    }
    // A stream that stops before its end frame, or leaves bytes unread, ends with the same
    // damaged-file refusal that the reader raises itself.
    if (!reader.ended() || !buffer.isEmpty()) refuse(spreadsheet_damaged_text());
    // For a failure frame, result() throws the rebuilt exception instead of returning sheets.
    return reader.result();
}

// Only the list belonging to `form` is filled, so each form's round trip is tested on its own,
// while first_rows, left_out and blank are the same in every form.
ImportedColumn column_of(QString letter, QString header, ImportedItems form)
{
    ImportedColumn column;
    column.letter = letter;
    column.header = header;
    // An empty text sits between non-empty ones to check that empty texts survive the round trip.
    column.first_rows = {QStringLiteral("1.5"), QString(), QStringLiteral("قد")};
    if (form == ImportedItems::Texts) column.items = {QStringLiteral("1.5"), QStringLiteral("۲٫۵"), QString()};
    // -0.0 and the largest double test the sign and the extreme of the encoded numbers.
    if (form == ImportedItems::Values) column.values = {1.5, -0.0, std::numeric_limits<double>::max()};
    if (form == ImportedItems::Cells) {
        column.cells = {QStringLiteral("1.5"), QString(), QStringLiteral("متن")};
        // NaN marks the cells that carry no number, and these must come back as NaN.
        column.cell_numbers = {1.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    column.left_out = 7;
    column.blank = 3;
    return column;
}

void expect_same_sheets(const std::vector<ImportedSheet>& read, const std::vector<ImportedSheet>& written)
{
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t s = 0; s < read.size(); ++s) {
        EXPECT_EQ(read[s].name, written[s].name);
        EXPECT_EQ(read[s].notice, written[s].notice);
        ASSERT_EQ(read[s].columns.size(), written[s].columns.size());
        for (std::size_t c = 0; c < read[s].columns.size(); ++c) {
            const ImportedColumn& x = read[s].columns[c];
            const ImportedColumn& y = written[s].columns[c];
            EXPECT_EQ(x.letter, y.letter);
            EXPECT_EQ(x.header, y.header);
            EXPECT_EQ(x.first_rows, y.first_rows);
            EXPECT_EQ(x.items, y.items);
            ASSERT_EQ(x.values.size(), y.values.size());
            for (std::size_t i = 0; i < x.values.size(); ++i) {
                // -0.0 == 0.0 holds, so the sign is compared separately to catch a lost minus
                // sign.
                EXPECT_EQ(std::signbit(x.values[i]), std::signbit(y.values[i]));
                EXPECT_EQ(x.values[i], y.values[i]);
            }
            EXPECT_EQ(x.cells, y.cells);
            ASSERT_EQ(x.cell_numbers.size(), y.cell_numbers.size());
            // NaN never equals NaN, so two NaNs count as the same value.
            for (std::size_t i = 0; i < x.cell_numbers.size(); ++i)
                EXPECT_TRUE(x.cell_numbers[i] == y.cell_numbers[i] ||
                            (std::isnan(x.cell_numbers[i]) && std::isnan(y.cell_numbers[i])));
            EXPECT_EQ(x.left_out, y.left_out);
            EXPECT_EQ(x.blank, y.blank);
        }
    }
}

// Pieces of 1 byte, 7 bytes and 4096 bytes cover a split inside every field, a split at uneven
// places, and the whole stream arriving at once.
TEST(SheetFrames, SheetsComeBackAsWrittenInEveryFormWhateverThePieces)
{
    for (const ImportedItems form : {ImportedItems::Texts, ImportedItems::Values, ImportedItems::Cells}) {
        std::vector<ImportedSheet> sheets(3);
        sheets[0].name = QStringLiteral("برگه ۱");
        sheets[0].notice = QStringLiteral("notice");
        sheets[0].columns = {column_of(QStringLiteral("A"), QStringLiteral("قد"), form),
                             column_of(QStringLiteral("B"), QString(), form)};
        // A sheet without columns is followed directly by the next sheet frame.
        sheets[1].name = QStringLiteral("empty"); // a sheet without columns
        sheets[2].name = QString();
        // XFD is the widest column letter.
        sheets[2].columns = {column_of(QStringLiteral("XFD"), QStringLiteral("h"), form)};
        const QByteArray bytes = frames_of(sheets);
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
            SCOPED_TRACE(std::to_string(int(form)) + " in pieces of " + std::to_string(piece));
            expect_same_sheets(read_in_pieces(bytes, piece), sheets);
        }
    }
    // With zero sheets the stream holds only the greeting, the progress frame and an end frame
    // counting 0.
    expect_same_sheets(read_in_pieces(frames_of({}), 3), {});
}

TEST(SheetFrames, FailuresComeBackAsTheSameExceptions)
{
    // The whole failure frame is given in one take, after which the reader must be ended, failed
    // and have consumed every byte; result() then throws.
    const auto failed = [](FrameTag tag, std::string_view message, const QString& detail) {
        QByteArray bytes(sheet_frames_greeting.data(), qsizetype(sheet_frames_greeting.size()));
        QByteArray framed;
        bytes += failure_frame(framed, tag, message, detail);
        FrameReader reader;
        reader.take(bytes, nullptr);
        EXPECT_TRUE(reader.ended());
        EXPECT_TRUE(reader.failed());
        EXPECT_TRUE(bytes.isEmpty());
        reader.result();
    };
    const std::string persian = spreadsheet_damaged_text().toStdString();
    try {
        failed(FrameTag::Spreadsheet, persian, {});
        ADD_FAILURE() << "no failure";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(error.what(), persian);
    }
    try {
        failed(FrameTag::FileRefused, "refused", QStringLiteral("detail"));
        ADD_FAILURE() << "no failure";
    } catch (const FileRefused& error) {
        EXPECT_STREQ(error.what(), "refused");
        EXPECT_EQ(error.detail(), QStringLiteral("detail"));
    }
    try {
        failed(FrameTag::File, "file", QStringLiteral("Permission denied"));
        ADD_FAILURE() << "no failure";
    } catch (const FileRefused&) {
        ADD_FAILURE() << "a FileError is not a refusal";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "file");
        EXPECT_EQ(error.detail(), QStringLiteral("Permission denied"));
    }
    // An out-of-memory failure carries no message or detail and comes back as std::bad_alloc.
    EXPECT_THROW(failed(FrameTag::OutOfMemory, {}, {}), std::bad_alloc);
    try {
        failed(FrameTag::OtherFailure, "other", {});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "other");
    }
}

TEST(SheetFrames, ProgressReachesTheTokenAndACancelStopsTheReading)
{
    Progress progress;
    std::vector<double> seen;
    progress.set_observer([&](double fraction) { seen.push_back(fraction); });
    // Reading in pieces of 5 bytes splits the greeting and the frames across takes, yet the
    // progress frame must still reach the observer exactly once.
    read_in_pieces(frames_of({}), 5, &progress);
    EXPECT_EQ(seen, std::vector<double>{0.25});
    progress.cancel();
    // After cancel() the same reading throws Cancelled instead of returning sheets.
    EXPECT_THROW(read_in_pieces(frames_of({}), 5, &progress), Cancelled);
}

TEST(SheetFrames, AnythingOutOfPlaceIsADamagedExchange)
{
    std::vector<ImportedSheet> one(1);
    one[0].name = QStringLiteral("s");
    one[0].columns = {column_of(QStringLiteral("A"), QStringLiteral("h"), ImportedItems::Cells)};
    const QByteArray good = frames_of(one);
    const qsizetype greeting = qsizetype(sheet_frames_greeting.size());
    QByteArray framed;
    // The single frames are kept as separate byte arrays so the cases can splice them in the wrong
    // order or the wrong number.
    const QByteArray sheet = sheet_frame(framed, one[0]).toByteArray();
    const QByteArray column = column_frame(framed, one[0].columns[0]).toByteArray();
    const QByteArray end_one = sheets_end_frame(framed, 1).toByteArray();
    const QByteArray head = good.left(greeting);
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    QByteArray huge_size = head + sheet;
    const std::uint64_t too_big = std::uint64_t{1} << 41;
    // One tag byte precedes the 8-byte size, as the unknown-tag case "Z" followed by eight zero
    // bytes also shows. This overwrites the sheet frame's size with 2^41 = 2,199,023,255,552 in
    // native byte order.
    std::memcpy(huge_size.data() + greeting + 1, &too_big, sizeof too_big);
    QByteArray count_past_end = head + column;
    // The first list (the first rows) claims more texts than the payload holds.
    const qsizetype texts_at = greeting + frame_header + 8 + 2 + 8 + 2;
    const std::uint64_t many = 1'000'000;
    // The count of 1,000,000 is written in native byte order over the first list's count.
    std::memcpy(count_past_end.data() + texts_at, &many, sizeof many);
    const std::vector<Case> cases = {
        {"another program's greeting", "HELLO-WORLD\n" + good.mid(greeting)},
        {"a frame cut short", good.left(good.size() - 3)},
        {"no end frame", head + sheet + column},
        {"a column before any sheet", head + column + end_one},
        {"a sheet short of its column", head + sheet + end_one},
        {"a column too many", head + sheet + column + column + end_one},
        {"the wrong number of sheets", head + sheet + column + sheets_end_frame(framed, 2).toByteArray()},
        {"an unknown tag", head + QByteArray("Z") + QByteArray(8, '\0')},
        {"a size past any frame", huge_size},
        {"a count past the payload", count_past_end + end_one},
        {"bytes after the end", good + "P"},
    };
    // Each case is read in 5-byte pieces and must throw a SpreadsheetError whose message is the
    // damaged-file text; any other exception escapes and fails the test.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        try {
            read_in_pieces(test.bytes, 5);
            ADD_FAILURE() << "read";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), spreadsheet_damaged_text());
        }
    }
}

} // namespace
} // namespace da
