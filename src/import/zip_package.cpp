/*
 * Wraps libzip for two jobs. check_archive opens workbook bytes read-only, refuses encrypted,
 * oversized or damaged archives and tells xlsx from OpenDocument. PackageCopy opens the same bytes
 * through PackageBytes, a source callback that reads the original buffer and writes a new archive
 * into memory. Parts are read with read(), deflated ones through libdeflate, replaced or added
 * with write(), and finish() closes the archive, which drives the callback's write commands and
 * yields the committed bytes. The buffers in parts_ must stay alive until zip_close has run.
 */
#include "import/zip_package.h"

#include "import/import_texts.h"
#include "import/imported_sheet.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace da {

namespace {

struct ZipDeleter
{
    // Discards rather than closes, so the read-only archive is never written back on any exit from
    // check_archive.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

} // namespace

WorkbookKind check_archive(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The flag 0 tells libzip not to free the buffer, which stays owned by `bytes`.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) refuse(spreadsheet_damaged_text());
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source to the caller, so it is freed here; on success the
        // archive owns it.
        zip_source_free(source);
        refuse(spreadsheet_damaged_text());
    }
    bool xlsx = false;
    bool ods = false;
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            refuse(spreadsheet_damaged_text());
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(password_protected_text());
        // Declared inflated sizes are summed over all entries, so the bound holds before anything
        // inflates; an entry without a known size adds nothing.
        if (stat.valid & ZIP_STAT_SIZE) total += stat.size;
        if (total > static_cast<std::uint64_t>(max_inflated_bytes))
            refuse(content_too_large_text(max_inflated_bytes / (1024 * 1024)));
        const std::string_view name = stat.name ? stat.name : "";
        // Both names may be present; xlsx takes precedence below.
        if (name == "xl/workbook.xml") xlsx = true;
        if (name == "content.xml") ods = true;
    }
    // Every part inflates whole and passes its CRC, or the file is damaged; the parts that are read whole before
    // liborcus sees them (the sheets, the shared strings, the OpenDocument content) are checked then.
    std::vector<char> scratch(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw_name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string_view name = raw_name ? raw_name : "";
        // The parts skipped depend on the kind just found: sheets and shared strings for xlsx,
        // content.xml otherwise.
        const bool read_later =
            xlsx ? (name.starts_with("xl/worksheets/") && name.ends_with(".xml")) || name == "xl/sharedStrings.xml"
                 : name == "content.xml";
        // Directory entries have nothing to inflate.
        if (read_later || name.ends_with("/")) continue;
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!file) refuse(spreadsheet_damaged_text());
        zip_int64_t read = 0;
        // The data is thrown away: reading to the end makes libzip inflate the part and compare
        // its CRC, and a failure shows as a negative last read.
        while ((read = zip_fread(file, scratch.data(), scratch.size())) > 0) {
        }
        zip_fclose(file);
        if (read < 0) refuse(spreadsheet_damaged_text());
    }
    if (xlsx) return WorkbookKind::Xlsx;
    if (ods) return WorkbookKind::Ods;
    refuse(not_a_spreadsheet_text());
}

// Serves libzip's source commands over two buffers: reads come from original_ at read_at_, writes
// build written_ at write_at_, and COMMIT_WRITE marks written_ as the result. Returning -1 with
// error_ set reports a failure, which libzip fetches through ZIP_SOURCE_ERROR.
zip_int64_t PackageBytes::run(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        read_at_ = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamped to the bytes left, so a read at the end returns 0, which libzip takes as end of
        // data.
        const auto size = std::min<zip_uint64_t>(length, zip_uint64_t(original_.size() - read_at_));
        std::memcpy(data, original_.constData() + read_at_, size);
        read_at_ += qsizetype(size);
        return zip_int64_t(size);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(original_.size());
        // The source is plain bytes, so it is described as stored and unencrypted, compressed size
        // equal to size.
        stat->comp_size = stat->size;
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(zip_uint64_t(read_at_), zip_uint64_t(original_.size()),
                                                              data, length, &error_);
        if (at < 0) return -1;
        read_at_ = qsizetype(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return read_at_;
    case ZIP_SOURCE_SUPPORTS:
        // This set includes the seek and tell commands for writing, so libzip may seek back and
        // rewrite what it has written.
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_BEGIN_WRITE:
        written_.clear();
        // finish() sets expected_ beforehand, so a large package is written without regrowing
        // written_.
        written_.reserve(expected_);
        write_at_ = 0;
        committed_ = false;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const auto size = qsizetype(length);
        // The buffer grows only when a write reaches past its end; a write after a backward seek
        // overwrites in place.
        if (write_at_ + size > written_.size()) written_.resize(write_at_ + size);
        std::memcpy(written_.data() + write_at_, data, std::size_t(size));
        write_at_ += size;
        return zip_int64_t(size);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at = zip_source_seek_compute_offset(zip_uint64_t(write_at_), zip_uint64_t(written_.size()),
                                                              data, length, &error_);
        if (at < 0) return -1;
        write_at_ = qsizetype(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return write_at_;
    case ZIP_SOURCE_COMMIT_WRITE:
        // Only from here on does written() return the bytes.
        committed_ = true;
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        written_.clear();
        return 0;
    default:
        // Commands not handled above are refused with ZIP_ER_OPNOTSUPP.
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// bytes_ is a member whose address is handed to libzip as the callback's self pointer, so the
// object must stay where it is, which the deleted copy operations keep.
PackageCopy::PackageCopy(const QByteArray& bytes) : bytes_(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(PackageBytes::callback, &bytes_, &error);
    // archive_ stays null, which is_open() reports.
    if (!source_) {
        zip_error_fini(&error);
        return;
    }
    // The extra reference survives the one the archive takes, and the destructor's zip_source_free
    // releases it.
    zip_source_keep(source_);
    // Flags 0 open the archive writable, so parts can be replaced and the result written through
    // the callback.
    archive_ = zip_open_from_source(source_, 0, &error);
    zip_error_fini(&error);
}

PackageCopy::~PackageCopy()
{
    // Discarding drops pending changes without writing; after a successful finish() archive_ is
    // null and this is skipped.
    if (archive_) zip_discard(archive_);
    if (source_) zip_source_free(source_);
}

std::optional<QByteArray> PackageCopy::read(zip_int64_t index, std::uint64_t limit) const
{
    // A part replaced here is read as it now is.
    for (const auto& [replaced, bytes] : replaced_)
        if (replaced == index) return bytes;
    // A part whose size is unknown or above limit gives nothing rather than a refusal.
    zip_stat_t stat;
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > limit)
        return std::nullopt;
    QByteArray text(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_uint64_t known = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    // Only deflated, unencrypted parts with compressed size and CRC known take the libdeflate
    // path; the others go through libzip below.
    if ((stat.valid & known) == known && stat.comp_method == ZIP_CM_DEFLATE && stat.encryption_method == ZIP_EM_NONE) {
        inflate_whole(index, stat, text);
        return text;
    }
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) refuse(spreadsheet_damaged_text());
    // Reading one byte past the end is what makes libzip compare the CRC and notice data beyond the size.
    char past_end = 0;
    const zip_int64_t read = zip_fread(file, text.data(), stat.size);
    // more is 0 only when libzip reports end of data right after stat.size bytes; surplus data
    // gives 1 and a failed check a negative value.
    const zip_int64_t more = read == static_cast<zip_int64_t>(stat.size) ? zip_fread(file, &past_end, 1) : -1;
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size) || more != 0) refuse(spreadsheet_damaged_text());
    return text;
}

void PackageCopy::inflate_whole(zip_int64_t index, const zip_stat_t& stat, QByteArray& text) const
{
    QByteArray packed(static_cast<qsizetype>(stat.comp_size), Qt::Uninitialized);
    // ZIP_FL_COMPRESSED reads the raw deflate stream, so libdeflate rather than libzip inflates
    // it.
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
    if (!file) refuse(spreadsheet_damaged_text());
    const zip_int64_t read = zip_fread(file, packed.data(), stat.comp_size);
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.comp_size)) refuse(spreadsheet_damaged_text());
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) throw std::bad_alloc();
    std::size_t in = 0;
    std::size_t out = 0;
    // text has the declared size, so a stream needing more room fails, and the _ex form's `out`
    // shows one that stops short.
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(inflater.get(), packed.constData(), std::size_t(packed.size()), text.data(),
                                         std::size_t(text.size()), &in, &out);
    if (result != LIBDEFLATE_SUCCESS || out != std::size_t(text.size()) ||
        libdeflate_crc32(0, text.constData(), std::size_t(text.size())) != stat.crc)
        refuse(spreadsheet_damaged_text());
}

void PackageCopy::write(zip_int64_t index, const char* name, QByteArray bytes)
{
    // After one failure every later write is ignored and finish() returns nothing.
    if (failed_) return;
    if (index >= 0) replaced_.emplace_back(index, bytes);
    parts_.push_back(std::move(bytes)); // the new parts must live until the archive is written
    zip_source_t* part =
        zip_source_buffer(archive_, parts_.back().constData(), static_cast<zip_uint64_t>(parts_.back().size()), 0);
    // written is the part's index in the archive: `index` when replaced, the new index from
    // zip_file_add when added, or -1.
    const zip_int64_t written =
        !part        ? -1
        : index >= 0 ? (zip_file_replace(archive_, static_cast<zip_uint64_t>(index), part, 0) == 0 ? index : -1)
                     : zip_file_add(archive_, name, part, 0);
    if (written < 0) {
        // On failure libzip did not take the source, so it is freed here.
        if (part) zip_source_free(part);
        failed_ = true;
        return;
    }
    // Only liborcus reads the copy, in memory: deflating a large sheet again would cost more than the reading.
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(written), ZIP_CM_STORE, 0);
}

std::optional<QByteArray> PackageCopy::finish()
{
    // With nothing changed the caller reads the original bytes.
    if (failed_ || parts_.empty()) return std::nullopt;
    // The new package holds the old one's parts and the new ones stored as they are, and headers.
    qsizetype expected = 64 * 1024;
    for (const QByteArray& part : parts_)
        expected += part.size() + 1024;
    // E.g. one 10 MiB part in a 2 MiB package reserves 64 KiB + 10 MiB + 1 KiB + 2 MiB.
    bytes_.expect_size(expected + bytes_.original_size());
    // zip_close writes the whole archive through PackageBytes::run, from BEGIN_WRITE to
    // COMMIT_WRITE.
    const int closed = zip_close(archive_);
    if (closed != 0) return std::nullopt;
    // zip_close freed the archive, so it is cleared to keep the destructor off it; on failure it
    // stays open and the destructor discards it.
    archive_ = nullptr;
    std::optional<QByteArray> rewritten = bytes_.written();
    // An empty committed package is treated as no result.
    if (rewritten && rewritten->isEmpty()) return std::nullopt;
    return rewritten;
}

} // namespace da
