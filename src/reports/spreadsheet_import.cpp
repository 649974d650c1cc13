#include "reports/spreadsheet_import.h"

#include "reports/atomic_file.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/progress.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <orcus/csv_parser.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace da {

namespace ss = orcus::spreadsheet;

namespace {

constexpr std::size_t preview_rows = 8;

// How the fraction of an import is shared: the file's bytes, then its cells, then the columns made of them.
constexpr double read_share = 0.2;
constexpr double arrange_start = 0.9;

[[noreturn]] void refuse(const QString& text)
{
    throw SpreadsheetError(text.toStdString());
}

QString corrupt_text()
{
    return QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.");
}

// Runs a liborcus parse: whatever liborcus throws means a damaged file, except our own refusals and running out of
// memory, which says nothing about the file.
template <typename Parse> void parse_or_refuse(Parse parse)
{
    try {
        parse();
    } catch (const SpreadsheetError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        refuse(corrupt_text());
    }
}

// A cell as the file gives it; texts are indexes into the workbook's string list.
struct RawCell
{
    enum class Kind : std::uint8_t { Number, Text, Other };
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    Kind kind = Kind::Other;
    double number = 0;
    std::uint32_t text = 0;
};

struct RawSheet
{
    QString name;
    std::vector<RawCell> cells;
};

struct RawWorkbook
{
    std::vector<RawSheet> sheets;
    std::vector<std::string> strings;
    std::size_t cell_count = 0;
    // The token of the reading and a guess of the cells to come, from the file's size: reading the cells makes the
    // fraction go from read_share to arrange_start.
    Progress* progress = nullptr;
    double expected_cells = 1.0;

    void add(std::size_t sheet, RawCell cell)
    {
        if (++cell_count > max_cells) refuse(QStringLiteral("فایل بیش از %1 خانهٔ پر دارد.").arg(max_cells));
        if (progress && (cell_count & 0x3FFF) == 0)
            progress->check(std::min(arrange_start, read_share + (arrange_start - read_share) *
                                                                     static_cast<double>(cell_count) / expected_cells));
        sheets[sheet].cells.push_back(cell);
    }
    std::uint32_t add_string(std::string_view text)
    {
        strings.emplace_back(text);
        return static_cast<std::uint32_t>(strings.size() - 1);
    }
};

// The parts of liborcus' import interface that carry cell contents; styles, views and the rest are not asked for.
class SharedStrings : public ss::iface::import_shared_strings
{
public:
    explicit SharedStrings(RawWorkbook& book) : book_(book) {}
    size_t append(std::string_view s) override { return book_.add_string(s); }
    size_t add(std::string_view s) override { return book_.add_string(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    size_t commit_segments() override
    {
        const auto index = book_.add_string(segments_);
        segments_.clear();
        return index;
    }

private:
    RawWorkbook& book_;
    std::string segments_;
};

class Formula : public ss::iface::import_formula
{
public:
    Formula(RawWorkbook& book, std::size_t sheet) : book_(book), sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        cell_ = RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), RawCell::Kind::Other, 0, 0};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        cell_.kind = RawCell::Kind::Text;
        cell_.text = book_.add_string(value);
    }
    void set_result_value(double value) override
    {
        cell_.kind = RawCell::Kind::Number;
        cell_.number = value;
    }
    void set_result_bool(bool) override { cell_.kind = RawCell::Kind::Other; }
    void set_result_empty() override { cell_.kind = RawCell::Kind::Other; }
    void commit() override { book_.add(sheet_, cell_); }

private:
    RawWorkbook& book_;
    std::size_t sheet_;
    RawCell cell_;
};

class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(RawWorkbook& book, std::size_t index) : book_(book), index_(index), formula_(book, index) {}
    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        if (s.empty()) return;
        add(row, col, RawCell::Kind::Text, 0, book_.add_string(s));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        add(row, col, RawCell::Kind::Text, 0, static_cast<std::uint32_t>(sindex));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        add(row, col, RawCell::Kind::Number, value, 0);
    }
    void set_bool(ss::row_t row, ss::col_t col, bool) override { add(row, col, RawCell::Kind::Other, 0, 0); }
    void set_date_time(ss::row_t row, ss::col_t col, int, int, int, int, int, double) override
    {
        add(row, col, RawCell::Kind::Other, 0, 0);
    }
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    void add(ss::row_t row, ss::col_t col, RawCell::Kind kind, double number, std::uint32_t text)
    {
        if (row < 0 || col < 0) return;
        book_.add(index_,
                  RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), kind, number, text});
    }

    RawWorkbook& book_;
    std::size_t index_;
    Formula formula_;
};

// Cell references in A1 form ("B12", "$B$12"), as the workbook's sheet parts give the position of each cell.
class A1Resolver : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t result{0, 0, 0};
        std::size_t i = 0;
        if (i < address.size() && address[i] == '$') ++i;
        long column = 0;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && column < 1'000'000; ++i)
            column = column * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$') ++i;
        long row = 0;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && row < 100'000'000; ++i)
            row = row * 10 + (address[i] - '0');
        if (column == 0 || row == 0 || i != address.size()) throw SpreadsheetError(corrupt_text().toStdString());
        result.column = static_cast<ss::col_t>(column - 1);
        result.row = static_cast<ss::row_t>(row - 1);
        return result;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class Factory : public ss::iface::import_factory
{
public:
    explicit Factory(RawWorkbook& book) : book_(book), strings_(book) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &resolver_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override
    {
        book_.sheets.push_back({QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), {}});
        sheets_.push_back(std::make_unique<Sheet>(book_, book_.sheets.size() - 1));
        return sheets_.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        for (std::size_t i = 0; i < book_.sheets.size(); ++i)
            if (book_.sheets[i].name == wanted) return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) return nullptr;
        return sheets_[static_cast<std::size_t>(index)].get();
    }
    void finalize() override {}

private:
    RawWorkbook& book_;
    SharedStrings strings_;
    A1Resolver resolver_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

QString text_of(const RawWorkbook& book, const RawCell& cell)
{
    if (cell.kind == RawCell::Kind::Number) return format_round_trip(cell.number);
    if (cell.kind == RawCell::Kind::Text && cell.text < book.strings.size()) {
        const std::string& s = book.strings[cell.text];
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    return {};
}

// The entry text of a cell that reads as a value.
std::optional<QString> item_of(const RawWorkbook& book, const RawCell& cell)
{
    if (cell.kind == RawCell::Kind::Number) return format_round_trip(cell.number);
    if (cell.kind != RawCell::Kind::Text) return std::nullopt;
    QString text = convert_arabic_separators(text_of(book, cell));
    if (!parse_value(text)) return std::nullopt;
    return text;
}

std::vector<ImportedSheet> arrange(RawWorkbook& book)
{
    std::vector<ImportedSheet> result;
    for (RawSheet& raw : book.sheets) {
        ProgressSteps steps(book.progress, raw.cells.size(), arrange_start, 1.0);
        ImportedSheet sheet;
        sheet.name = raw.name;
        std::stable_sort(raw.cells.begin(), raw.cells.end(), [](const RawCell& a, const RawCell& b) {
            return a.column != b.column ? a.column < b.column : a.row < b.row;
        });
        std::uint32_t width = raw.cells.empty() ? 0 : raw.cells.back().column + 1;
        sheet.columns.resize(width);
        for (std::uint32_t c = 0; c < width; ++c)
            sheet.columns[c].letter = column_letter(c);
        auto it = raw.cells.begin();
        while (it != raw.cells.end()) {
            const std::uint32_t c = it->column;
            ImportedColumn& column = sheet.columns[c];
            std::uint32_t first_row = 0;
            std::uint32_t next_row = 0; // the row after the last one looked at
            for (; it != raw.cells.end() && it->column == c; ++it) {
                steps.step(static_cast<std::size_t>(it - raw.cells.begin()));
                if (it->row < next_row) continue; // a cell given twice keeps its first value
                std::optional<QString> item = item_of(book, *it);
                if (it->row == 0 && it->kind == RawCell::Kind::Text && !item) {
                    column.header = text_of(book, *it);
                    first_row = next_row = 1;
                    continue;
                }
                column.left_out += it->row - next_row; // the empty cells before this one
                for (std::uint32_t r = next_row;
                     r < it->row && column.first_rows.size() < preview_rows && r - first_row < preview_rows; ++r)
                    column.first_rows.emplace_back();
                if (column.first_rows.size() < preview_rows && it->row - first_row < preview_rows)
                    column.first_rows.push_back(text_of(book, *it));
                if (item)
                    column.items.push_back(std::move(*item));
                else
                    ++column.left_out;
                next_row = it->row + 1;
            }
        }
        raw.cells = {};
        result.push_back(std::move(sheet));
    }
    return result;
}

// CSV rows into cells of one sheet.
class CsvHandler : public orcus::csv_handler
{
public:
    explicit CsvHandler(RawWorkbook& book) : book_(book) {}
    void begin_row() { column_ = 0; }
    void end_row() { ++row_; }
    void cell(const char* p, size_t n, bool)
    {
        if (n > 0)
            book_.add(0, RawCell{row_, column_, RawCell::Kind::Text, 0, book_.add_string(std::string_view(p, n))});
        ++column_;
    }

private:
    RawWorkbook& book_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
};

// The 1-based line of the first byte that is not UTF-8, or 0 when all are.
qsizetype first_invalid_utf8_line(QByteArrayView bytes)
{
    // Whole blocks of lines are decoded at once; only a block that fails is looked at line by line.
    constexpr qsizetype block = 1 << 20;
    qsizetype line = 1;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(bytes.size(), start + block);
        if (end < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', end);
            end = nl < 0 ? bytes.size() : nl + 1;
        }
        const QByteArrayView part = bytes.sliced(start, end - start);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString scratch = decoder.decode(part);
        if (decoder.hasError()) {
            qsizetype line_start = 0;
            while (line_start < part.size()) {
                qsizetype nl = part.indexOf('\n', line_start);
                const qsizetype line_end = nl < 0 ? part.size() : nl + 1;
                QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                scratch = one.decode(part.sliced(line_start, line_end - line_start));
                if (one.hasError()) return line;
                ++line;
                line_start = line_end;
            }
            return line;
        }
        line += part.count('\n');
        start = end;
    }
    return 0;
}

char choose_delimiter(QByteArrayView bytes)
{
    const qsizetype nl = bytes.indexOf('\n');
    const QByteArrayView first = nl < 0 ? bytes : bytes.first(nl);
    if (first.contains('\t')) return '\t';
    return first.count(';') > first.count(',') ? ';' : ',';
}

struct ZipDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

enum class WorkbookKind { Xlsx, Ods };

// Looks into the archive before liborcus inflates anything: refuses encrypted parts and parts that would inflate
// past the bound, and tells the two workbook kinds apart.
WorkbookKind check_archive(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) refuse(corrupt_text());
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        refuse(corrupt_text());
    }
    bool xlsx = false;
    bool ods = false;
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) refuse(corrupt_text());
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(QStringLiteral("فایل با گذرواژه محافظت شده است."));
        if (stat.valid & ZIP_STAT_SIZE) total += stat.size;
        if (total > static_cast<std::uint64_t>(max_inflated_bytes))
            refuse(QStringLiteral(
                       "محتوای فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
                       .arg(max_inflated_bytes / (1024 * 1024)));
        const std::string_view name = stat.name ? stat.name : "";
        if (name == "xl/workbook.xml") xlsx = true;
        if (name == "content.xml") ods = true;
    }
    if (xlsx) return WorkbookKind::Xlsx;
    if (ods) return WorkbookKind::Ods;
    refuse(QStringLiteral("این فایل صفحه‌گسترده نیست."));
}

// liborcus resolves only relative relationship targets; some writers (openpyxl among them) give absolute ones such
// as "/xl/worksheets/sheet1.xml", whose parts liborcus then never reads: the sheets come out empty. Such targets
// are made relative to their relationship file's folder in a copy of the archive, in memory.
QByteArray with_relative_targets(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // Closing the archive writes the rewritten one into this source, which is read back then. The source owns its
    // copy of the bytes (libzip frees it), as a buffer source that is written to must.
    void* data = std::malloc(static_cast<std::size_t>(bytes.size()));
    if (!data) throw std::bad_alloc(); // read without the copy, the sheets would seem empty
    std::memcpy(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    zip_source_t* source = zip_source_buffer_create(data, static_cast<zip_uint64_t>(bytes.size()), 1, &error);
    if (!source) {
        std::free(data);
        zip_error_fini(&error);
        return bytes;
    }
    zip_source_keep(source);
    zip_t* archive = zip_open_from_source(source, 0, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return bytes;
    }
    std::vector<QByteArray> replaced; // the new parts must live until the archive is written
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw_name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        const QString name = raw_name ? QString::fromUtf8(raw_name) : QString();
        const qsizetype rels_folder = name.lastIndexOf(QStringLiteral("_rels/"));
        if (!name.endsWith(QStringLiteral(".rels")) || rels_folder < 0) continue;
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.size > 16 * 1024 * 1024)
            continue;
        QByteArray text(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        const zip_int64_t read = zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) continue;
        // Targets are relative to the folder that holds the _rels folder.
        const QByteArray base = "Target=\"/" + name.left(rels_folder).toUtf8();
        if (!text.contains(base)) continue;
        text.replace(base, "Target=\"");
        replaced.push_back(text);
        zip_source_t* part = zip_source_buffer(archive, replaced.back().constData(),
                                               static_cast<zip_uint64_t>(replaced.back().size()), 0);
        if (!part || zip_file_replace(archive, static_cast<zip_uint64_t>(i), part, 0) != 0) {
            if (part) zip_source_free(part);
            zip_discard(archive);
            zip_source_free(source);
            return bytes;
        }
    }
    if (replaced.empty()) {
        zip_discard(archive);
        zip_source_free(source);
        return bytes;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(source);
        return bytes;
    }
    QByteArray rewritten;
    zip_stat_t stat;
    if (zip_source_open(source) == 0) {
        if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            rewritten.resize(static_cast<qsizetype>(stat.size));
            if (zip_source_read(source, rewritten.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                rewritten.clear();
        }
        zip_source_close(source);
    }
    zip_source_free(source);
    return rewritten.isEmpty() ? bytes : rewritten;
}

bool starts_with(const QByteArray& bytes, std::string_view magic)
{
    return bytes.startsWith(QByteArrayView(magic.data(), static_cast<qsizetype>(magic.size())));
}

constexpr std::string_view zip_magic{"PK\x03\x04", 4};
constexpr std::string_view compound_file_magic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

} // namespace

QString column_letter(std::size_t column)
{
    QString letters;
    std::size_t n = column + 1;
    while (n > 0) {
        const std::size_t digit = (n - 1) % 26;
        letters.prepend(QChar(static_cast<char16_t>(u'A' + digit)));
        n = (n - 1) / 26;
    }
    return letters;
}

bool is_spreadsheet_file(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(8);
        if (starts_with(head, zip_magic) || starts_with(head, compound_file_magic)) return true;
    }
    static const QStringList extensions{QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("csv"),
                                        QStringLiteral("tsv"), QStringLiteral("txt")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::vector<ImportedSheet> read_delimited_text(const QByteArray& bytes, const QString& name, Progress* progress)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    if (const qsizetype line = first_invalid_utf8_line(text))
        refuse(QStringLiteral("متن فایل در سطر %1 با کدگذاری UTF-8 خوانا نیست.").arg(line));
    RawWorkbook book;
    book.progress = progress;
    book.expected_cells = std::max(1.0, static_cast<double>(text.size()) / 8);
    book.sheets.push_back({name, {}});
    CsvHandler handler(book);
    orcus::csv::parser_config config;
    config.delimiters = std::string(1, choose_delimiter(text));
    config.text_qualifier = '"';
    config.trim_cell_value = false;
    parse_or_refuse([&] {
        orcus::csv_parser<CsvHandler> parser(text.data(), static_cast<size_t>(text.size()), handler, config);
        parser.parse();
    });
    return arrange(book);
}

std::vector<ImportedSheet> read_spreadsheet_file(const QString& path, Progress* progress)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() > max_text_file_bytes)
        refuse(QStringLiteral("فایل بزرگ‌تر از %1 مگابایت است.")
                   .arg(max_text_file_bytes / (1024 * 1024)));
    const QByteArray bytes = read_whole_file(path, max_load_size, progress, read_share);
    if (starts_with(bytes, compound_file_magic))
        refuse(QStringLiteral("فایل با گذرواژه محافظت شده یا در قالب قدیمی xls است."));
    if (!starts_with(bytes, zip_magic)) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("ods"))
            refuse(QStringLiteral("این فایل صفحه‌گسترده نیست."));
        return read_delimited_text(bytes, info.completeBaseName(), progress);
    }
    const WorkbookKind kind = check_archive(bytes);
    const QByteArray workbook = kind == WorkbookKind::Xlsx ? with_relative_targets(bytes) : bytes;
    RawWorkbook book;
    book.progress = progress;
    // A packed workbook holds a number cell in six to eight bytes.
    book.expected_cells = std::max(1.0, static_cast<double>(bytes.size()) / 6);
    Factory factory(book);
    parse_or_refuse([&] {
        const std::string_view stream(workbook.constData(), static_cast<size_t>(workbook.size()));
        if (kind == WorkbookKind::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        }
    });
    return arrange(book);
}

} // namespace da
