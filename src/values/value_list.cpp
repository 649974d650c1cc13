/*
 * Reads entry texts into values. Each index reports to the progress steps. A readable text adds
 * its value and its position. A text that is blank after trimming is dropped, and any other
 * unreadable text adds its position to unread.
 */
#include "values/value_list.h"

#include "values/number_forms.h"
#include "values/progress.h"

namespace da {

ValueList read_value_list(const std::vector<QString>& texts, Progress* progress)
{
    ValueList list;
    ProgressSteps steps(progress, texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        steps.step(i);
        const QString& text = texts[i];
        if (text.isEmpty()) continue;
        // parse_value trims white space itself and refuses what is blank after trimming.
        if (const auto value = parse_value(text)) {
            list.values.push_back(*value);
            list.positions.push_back(static_cast<qsizetype>(i));
        } else if (!trim_white_space(text).isEmpty()) {
            // For the texts "3", "", "x" and " ": values {3}, positions {0}, unread {2}.
            list.unread.push_back(static_cast<qsizetype>(i));
        }
    }
    return list;
}

} // namespace da
