#include "import/spreadsheet_import.h"

#include "import/import_texts.h"
#include "import/ods_normaliser.h"
#include "import/orcus_receiver.h"
#include "import/sheet_columns.h"
#include "import/sheet_limits.h"
#include "import/xlsx_normaliser.h"
#include "import/zip_package.h"
#include "values/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

namespace da {

namespace {

// The workbook with the constructs liborcus misses rewritten into ones it reads, in a copy in memory; the bytes
// themselves when there is nothing to rewrite.
QByteArray normalised_workbook(const QByteArray& bytes, WorkbookKind kind, ExactNumbers& exact)
{
    PackageCopy package(bytes);
    if (!package.is_open()) return bytes;
    if (kind == WorkbookKind::Ods)
        make_values_plain(package, exact);
    else
        normalise_xlsx(package, exact);
    const bool changed = package.changed();
    std::optional<QByteArray> rewritten = package.finish();
    // The original would be read without its corrections; the copy fails only for want of memory.
    if (changed && !rewritten) throw std::bad_alloc();
    return rewritten ? *rewritten : bytes;
}

bool starts_with(const QByteArray& bytes, std::string_view magic)
{
    return bytes.startsWith(QByteArrayView(magic.data(), static_cast<qsizetype>(magic.size())));
}

constexpr std::string_view zip_magic{"PK\x03\x04", 4};
constexpr std::string_view compound_file_magic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

} // namespace

bool is_spreadsheet_file(const QString& path)
{
    // A pipe would block the opening for ever, a device may never end: only a regular file is looked into.
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(8);
        if (starts_with(head, zip_magic) || starts_with(head, compound_file_magic)) return true;
    }
    return has_spreadsheet_extension(path);
}

bool has_spreadsheet_extension(const QString& path)
{
    static const QStringList extensions{QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("csv"),
                                        QStringLiteral("tsv"), QStringLiteral("txt")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::vector<ImportedSheet> read_spreadsheet_file(const QString& path, Progress* progress, ImportedItems form)
{
    const QFileInfo info(path);
    // Each kind has its bound, known by the first bytes before the whole file is read: delimited text
    // max_text_file_bytes, a workbook the bound of every load.
    if (info.isFile() && info.size() > max_text_file_bytes) {
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
        if (!starts_with(head, zip_magic) && !starts_with(head, compound_file_magic))
            refuse(file_too_large_text(max_text_file_bytes / (1024 * 1024)));
    }
    const QByteArray bytes = read_whole_file(path, max_load_size, progress, read_share);
    if (starts_with(bytes, compound_file_magic)) refuse(protected_or_old_workbook_text());
    if (!starts_with(bytes, zip_magic)) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("ods")) refuse(not_a_spreadsheet_text());
        // The file may have grown since it was looked at.
        if (bytes.size() > max_text_file_bytes) refuse(file_too_large_text(max_text_file_bytes / (1024 * 1024)));
        return read_delimited_text(bytes, info.completeBaseName(), progress, form);
    }
    return read_workbook(bytes, progress, form);
}

std::vector<ImportedSheet> read_workbook(const QByteArray& bytes, Progress* progress, ImportedItems form)
{
    const WorkbookKind kind = check_archive(bytes);
    RawWorkbook book;
    const QByteArray workbook = normalised_workbook(bytes, kind, book.exact_numbers);
    book.progress = progress;
    // A packed workbook holds a number cell in six to eight bytes.
    book.expected_cells = std::max(1.0, static_cast<double>(bytes.size()) / 6);
    read_raw_workbook(workbook, kind, book);
    return arrange(book, form);
}

} // namespace da
