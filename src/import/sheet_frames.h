#pragma once

// The frames in which the workbook reader child hands its sheets, its progress and its failures to the parent: a
// greeting, then frames of a tag byte, the payload's size (8 bytes) and the payload. Numbers go in the machine's
// byte order (parent and child are the same program on the same machine), texts as UTF-16, a list of texts as its
// lengths followed by all its characters (an ASCII text a byte a character).

#include "import/imported_sheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace da {

class Progress;

// The child's option; internal, so --help does not list it.
inline constexpr char sheet_reader_option[] = "--internal-sheet-reader";

// What the child writes first, so that a program that does not answer the option is not mistaken for one.
inline constexpr std::string_view sheet_frames_greeting{"DA-SHEETS-1\n"};

// Every frame after the greeting: a tag byte, the payload's size (8 bytes) and the payload.
enum class FrameTag : char {
    Progress = 'P',     // a double, the fraction done
    Sheet = 'N',        // a sheet's name, notice and number of columns; its columns follow
    Column = 'C',       // a column of the sheet before
    Sheets = 'R',       // the number of sheets, after the last; the reading succeeded
    Spreadsheet = 'S',  // SpreadsheetError: what()
    File = 'F',         // FileError: what(), detail()
    FileRefused = 'G',  // FileRefused: what(), detail()
    OutOfMemory = 'M',  // std::bad_alloc
    OtherFailure = 'X', // any other failure: its description
};
inline constexpr qsizetype frame_header = 1 + 8;

// The form's name on the child's command line, and back.
const char* form_name(ImportedItems form);
std::optional<ImportedItems> form_of_name(std::string_view name);

// The frames the child writes, each made in `framed` (whose memory is used again) and valid until its next use.
QByteArrayView progress_frame(QByteArray& framed, double fraction);
QByteArrayView sheet_frame(QByteArray& framed, const ImportedSheet& sheet); // without its columns
QByteArrayView column_frame(QByteArray& framed, const ImportedColumn& column);
QByteArrayView sheets_end_frame(QByteArray& framed, std::size_t sheets);
// A failure: one of the failure tags, the exception's what() and its detail.
QByteArrayView failure_frame(QByteArray& framed, FrameTag tag, std::string_view message, const QString& detail = {});

// The parent's reading of the frames as they come. Anything out of place (a wrong greeting, a frame that ends
// early or holds impossible sizes, columns that do not add up) is no child's doing but a damaged exchange, thrown
// as the damaged file.
class FrameReader
{
public:
    FrameReader();
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Takes the frames that have come whole from the front of `buffer`, which keeps the start of the next one; a
    // progress frame checks `progress` (Cancelled when it was cancelled).
    void take(QByteArray& buffer, Progress* progress);
    // Whether the last frame (the sheets' end or a failure) has come.
    bool ended() const { return ended_; }
    // Whether that last frame was a failure.
    bool failed() const;
    // Once ended: the sheets, or the failure the child wrote thrown as read_spreadsheet_file would have thrown it.
    std::vector<ImportedSheet> result();

private:
    struct Received;
    std::unique_ptr<Received> received_;
    bool greeted_ = false;
    bool ended_ = false;
};

} // namespace da
