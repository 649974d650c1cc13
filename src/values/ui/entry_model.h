#pragma once

// The value entries: one text and one border highlight per entry, in entry order.
// The grid view shows them five to a row; this model is what the rest of the program reads and writes.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace da {

inline constexpr int entries_per_row = 5;

// A border highlight set on an entry; entries without one have the theme's normal border.
// The entry texts as they were when taken. Long work reads them on a worker thread while the grid may go on
// changing: the model copies its texts before a change whenever such a snapshot still shares them.
using EntryTexts = std::shared_ptr<const std::vector<QString>>;

struct EntryBorder
{
    QString color;
    int width = 1;
    friend bool operator==(const EntryBorder&, const EntryBorder&) = default;
};

// The frame of an entry that the last computation could not read (distinct from the outlier red and the examined
// grey); a screen reader says the same of it.
inline const EntryBorder unread_entry_border{QStringLiteral("#FFB000"), 2};

class EntryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Roles beyond the standard ones, for the view and its delegate.
    enum Role { EntryNumberRole = Qt::UserRole + 1, BorderColorRole, BorderWidthRole };

    explicit EntryModel(QObject* parent = nullptr);

    // Getters
    qsizetype count() const { return static_cast<qsizetype>(texts_->size()); }
    const QString& text(qsizetype position) const { return (*texts_)[static_cast<size_t>(position)]; }
    std::optional<EntryBorder> border(qsizetype position) const;
    const std::vector<QString>& texts() const { return *texts_; }
    // Taken and let go on this thread (the model's), so that whether a snapshot still shares the texts is known
    // here for certain; the work on the worker reads through a reference to it.
    EntryTexts snapshot() const { return texts_; }

    // Setters
    // Every change below takes all the memory it needs before it changes anything: when memory runs out it throws
    // std::bad_alloc and the model, and every view of it, stay as they were.

    // Replaces every entry by `count` empty entries with the normal border.
    void reset(qsizetype count);
    void set_text(qsizetype position, const QString& text);
    // Sets many texts at once (one change notification): position i gets texts[i]; entries beyond are emptied.
    void replace_texts(std::vector<QString> texts);
    // A grid-wide change: the model takes `texts` (any count) and hands back its own in them. Every highlight is
    // cleared, since it described texts that are gone. The model is reset only when the count changes.
    void swap_texts(std::vector<QString>& texts);
    void set_border(qsizetype position, const EntryBorder& border);
    // Gives every entry that has `border` the normal border again.
    void clear_border(const EntryBorder& border);
    // Sets the borders of many entries at once (one change notification): the entry at positions[i] gets
    // `marked` where marks[i] is true and `unmarked` elsewhere.
    void set_borders(std::span<const qsizetype> positions, const std::vector<bool>& marks, const EntryBorder& marked,
                     const EntryBorder& unmarked);
    // Makes room for these borders, so that setting them afterwards takes no memory: a command that sets several
    // kinds of border then changes all of them or none.
    void prepare_borders(std::initializer_list<EntryBorder> borders);
    // The memory a view keeps per row for its own bookkeeping (a table view's row header keeps a record per row).
    // A change of count takes that much before it begins and gives it back just before the views hear of it, so
    // that their share cannot run out once the model has changed.
    void set_view_bytes_per_row(std::size_t bytes) { view_bytes_per_row_ = bytes; }

    // Model position of an entry and back.
    QModelIndex index_of(qsizetype position) const;
    qsizetype position_of(const QModelIndex& index) const;

    // Reimplemented
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::uint16_t border_id(const EntryBorder& border);
    void notify_all_changed(const QList<int>& roles);
    // Takes `texts` (any count) with no border highlights, as a model reset; hands the old texts back in them.
    void reset_to(std::vector<QString>& texts);
    // The texts for writing: copied first while a snapshot shares them (std::bad_alloc before anything changes).
    std::vector<QString>& own_texts();

    std::shared_ptr<std::vector<QString>> texts_ = std::make_shared<std::vector<QString>>();
    // Index into border_table_ per entry; 0 is the normal border. Few distinct borders exist, so this is
    // far smaller than a colour and width per entry.
    std::vector<std::uint16_t> border_ids_;
    std::vector<EntryBorder> border_table_{EntryBorder{}};
    std::size_t view_bytes_per_row_ = 0;
};

} // namespace da
