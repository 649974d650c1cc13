#include "support/app_fixture.h"

#include "values/ui/entry_model.h"

namespace da::testing {

void AppTest::set_entry_texts(const QStringList& texts)
{
    if (texts.size() > app->entries().count()) app->create_entries(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        app->entries().set_text(i, texts[i]);
}

} // namespace da::testing
