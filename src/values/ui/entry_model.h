#pragma once

// The value entries: one text and one border highlight per entry, in entry order.
// The grid view shows them five to a row; this model is what the rest of the program reads and writes.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace da {

inline constexpr int entries_per_row = 5;

// A border highlight set on an entry; entries without one have the theme's normal border.
struct EntryBorder
{
    QString color;
    int width = 1;
    friend bool operator==(const EntryBorder&, const EntryBorder&) = default;
};

class EntryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Roles beyond the standard ones, for the view and its delegate.
    enum Role { EntryNumberRole = Qt::UserRole + 1, BorderColorRole, BorderWidthRole };

    explicit EntryModel(QObject* parent = nullptr);

    // Getters
    qsizetype count() const { return static_cast<qsizetype>(texts_.size()); }
    const QString& text(qsizetype position) const { return texts_[static_cast<size_t>(position)]; }
    std::optional<EntryBorder> border(qsizetype position) const;
    const std::vector<QString>& texts() const { return texts_; }

    // Setters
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

    std::vector<QString> texts_;
    // Index into border_table_ per entry; 0 is the normal border. Few distinct borders exist, so this is
    // far smaller than a colour and width per entry.
    std::vector<std::uint16_t> border_ids_;
    std::vector<EntryBorder> border_table_{EntryBorder{}};
};

} // namespace da
