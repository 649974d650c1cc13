/*
 * Implements the main-window test helpers: entry filling, pointing temporary files at the test's
 * own folder, and driving the chart-selection window through named widgets.
 */
#include "support/app_fixture.h"

#include "reports/temp_files.h"
#include "values/ui/entry_model.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

namespace da::testing {

void AppTest::set_entry_texts(const QStringList& texts)
{
    // Entries are created only when there are too few of them; entries beyond the texts keep
    // whatever they held.
    if (texts.size() > app->entries().count()) app->create_entries(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        app->entries().set_text(i, texts[i]);
}

void OutputAppTest::SetUp()
{
    AppTest::SetUp();
    // Runs after the base SetUp, which creates app, so that report pictures go to temp_dir.
    app->temp_files().set_directory(temp_dir.path());
}

bool OutputAppTest::temp_dir_is_empty() const
{
    return QDir(temp_dir.path()).isEmpty();
}

void OutputAppTest::show_charts(const QStringList& names)
{
    choose(QStringLiteral("open_plot_selection_window"));
    for (const QString& name : names)
        find_named<QCheckBox>(app->plot_selection_window(), name)->setChecked(true);
    find_named<QPushButton>(app->plot_selection_window(), QStringLiteral("show_selected_plots"))->click();
}

} // namespace da::testing
