/*
 * Drives the statistics selection window through the application fixture. It opens the window from
 * the menu or the calculate button, ticks check boxes by their position, confirms, and reads the
 * results table back as rows of four strings. The check boxes are looked up by object name in the
 * order of the default options, so box index i is option number i + 1. The compute helper chains
 * entry texts, opening, ticking and confirming. The prompt recorder checks which messages
 * appeared.
 */
#include "support/app_fixture.h"

#include "values/ui/entry_model.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

namespace da::testing {
namespace {

// Every helper except open_from_menu and rows looks inside analysis_window, so the window must
// already be open when they are called.
class AnalysisTest : public AppTest
{
protected:
    void open_from_menu() { choose(QStringLiteral("open_analysis_selection_window")); }
    // The check boxes of the options, found by name, in the order of the options.
    QList<QCheckBox*> boxes() const
    {
        QList<QCheckBox*> list;
        // The default option list fixes the order, so tick_only's numbers and boxes()[i] refer to
        // the same option.
        for (const auto& option : default_analysis_options())
            list << find_named<QCheckBox>(app->analysis_window(), option.first);
        return list;
    }
    QPushButton* confirm() const
    {
        return find_named<QPushButton>(app->analysis_window(), QStringLiteral("confirm_and_calculate"));
    }
    QPushButton* cancel() const
    {
        return find_named<QPushButton>(app->analysis_window(), QStringLiteral("close_analysis_window"));
    }

    // Ticks exactly the options with these numbers (from 1) in the open window.
    void tick_only(std::initializer_list<int> numbers)
    {
        const auto list = boxes();
        // Every box is set, not just the listed ones, so earlier ticks are cleared. An empty list
        // unticks all, which is how the confirm-nothing case is reached.
        for (int i = 0; i < list.size(); ++i)
            list[i]->setChecked(std::find(numbers.begin(), numbers.end(), i + 1) != numbers.end());
    }
    // Entries are filled before confirming because confirm is the step that computes.
    void compute(const QStringList& values, std::initializer_list<int> options)
    {
        set_entry_texts(values);
        open_from_menu();
        tick_only(options);
        confirm()->click();
    }
    // Each row holds two name/value pairs. A row with only one result has empty strings in columns
    // 2 and 3.
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> result;
        for (int r = 0; r < app->result_tree()->topLevelItemCount(); ++r) {
            auto* item = app->result_tree()->topLevelItem(r);
            result.push_back({item->text(0), item->text(1), item->text(2), item->text(3)});
        }
        return result;
    }
};

TEST_F(AnalysisTest, FirstOpeningShowsTheMeasuresWithOnlyTheMeanTicked)
{
    // With no window open the button only opens it. The empty table and the absence of prompts
    // afterwards show that nothing was computed.
    app->calculate_button()->click(); // the button opens the window and computes nothing
    ASSERT_TRUE(window_exists(app->analysis_window()));
    EXPECT_EQ(app->analysis_window()->windowTitle(), QStringLiteral("انتخاب تحلیل‌های آماری"));
    EXPECT_EQ(app->analysis_window()->size(), QSize(350, 550));
    // The window shows them in this order, top to bottom.
    const auto list = app->analysis_window()->findChildren<QCheckBox*>();
    // The child order equals the order from boxes(), so widget creation follows the option order.
    ASSERT_EQ(list, boxes());
    ASSERT_EQ(list.size(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(list[i]->text(), app->analysis_options()[i].first);
        EXPECT_EQ(list[i]->isChecked(), i == 0);
    }
    EXPECT_EQ(list[13]->text(), QStringLiteral("شناسایی داده‌های پرت"));
    // The further statistics stand under a bold heading of their own, after the sixteen.
    auto* further = find_named<QLabel>(app->analysis_window(), QStringLiteral("further_statistics_heading"));
    ASSERT_NE(further, nullptr);
    EXPECT_EQ(further->text(), QStringLiteral("آماره‌های بیشتر"));
    EXPECT_TRUE(further->font().bold());
    // The heading's y lies between box 16 (index 15) and box 17 (index 16).
    EXPECT_GT(further->mapTo(app->analysis_window(), QPoint()).y(),
              list[15]->mapTo(app->analysis_window(), QPoint()).y());
    EXPECT_LT(further->mapTo(app->analysis_window(), QPoint()).y(),
              list[16]->mapTo(app->analysis_window(), QPoint()).y());
    EXPECT_EQ(app->result_tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(AnalysisTest, TicksLiveInTheSelectionAndSurviveCancelAndTheCloseButton)
{
    open_from_menu();
    boxes()[1]->setChecked(true);
    cancel()->click();
    EXPECT_FALSE(window_exists(app->analysis_window()));
    // The deletion is flushed before reopening. The tick that comes back therefore comes from the
    // app's option list, not from the old widget.
    flush_deletions();
    open_from_menu();
    EXPECT_TRUE(boxes()[1]->isChecked());
    boxes()[2]->setChecked(true);
    // analysis_options()[2].second stays true after close(), just as it does after cancel.
    app->analysis_window()->close(); // the close button behaves as cancel
    EXPECT_FALSE(window_exists(app->analysis_window()));
    EXPECT_TRUE(app->analysis_options()[2].second);
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(AnalysisTest, OpeningWhileOpenKeepsTheSameWindowAndItsTicks)
{
    open_from_menu();
    SecondaryWindow* window = app->analysis_window();
    boxes()[4]->setChecked(true);
    app->calculate_button()->click();
    EXPECT_EQ(app->analysis_window().data(), window);
    EXPECT_TRUE(boxes()[4]->isChecked());
}

TEST_F(AnalysisTest, ConfirmingNothingClosesTheWindowFirstThenWarns)
{
    compute({"2", "4"}, {1});
    const auto before = rows();
    set_entry_texts({"7", "8"});
    open_from_menu();
    tick_only({});
    bool window_gone_when_warned = false;
    // The callback runs as the warning is raised. It records whether the window was already gone
    // at that moment.
    prompts.on_next_message([&] { window_gone_when_warned = !window_exists(app->analysis_window()); });
    confirm()->click();
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message_kind, MessageKind::Warning);
    EXPECT_EQ(messages[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(messages[0].text, QStringLiteral("لطفاً حداقل یک تحلیل آماری را انتخاب کنید."));
    EXPECT_TRUE(window_gone_when_warned);
    EXPECT_EQ(rows(), before);
}

TEST_F(AnalysisTest, ResultsStandTwoToARowInOptionOrder)
{
    // Mean = 40/8 = 5.00. Median = (4+5)/2 = 4.50. Mode = 4, shown as "4.0". The three results
    // fill one full row and half of a second.
    compute({"2", "4", "4", "4", "5", "5", "7", "9"}, {1, 2, 3});
    const std::vector<QStringList> expected = {
        {QStringLiteral("میانگین"), "5.00", QStringLiteral("میانه"), "4.50"},
        {QStringLiteral("مد"), "4.0", "", ""},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(AnalysisTest, EmptyValueListShowsTheDataErrorAndKeepsEarlierRows)
{
    compute({"1", "2", "3"}, {1});
    const auto before = rows();
    // No entry holds a number. Option 1 is still ticked from the earlier run, so confirming
    // reaches the data check and does not hit the empty-selection warning.
    set_entry_texts({"", "x", " "});
    open_from_menu();
    confirm()->click();
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("خطا"));
    EXPECT_EQ(messages[0].text, QStringLiteral("هیچ داده‌ای وارد نشده است."));
    EXPECT_EQ(rows(), before);
}

TEST_F(AnalysisTest, OnlyMeanWithoutOutliersRunsAndLeavesTheTableEmpty)
{
    compute({"1", "2"}, {1});
    ASSERT_EQ(rows().size(), 1u);
    // Option 15 ticked alone gives no row and no message, and it clears the previous row.
    compute({"1", "2"}, {15});
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(AnalysisTest, OutliersAreMarkedOnTheEntriesTheyCameFrom)
{
    // The answer is queued before the command that asks for it.
    prompts.answer(QStringLiteral("15"));
    choose(QStringLiteral("add_entries"));
    // First entry blank, nine 1s and a 5 in entries 2 to 11.
    compute({"", "1", "1", "1", "1", "1", "1", "1", "1", "1", "5"}, {14, 15, 16});
    const std::vector<QStringList> expected = {
        {QStringLiteral("داده‌های پرت"), "[5.0]", QStringLiteral("میانگین بدون داده پرت"), "1.00"},
        {QStringLiteral("میانه بدون داده پرت"), "1.00", "", ""},
    };
    EXPECT_EQ(rows(), expected);
    const EntryModel& entries = app->entries();
    EXPECT_FALSE(entries.border(0).has_value()) << "a blank entry keeps its border";
    // Entries that fed the computation and were not outliers get a grey 1-pixel border. The
    // outlier gets a red 2-pixel border. Index 11 had no value and gets none.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(entries.border(i), (EntryBorder{QStringLiteral("#979DA2"), 1}));
    EXPECT_EQ(entries.border(10), (EntryBorder{QStringLiteral("red"), 2}));
    EXPECT_FALSE(entries.border(11).has_value());

    // A computation without outlier detection leaves the highlights alone.
    compute({"", "1", "1"}, {1});
    EXPECT_EQ(entries.border(10), (EntryBorder{QStringLiteral("red"), 2}));
}

} // namespace
} // namespace da::testing
