#pragma once

// What a screen reader finds in the value grid. The boxes are painted, so the grid tells assistive technology
// about them itself: a table named "مقادیر" whose children are the entries, each a cell named "مقدار {number}"
// with its text as value; the line edit of the entry being edited carries the same name and is the child of the
// cell it edits.

#include <QString>

class QModelIndex;

namespace da {

// The accessible name of the grid and of an entry (without the label's colon).
QString entry_grid_accessible_name();
QString entry_accessible_name(qsizetype position);
// What is said about an entry beside its text: that it is blank, or that the last computation could not read it.
QString entry_accessible_description(const QModelIndex& index);

// Makes Qt ask us for the grid's and the entry editor's accessible interfaces; called by the grid, once is enough.
void install_entry_accessibility();

} // namespace da
