#pragma once

// A workbook's zip package: the checks made before liborcus inflates anything, and a copy in memory whose parts can
// be read, replaced and added to.

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace da {

enum class WorkbookKind { Xlsx, Ods };

// Looks into the archive before liborcus inflates anything: refuses encrypted parts and parts that would inflate
// past the bound, and tells the two workbook kinds apart.
WorkbookKind check_archive(const QByteArray& bytes);

// The bytes a package is read from and written to, for libzip: reading gives the original bytes (shared, not
// copied), writing makes the new package in one block of memory that is reserved beforehand and handed out as it is.
class PackageBytes
{
public:
    explicit PackageBytes(const QByteArray& original) : original_(original) { zip_error_init(&error_); }
    ~PackageBytes() { zip_error_fini(&error_); }
    PackageBytes(const PackageBytes&) = delete;
    PackageBytes& operator=(const PackageBytes&) = delete;

    qsizetype original_size() const { return original_.size(); }
    void expect_size(qsizetype bytes) { expected_ = bytes; }
    // The package written, once the writing was committed.
    std::optional<QByteArray> written() const { return committed_ ? std::optional(written_) : std::nullopt; }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        try {
            return static_cast<PackageBytes*>(self)->run(data, length, command);
        } catch (const std::bad_alloc&) {
            zip_error_set(&static_cast<PackageBytes*>(self)->error_, ZIP_ER_MEMORY, 0);
            return -1;
        }
    }

private:
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command);

    QByteArray original_;
    qsizetype read_at_ = 0;
    QByteArray written_;
    qsizetype write_at_ = 0;
    qsizetype expected_ = 0;
    bool committed_ = false;
    zip_error_t error_;
};

// A copy of a workbook's package in memory whose parts can be read, replaced and added to; finish() gives the
// package's bytes, or nothing when it was not changed or the change failed (the original is read then).
class PackageCopy
{
public:
    explicit PackageCopy(const QByteArray& bytes);
    ~PackageCopy();
    PackageCopy(const PackageCopy&) = delete;
    PackageCopy& operator=(const PackageCopy&) = delete;

    bool is_open() const { return archive_ != nullptr; }
    bool changed() const { return !parts_.empty(); }
    zip_int64_t count() const { return zip_get_num_entries(archive_, 0); }
    QString name(zip_int64_t index) const
    {
        const char* raw = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
        return raw ? QString::fromUtf8(raw) : QString();
    }
    zip_int64_t find(const char* name) const { return zip_name_locate(archive_, name, 0); }

    // The part's bytes, or nothing when it is larger than `limit`; a part that does not inflate whole, or fails its
    std::optional<QByteArray> read(zip_int64_t index, std::uint64_t limit) const;
    // A deflated part inflated whole by libdeflate, twice as fast as libzip's zlib for a large sheet: it must fill
    // `text` exactly and match its CRC, or the file is damaged.
    void inflate_whole(zip_int64_t index, const zip_stat_t& stat, QByteArray& text) const;
    // Replaces the part at `index`, or adds a part of that name when index is negative.
    void write(zip_int64_t index, const char* name, QByteArray bytes);
    std::optional<QByteArray> finish();

private:
    PackageBytes bytes_;
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
    std::vector<QByteArray> parts_;
    std::vector<std::pair<zip_int64_t, QByteArray>> replaced_; // shares the bytes of parts_
    bool failed_ = false;
};

} // namespace da
