#include "values/value_list.h"

#include "values/number_forms.h"

namespace da {

ValueList read_value_list(const std::vector<QString>& texts)
{
    ValueList list;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        if (text.isEmpty()) continue;
        // parse_value trims white space itself and refuses what is blank after trimming.
        if (const auto value = parse_value(text)) {
            list.values.push_back(*value);
            list.positions.push_back(static_cast<qsizetype>(i));
        }
    }
    return list;
}

} // namespace da
