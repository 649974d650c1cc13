#pragma once

// The contents of the analysis selection window: a heading, one check box per measure bound to its option,
// and the confirm and cancel buttons. The window itself and the commands of its buttons belong to the caller.

#include "analysis/results.h"

#include <QList>

class QCheckBox;
class QPushButton;
class QWidget;

namespace da {

struct AnalysisWindowParts
{
    QList<QCheckBox*> boxes;
    QPushButton* confirm = nullptr;
    QPushButton* cancel = nullptr;
};

// Builds the contents into `window`. Each check box writes its option's selection the moment it is ticked,
// so `options` must outlive the window.
AnalysisWindowParts build_analysis_selection_contents(QWidget* window, AnalysisOptions& options);

} // namespace da
