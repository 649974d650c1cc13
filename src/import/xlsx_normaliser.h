#pragma once

// An Office Open XML workbook's parts rewritten into what liborcus 0.17 reads right: relationship targets made
// relative, numbers it would not read exactly given as stand-ins or texts, inline strings made shared strings.

#include <QByteArray>

#include <QByteArrayView>

#include <cstddef>
#include <optional>

namespace da {

class ExactNumbers;
class PackageCopy;
class SheetEdits;

// Every rewrite of the package's parts, in the copy.
void normalise_xlsx(PackageCopy& package, ExactNumbers& exact);

// The shared string items a rewrite adds after the workbook's own, with the shared strings part's prefix.
class AddedStrings
{
public:
    AddedStrings(ExactNumbers& exact, std::size_t first_index, QByteArray prefix = {});
    // An item of the text `content` (as written inside a <t>); its index.
    std::size_t add_text(QByteArrayView content) { return add(content, std::nullopt); }
    // An item of the text `content` that stands for `number` (ExactNumbers::number_string); its index.
    std::size_t add_number(QByteArrayView content, double number) { return add(content, number); }
    const QByteArray& items() const { return items_; }
    bool empty() const { return added_ == 0; }

private:
    std::size_t add(QByteArrayView content, std::optional<double> number);

    ExactNumbers& exact_;
    std::size_t next_;
    std::size_t added_ = 0;
    QByteArray prefix_;
    QByteArray items_;
};

// The edits that make one sheet's cells readable to liborcus, whatever prefix the sheet declares for its elements.
// A cell or row without a position is given its own. An inline string becomes a shared string of its text. A number
// cell whose value liborcus would not read exactly becomes a shared string standing for that number; one whose value
// is no finite number (1e999, abc) a shared string of that text, which the number forms then read or leave out. An
// empty value (<v/>) is none. A column past the sheet's last is refused as such.
void rewrite_sheet(QByteArrayView sheet, SheetEdits& edits, AddedStrings& added);

// A shared strings part: how many items it holds (<si/> too), and the start of its end tag, where items are added,
// with that tag's prefix. With `edits`, the edits that take out its empty texts (<t/>, <t></t>) and empty runs,
// whose place liborcus 0.17 fills with the text before them.
struct SharedStringsPart
{
    std::size_t items = 0;
    qsizetype end_tag = -1;
    QByteArray prefix;
};
SharedStringsPart scan_shared_strings(QByteArrayView part, SheetEdits* edits = nullptr);

} // namespace da
