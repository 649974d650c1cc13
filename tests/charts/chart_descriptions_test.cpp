// The Persian text a screen reader reads for a chart (and its tooltip): the number of values and the chart's main
// numbers, worked out by hand for the values 2, 4, 4, 4, 5, 5, 7, 9.

#include "charts/ui/chart_descriptions.h"
#include "charts/ui/renderers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace da;

namespace {

const std::vector<double> eight{2, 4, 4, 4, 5, 5, 7, 9};

TEST(ChartDescriptionTest, TellsTheCountAndTheMainNumbersOfEachKind)
{
    const ChartCatalogue catalogue = make_chart_catalogue();
    ChartEntry two_bins = *find_chart(catalogue, u"Histogram");
    two_bins.params.bins = 2;
    struct Case
    {
        ChartEntry entry;
        std::vector<double> values;
        QString expected;
    };
    const Case cases[] = {
        {two_bins, eight, QStringLiteral("8 مقدار؛ دسته‌ها: 2.00 تا 5.50: 6، 5.50 تا 9.00: 2")},
        {*find_chart(catalogue, u"Boxplot"), eight,
         QStringLiteral("8 مقدار؛ چارک اول 4.00، میانه 4.50، "
                        "چارک سوم 5.50؛ انتهای سبیل‌ها 2.0 و 7.0؛ "
                        "داده‌های پرت: 9.0")},
        {*find_chart(catalogue, u"Boxplot"),
         {1, 2, 3},
         QStringLiteral("3 مقدار؛ چارک اول 1.50، میانه 2.00، "
                        "چارک سوم 2.50؛ انتهای سبیل‌ها 1.0 و 3.0؛ "
                        "بدون داده پرت")},
        {*find_chart(catalogue, u"Pie Chart"), eight,
         QStringLiteral("8 مقدار؛ سهم‌ها: Data 1: 5.0%، Data 2: 10.0%، Data 3: 10.0%، Data 4: 10.0%، "
                        "Data 5: 12.5%، Data 6: 12.5%، Data 7: 17.5%، Data 8: 22.5%")},
        // W and p as scipy.stats.shapiro gives them for these values.
        {*find_chart(catalogue, u"Q-Q Plot"), eight,
         QStringLiteral("8 مقدار؛ آزمون نرمال بودن شاپیرو-ویلک: W=0.917, p=0.403")},
        {*find_chart(catalogue, u"Q-Q Plot"),
         {1, 2},
         QStringLiteral("2 مقدار؛ آزمون نرمال بودن شاپیرو-ویلک: N/A (فقط برای 3 تا 5000 داده)")},
        {*find_chart(catalogue, u"Line Plot"), eight, QStringLiteral("8 مقدار؛ کمینه 2.0، بیشینه 9.0")},
        {*find_chart(catalogue, u"Quiver Plot"), {-0.5}, QStringLiteral("1 مقدار؛ کمینه -0.5، بیشینه -0.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name.toStdString());
        const QString text = chart_description(c.entry, c.values);
        EXPECT_EQ(text, c.expected) << text.toStdString();
    }
}

TEST(ChartDescriptionTest, ListsTenOutliersAndCountsTheRest)
{
    // Eight of every value from 1 to 5 keep the box at 2 to 5; twelve values of 100 lie beyond the whiskers.
    std::vector<double> values;
    for (double v = 1; v <= 5; ++v)
        values.insert(values.end(), 8, v);
    values.insert(values.end(), 12, 100.0);
    const QString text = chart_description(*find_chart(make_chart_catalogue(), u"Boxplot"), values);
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("داده‌های پرت: 100.0، 100.0، 100.0، 100.0، 100.0، 100.0، 100.0، "
                       "100.0، 100.0، 100.0 و 2 مقدار دیگر")))
        << text.toStdString();
}

} // namespace
