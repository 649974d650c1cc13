/*
 * Entry texts live in a shared vector that is copied before a write whenever a snapshot still
 * holds it, and each entry's border is a 16-bit id into a small table of distinct borders whose
 * slot 0 is the normal border. A change of count goes through reset_to, which allocates everything
 * before beginResetModel, including a reserve for the views' per-row bookkeeping, and frees that
 * reserve just before endResetModel. Other changes emit dataChanged for one index or for the whole
 * grid. Entry positions map to cells as row = position / 5 and column = position % 5.
 */
#include "values/ui/entry_model.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace da {

namespace {

// Address space held on behalf of the views while the model changes its count. Called through operator new
// itself, which a compiler may not leave out as it may an unused new-expression.
class ViewReserve
{
public:
    // Zero bytes takes nothing. A block that cannot be had throws std::bad_alloc here, before the
    // caller has changed anything.
    explicit ViewReserve(std::size_t bytes) : block_(bytes > 0 ? ::operator new(bytes) : nullptr) {}
    ~ViewReserve() { release(); }
    ViewReserve(const ViewReserve&) = delete;
    ViewReserve& operator=(const ViewReserve&) = delete;
    // operator delete on nullptr does nothing, so the destructor after release() frees nothing
    // twice.
    void release() noexcept
    {
        ::operator delete(block_);
        block_ = nullptr;
    }

private:
    void* block_;
};

qsizetype rows_for(std::size_t count)
{
    // Rounds up: 11 entries give (11 + 4) / 5 = 3 rows, and 0 entries give 0 rows.
    return static_cast<qsizetype>((count + entries_per_row - 1) / entries_per_row);
}

} // namespace

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<QString>& EntryModel::own_texts()
{
    // A use count above 1 means a snapshot still shares the vector. The copy may throw, but only
    // before any write.
    if (texts_.use_count() > 1) texts_ = std::make_shared<std::vector<QString>>(*texts_);
    return *texts_;
}

std::optional<EntryBorder> EntryModel::border(qsizetype position) const
{
    // There is no bounds check, so position must be below count().
    const auto id = border_ids_[static_cast<size_t>(position)];
    if (id == 0) return std::nullopt;
    return border_table_[id];
}

void EntryModel::reset(qsizetype count)
{
    // Fresh vectors rather than assign(): a smaller grid gives its memory back.
    std::vector<QString> texts(static_cast<size_t>(count));
    reset_to(texts);
}

void EntryModel::reset_to(std::vector<QString>& texts)
{
    // Everything is allocated first; from beginResetModel on nothing can fail, so the views never see a model
    // that is half changed.
    std::vector<std::uint16_t> border_ids(texts.size(), 0);
    // Holds only slot 0, the default normal border.
    std::vector<EntryBorder> border_table(1);
    // Runs before beginResetModel, so a copy forced by a snapshot happens while nothing has
    // changed, and the snapshot's vector is never swapped.
    std::vector<QString>& own = own_texts();
    // Sized for the new count: 12 entries and 40 bytes per row reserve 3 × 40 = 120 bytes.
    ViewReserve reserve(static_cast<std::size_t>(rows_for(texts.size())) * view_bytes_per_row_);
    beginResetModel();
    // The caller's vector now holds the old texts.
    own.swap(texts);
    border_ids_.swap(border_ids);
    border_table_.swap(border_table);
    // Freed just before the views rebuild, so that memory is there for them.
    reserve.release();
    endResetModel();
}

void EntryModel::set_text(qsizetype position, const QString& text)
{
    // Reads the shared vector, so an unchanged text costs no copy and sends no notification.
    if ((*texts_)[static_cast<size_t>(position)] == text) return;
    own_texts()[static_cast<size_t>(position)] = text;
    const auto index = index_of(position);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

void EntryModel::replace_texts(std::vector<QString> texts)
{
    // Pads with empty strings or cuts the vector to the current count, so the count stays the same
    // and no reset is needed.
    texts.resize(texts_->size()); // before anything changes
    own_texts().swap(texts);
    notify_all_changed({Qt::DisplayRole, Qt::EditRole});
}

void EntryModel::swap_texts(std::vector<QString>& texts)
{
    if (texts.size() == texts_->size()) {
        own_texts().swap(texts);
        // The border table is kept, so its ids stay available for reuse.
        std::fill(border_ids_.begin(), border_ids_.end(), std::uint16_t{0});
        notify_all_changed({Qt::DisplayRole, Qt::EditRole, BorderColorRole, BorderWidthRole});
        return;
    }
    reset_to(texts);
}

void EntryModel::clear_border(const EntryBorder& border)
{
    // The search starts after slot 0, so the normal border is never looked up here. A found border
    // keeps its table row.
    const auto found = std::find(border_table_.begin() + 1, border_table_.end(), border);
    if (found == border_table_.end()) return;
    const auto id = static_cast<std::uint16_t>(found - border_table_.begin());
    std::replace(border_ids_.begin(), border_ids_.end(), id, std::uint16_t{0});
    notify_all_changed({BorderColorRole, BorderWidthRole});
}

void EntryModel::prepare_borders(std::initializer_list<EntryBorder> borders)
{
    // An unused row of the table changes nothing anyone sees.
    for (const EntryBorder& border : borders)
        border_id(border);
}

std::uint16_t EntryModel::border_id(const EntryBorder& border)
{
    const auto found = std::find(border_table_.begin() + 1, border_table_.end(), border);
    if (found != border_table_.end()) return static_cast<std::uint16_t>(found - border_table_.begin());
    // The cap keeps every id within std::uint16_t. A push_back that throws leaves border_ids_
    // untouched.
    if (border_table_.size() >= 0xFFFF) throw std::length_error("too many distinct entry borders");
    border_table_.push_back(border);
    return static_cast<std::uint16_t>(border_table_.size() - 1);
}

void EntryModel::set_border(qsizetype position, const EntryBorder& border)
{
    // border_id runs before the store, so a throw leaves the entry as it was.
    border_ids_[static_cast<size_t>(position)] = border_id(border);
    const auto index = index_of(position);
    Q_EMIT dataChanged(index, index, {BorderColorRole, BorderWidthRole});
}

void EntryModel::set_borders(std::span<const qsizetype> positions, const std::vector<bool>& marks,
                             const EntryBorder& marked, const EntryBorder& unmarked)
{
    if (positions.empty()) return;
    // The ids first: they are all that may take memory.
    const std::uint16_t marked_id = border_id(marked);
    const std::uint16_t unmarked_id = border_id(unmarked);
    // marks must hold at least positions.size() values.
    for (size_t i = 0; i < positions.size(); ++i)
        border_ids_[static_cast<size_t>(positions[i])] = marks[i] ? marked_id : unmarked_id;
    notify_all_changed({BorderColorRole, BorderWidthRole});
}

void EntryModel::notify_all_changed(const QList<int>& roles)
{
    // An empty model has no index for the range, and rowCount() - 1 would be -1.
    if (texts_->empty()) return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
}

QModelIndex EntryModel::index_of(qsizetype position) const
{
    // Position 12 gives row 2, column 2.
    return index(static_cast<int>(position / entries_per_row), static_cast<int>(position % entries_per_row));
}

qsizetype EntryModel::position_of(const QModelIndex& index) const
{
    return static_cast<qsizetype>(index.row()) * entries_per_row + index.column();
}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return static_cast<int>((count() + entries_per_row - 1) / entries_per_row);
}

int EntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : entries_per_row;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const auto position = position_of(index);
    // The last row can have cells past count(), which have no entry.
    if (position >= count()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return (*texts_)[static_cast<size_t>(position)];
    case EntryNumberRole:
        // Numbers start at 1: position 0 is shown as entry 1.
        return QVariant::fromValue<qlonglong>(position + 1);
    case BorderColorRole:
    case BorderWidthRole: {
        const auto id = border_ids_[static_cast<size_t>(position)];
        // An empty QVariant stands for the normal border.
        if (id == 0) return {};
        const auto& b = border_table_[id];
        return role == BorderColorRole ? QVariant(b.color) : QVariant(b.width);
    }
    default:
        return {};
    }
}

bool EntryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    const auto position = position_of(index);
    if (position >= count()) return false;
    set_text(position, value.toString());
    return true;
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const
{
    // Padding cells past count() can be neither selected nor edited.
    if (!index.isValid() || position_of(index) >= count()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace da
