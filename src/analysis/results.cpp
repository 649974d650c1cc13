#include "analysis/results.h"

#include "analysis/measures.h"
#include "values/number_forms.h"
#include "values/progress.h"

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace da {

namespace {

// Positions of the options, which are also the order of evaluation and of the results.
enum Option : std::size_t {
    mean_option,
    median_option,
    mode_option,
    variance_option,
    standard_deviation_option,
    skewness_option,
    kurtosis_option,
    range_option,
    first_quartile_option,
    third_quartile_option,
    interquartile_range_option,
    coefficient_of_variation_option,
    pearson_option,
    outlier_detection_option,
    mean_without_outliers_option,
    median_without_outliers_option,
    count_option,
    minimum_option,
    maximum_option,
    sum_option,
    standard_error_option,
    confidence_interval_option,
    sample_skewness_option,
    sample_kurtosis_option,
    shapiro_wilk_option,
    option_count
};

const std::array<QString, option_count>& option_names()
{
    static const std::array<QString, option_count> names{
        QStringLiteral("میانگین"),
        QStringLiteral("میانه"),
        QStringLiteral("مد"),
        QStringLiteral("واریانس"),
        QStringLiteral("انحراف معیار"),
        QStringLiteral("چولگی"),
        QStringLiteral("کورتوسیس"),
        QStringLiteral("دامنه"),
        QStringLiteral("چارک اول"),
        QStringLiteral("چارک سوم"),
        QStringLiteral("محدوده بین چارکی"),
        QStringLiteral("ضریب تغییرات"),
        QStringLiteral("همبستگی پیرسون"),
        QStringLiteral("شناسایی داده‌های پرت"),
        QStringLiteral("میانگین بدون داده پرت"),
        QStringLiteral("میانه بدون داده پرت"),
        QStringLiteral("تعداد"),
        QStringLiteral("کمینه"),
        QStringLiteral("بیشینه"),
        QStringLiteral("مجموع"),
        QStringLiteral("خطای معیار میانگین"),
        QStringLiteral("فاصله اطمینان 95% میانگین"),
        QStringLiteral("چولگی نمونه"),
        QStringLiteral("کورتوسیس نمونه"),
        QStringLiteral("آزمون نرمال بودن شاپیرو-ویلک"),
    };
    return names;
}

// Outlier detection is the one option whose result carries a label of its own.
QString outliers_label()
{
    return QStringLiteral("داده‌های پرت");
}

QString no_repetition_text()
{
    return QStringLiteral("N/A (تکراری وجود ندارد)");
}

QString not_computable_text()
{
    return QStringLiteral("N/A");
}

ResultValue fixed2_or_not_computable(std::optional<double> value)
{
    if (value) return Fixed2{*value};
    return Unavailable::not_computable;
}

// The mean, the variance and the sorted values, each formed once and shared by the measures that use
// them (every measure would form the same numbers by itself).
class SharedWork
{
public:
    explicit SharedWork(std::span<const double> values) : values_(values) {}

    double mean()
    {
        if (!mean_formed_) {
            mean_ = da::mean(values_);
            mean_formed_ = true;
        }
        return mean_;
    }

    std::optional<double> variance()
    {
        if (!variance_formed_) {
            const auto v = sample_variance(values_, mean());
            has_variance_ = v.has_value();
            variance_ = v.value_or(0.0);
            variance_formed_ = true;
        }
        return has_variance_ ? std::optional<double>(variance_) : std::nullopt;
    }

    std::optional<double> standard_deviation()
    {
        const auto v = variance();
        return v ? std::optional<double>(std::sqrt(*v)) : std::nullopt;
    }

    std::span<const double> sorted()
    {
        if (!sorted_formed_) {
            sorted_ = sorted_copy(values_);
            sorted_formed_ = true;
        }
        return sorted_;
    }

private:
    std::span<const double> values_;
    double mean_ = 0.0;
    bool mean_formed_ = false;
    double variance_ = 0.0;
    bool has_variance_ = false;
    bool variance_formed_ = false;
    std::vector<double> sorted_;
    bool sorted_formed_ = false;
};

} // namespace

AnalysisOptions default_analysis_options()
{
    AnalysisOptions options;
    options.reserve(option_count);
    for (const QString& name : option_names())
        options.emplace_back(name, false);
    options[mean_option].second = true;
    return options;
}

QString no_data_entered_text()
{
    return QStringLiteral("هیچ داده‌ای وارد نشده است.");
}

Computation compute_results(const AnalysisOptions& options, std::span<const double> values, Progress* progress)
{
    if (options.size() != option_count)
        throw std::invalid_argument("the analysis selection must hold every option of default_analysis_options");
    if (values.empty()) throw InvalidInput(no_data_entered_text().toStdString());

    Computation computation;
    SharedWork work(values);
    // Each measure takes a pass or two over the values: the token is checked between them.
    const auto selected = [&](Option option) {
        if (!options[option].second) return false;
        check_progress(progress, static_cast<double>(option) / static_cast<double>(option_count));
        return true;
    };
    const auto append = [&](Option option, ResultValue value) {
        computation.results.push_back({option_names()[option], std::move(value)});
    };

    if (selected(mean_option)) append(mean_option, Fixed2{work.mean()});
    if (selected(median_option)) append(median_option, Fixed2{median_of_sorted(work.sorted())});
    if (selected(mode_option)) {
        const auto most_frequent = mode(values, work.sorted());
        append(mode_option,
               most_frequent ? ResultValue(Exact{*most_frequent}) : ResultValue(Unavailable::no_repetition));
    }
    if (selected(variance_option)) append(variance_option, fixed2_or_not_computable(work.variance()));
    if (selected(standard_deviation_option))
        append(standard_deviation_option, fixed2_or_not_computable(work.standard_deviation()));
    if (selected(skewness_option)) append(skewness_option, Fixed2{skewness(values, work.mean())});
    if (selected(kurtosis_option)) append(kurtosis_option, Fixed2{excess_kurtosis(values, work.mean())});
    if (selected(range_option)) append(range_option, Fixed2{range_of_sorted(work.sorted())});
    if (selected(first_quartile_option))
        append(first_quartile_option, Fixed2{quantile_linear_of_sorted(work.sorted(), 0.25)});
    if (selected(third_quartile_option))
        append(third_quartile_option, Fixed2{quantile_linear_of_sorted(work.sorted(), 0.75)});
    if (selected(interquartile_range_option))
        append(interquartile_range_option, Fixed2{interquartile_range_of_sorted(work.sorted())});
    if (selected(coefficient_of_variation_option)) {
        const auto ratio = coefficient_of_variation(work.mean(), work.standard_deviation());
        append(coefficient_of_variation_option, fixed2_or_not_computable(ratio));
    }
    if (selected(pearson_option)) append(pearson_option, Fixed2{pearson_r_against_positions(values, work.mean())});

    if (selected(outlier_detection_option)) {
        const double m = work.mean();
        const auto s = work.standard_deviation();
        OutlierSplit split = split_outliers_two_sigma(values, m, s);
        computation.outliers_examined = true;
        computation.is_outlier = std::move(split.is_outlier);
        const bool no_outliers = split.outliers.empty();
        computation.results.push_back({outliers_label(), std::move(split.outliers)});
        // Without outliers the remaining values are the whole list, and so are their mean and median.
        if (selected(mean_without_outliers_option))
            append(mean_without_outliers_option, Fixed2{no_outliers ? m : mean(split.remaining)});
        if (selected(median_without_outliers_option)) {
            double middle = 0.0;
            if (no_outliers) {
                middle = median_of_sorted(work.sorted());
            } else {
                // Being an outlier depends on the value alone, so filtering the sorted list keeps it sorted.
                std::vector<double> remaining_sorted;
                remaining_sorted.reserve(split.remaining.size());
                for (double y : work.sorted()) {
                    if (!is_two_sigma_outlier(y, m, s)) remaining_sorted.push_back(y);
                }
                middle = median_of_sorted(remaining_sorted);
            }
            append(median_without_outliers_option, Fixed2{middle});
        }
    }

    const auto further = [&](Option option, auto outcome) {
        if (outcome)
            append(option, ResultValue(*outcome));
        else
            append(option, outcome.reason());
    };
    const auto as_fixed2 = [](Outcome<double> outcome) -> Outcome<Fixed2> {
        if (outcome) return Fixed2{*outcome};
        return outcome.reason();
    };
    if (selected(count_option)) append(count_option, Count{values.size()});
    if (selected(minimum_option)) append(minimum_option, Fixed2{minimum(values)});
    if (selected(maximum_option)) append(maximum_option, Fixed2{maximum(values)});
    if (selected(sum_option)) append(sum_option, Fixed2{sum(values)});
    if (selected(standard_error_option))
        further(standard_error_option, as_fixed2(standard_error_of_mean(values.size(), work.standard_deviation())));
    if (selected(confidence_interval_option))
        further(confidence_interval_option,
                confidence_interval_of_mean(values.size(), work.mean(), work.standard_deviation()));
    if (selected(sample_skewness_option))
        further(sample_skewness_option, as_fixed2(sample_skewness(values, work.mean())));
    if (selected(sample_kurtosis_option))
        further(sample_kurtosis_option, as_fixed2(sample_kurtosis(values, work.mean())));
    if (selected(shapiro_wilk_option)) further(shapiro_wilk_option, shapiro_wilk_of_sorted(work.sorted()));
    return computation;
}

QString result_text(const ResultValue& value)
{
    struct Text
    {
        QString operator()(Fixed2 number) const { return format_fixed2(number.value); }
        QString operator()(Exact number) const { return format_round_trip(number.value); }
        QString operator()(const std::vector<double>& list) const { return format_value_list(list); }
        QString operator()(Count count) const { return QString::number(count.n); }
        QString operator()(Interval interval) const
        {
            return u"[%1, %2]"_s.arg(format_fixed2(interval.lower), format_fixed2(interval.upper));
        }
        QString operator()(ShapiroWilk test) const
        {
            return u"W=%1, p=%2"_s.arg(format_fixed(test.w, 3), format_fixed(test.p, 3));
        }
        QString operator()(Unavailable reason) const
        {
            switch (reason) {
            case Unavailable::no_repetition:
                return no_repetition_text();
            case Unavailable::too_few_2:
                return QStringLiteral("N/A (حداقل دو داده لازم است)");
            case Unavailable::too_few_3:
                return QStringLiteral("N/A (حداقل سه داده لازم است)");
            case Unavailable::too_few_4:
                return QStringLiteral("N/A (حداقل چهار داده لازم است)");
            case Unavailable::all_equal:
                return QStringLiteral("N/A (همه داده‌ها برابرند)");
            case Unavailable::outside_3_to_5000:
                return QStringLiteral("N/A (فقط برای 3 تا 5000 داده)");
            case Unavailable::not_computable:
                break;
            }
            return not_computable_text();
        }
    };
    return std::visit(Text{}, value);
}

std::vector<std::array<QString, 4>> layout_result_rows(const std::vector<Result>& results)
{
    std::vector<std::array<QString, 4>> rows;
    rows.reserve((results.size() + 1) / 2);
    for (std::size_t i = 0; i < results.size(); i += 2) {
        const QString left = result_text(results[i].value);
        if (i + 1 < results.size())
            rows.push_back({results[i].label, left, results[i + 1].label, result_text(results[i + 1].value)});
        else
            rows.push_back({results[i].label, left, QString(), QString()});
    }
    return rows;
}

} // namespace da
