/*
 * Turns a value list, with optional frequency weights, into the results of the selected measures,
 * and those results into texts and table cells. compute_results checks the input, then walks the
 * options in their fixed order. It calls each selected measure's compute function on one
 * SharedWork, which forms the mean, variance, sorted copy and outlier split on first use and keeps
 * them for later measures. Each result is a ResultValue variant. result_text writes it through a
 * visitor, result_cell adds the number where the text is a plain number, and results_table pairs
 * each label with its cell.
 */
#include "analysis/results.h"

#include "analysis/measures.h"
#include "values/number_forms.h"
#include "values/progress.h"

#include <cmath>
#include <cstdint>
#include <optional>

using namespace Qt::StringLiterals;

namespace da {

namespace {

// Positions of the options, which are also the order of evaluation and of the results.
enum Option : std::size_t {
    // Each value is an index into both AnalysisOptions and measures(), so the enum and the table
    // must keep the same order. count_option sits at 16, the value of further_options_start in the
    // header, so inserting an option before it shifts that boundary.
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
    // This is not an option but the count of them, 25. It sizes the measures table and is the
    // options length that compute_results requires.
    option_count
};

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

// A missing variance-based value becomes Unavailable::not_computable, which result_text writes as
// the bare N/A text.
ResultValue fixed2_or_not_computable(std::optional<double> value)
{
    if (value) return Fixed2{*value};
    return Unavailable::not_computable;
}

// The mean, the variance, the sorted values and the split at the outliers, each formed once and shared by the
// measures that use them (every measure would form the same numbers by itself). With weights every one of them is
// the weighted form.
class SharedWork
{
public:
    // Only views are held, so the values and weights must outlive the object. compute_results
    // keeps it local to the call, which meets that.
    SharedWork(std::span<const double> values, std::span<const double> weights) : values_(values), weights_(weights) {}

    std::span<const double> values() const { return values_; }
    bool weighted() const { return !weights_.empty(); }
    WeightedValues list() const { return {values_, weights_}; }
    // n: the values, or the sum of the weights.
    std::size_t n() const { return weighted() ? count(list()) : values_.size(); }

    // Formed on the first call and cached, so every later measure gets the same double without
    // another pass over the values.
    double mean()
    {
        if (!mean_formed_) {
            mean_ = weighted() ? da::mean(list()) : da::mean(values_);
            mean_formed_ = true;
        }
        return mean_;
    }

    // sample_variance may give no value. has_variance_ caches that absence as well, so it is not
    // retried and every caller gets nullopt.
    std::optional<double> variance()
    {
        if (!variance_formed_) {
            const auto v = weighted() ? sample_variance(list(), mean()) : sample_variance(values_, mean());
            has_variance_ = v.has_value();
            variance_ = v.value_or(0.0);
            variance_formed_ = true;
        }
        return has_variance_ ? std::optional<double>(variance_) : std::nullopt;
    }

    // Derived on each call from the cached variance. A missing variance stays missing instead of
    // turning into 0.
    std::optional<double> standard_deviation()
    {
        const auto v = variance();
        return v ? std::optional<double>(std::sqrt(*v)) : std::nullopt;
    }

    // sorted_formed_ is shared with weighted_sorted(). Call this only when !weighted(): once the
    // flag is set by the other form, this one returns its still-empty vector. Every caller here
    // picks the form by weighted().
    std::span<const double> sorted()
    {
        if (!sorted_formed_) {
            sorted_ = sorted_copy(values_);
            sorted_formed_ = true;
        }
        return sorted_;
    }

    // Counterpart of sorted() for weighted lists. It shares the same flag, so only call it when
    // weighted().
    WeightedValues weighted_sorted()
    {
        if (!sorted_formed_) {
            weighted_sorted_ = sorted_copy(list());
            sorted_formed_ = true;
        }
        return weighted_sorted_.view();
    }

    // The split is formed once from the mean and the possibly missing standard deviation. The
    // reference is mutable because the detection measure and take_is_outlier move parts out of it.
    OutlierSplit& outlier_split()
    {
        if (!split_) {
            split_ = weighted() ? split_outliers_two_sigma(list(), mean(), standard_deviation())
                                : split_outliers_two_sigma(values_, mean(), standard_deviation());
            // Recorded now because the detection measure later moves the outliers vector out,
            // after which its emptiness would tell nothing.
            no_outliers_ = split_->outliers.empty();
        }
        return *split_;
    }

    // Without outliers the remaining values are the whole list, and so are their mean and median.
    bool no_outliers()
    {
        outlier_split();
        return no_outliers_;
    }

    // Runs only together with outlier detection and after it in option order (14 after 13).
    // Detection moves out only the outliers, so split.remaining is still whole here.
    double mean_without_outliers()
    {
        if (no_outliers()) return mean();
        const OutlierSplit& split = outlier_split();
        return weighted() ? da::mean(WeightedValues{split.remaining, split.remaining_weights})
                          : da::mean(split.remaining);
    }

    // Filters the already sorted list with the same two-sigma test instead of sorting
    // split.remaining again.
    double median_without_outliers()
    {
        // Being an outlier depends on the value alone, so filtering the sorted list keeps it sorted.
        const double m = mean();
        const auto s = standard_deviation();
        if (weighted()) {
            const WeightedValues all = weighted_sorted();
            if (no_outliers()) return median_of_sorted(all);
            WeightedSorted remaining;
            // Each weight travels with its value, so the median of the remainder still counts
            // every repetition of the kept values.
            for (std::size_t i = 0; i < all.values.size(); ++i) {
                if (is_two_sigma_outlier(all.values[i], m, s)) continue;
                remaining.values.push_back(all.values[i]);
                remaining.weights.push_back(all.weights[i]);
            }
            return median_of_sorted(remaining.view());
        }
        if (no_outliers()) return median_of_sorted(sorted());
        std::vector<double> remaining_sorted;
        // The split's remaining count serves only as a capacity hint for the filtered copy.
        remaining_sorted.reserve(outlier_split().remaining.size());
        for (double y : sorted()) {
            if (!is_two_sigma_outlier(y, m, s)) remaining_sorted.push_back(y);
        }
        return median_of_sorted(remaining_sorted);
    }

    // Moves the flags out, leaving the split's copy in a moved-from state. Call it once, after
    // every measure has run, as compute_results does.
    std::vector<bool> take_is_outlier() { return std::move(outlier_split().is_outlier); }

private:
    std::span<const double> values_;
    std::span<const double> weights_;
    double mean_ = 0.0;
    bool mean_formed_ = false;
    double variance_ = 0.0;
    bool has_variance_ = false;
    bool variance_formed_ = false;
    std::vector<double> sorted_;
    WeightedSorted weighted_sorted_;
    bool sorted_formed_ = false;
    std::optional<OutlierSplit> split_;
    bool no_outliers_ = false;
};

// One row of the options table: what the option is called and how its result is formed from the
// shared work.
struct Measure
{
    QString name; // of the option, and the label of its result unless `label` is given
    // Captureless lambdas convert to this plain function pointer, so all state a measure needs
    // reaches it through SharedWork.
    ResultValue (*compute)(SharedWork& work) = nullptr;
    bool needs_outlier_detection = false; // computed only together with outlier detection
    // Empty for every row except outlier detection. compute_results then labels the result with
    // `name`.
    QString label = {};
};

// Puts a successful outcome's value into the variant, or else its reason. This works for any
// Outcome whose value type and reason both convert to ResultValue.
ResultValue further(auto outcome)
{
    if (outcome) return ResultValue(*outcome);
    return outcome.reason();
}

// Tags a plain double outcome as Fixed2 so that further() picks the two-decimal alternative. A
// failure's reason passes through unchanged.
Outcome<Fixed2> as_fixed2(Outcome<double> outcome)
{
    if (outcome) return Fixed2{*outcome};
    return outcome.reason();
}

// The options in order: each one's name, how its result is computed and, for outlier detection, the label of its
// result.
const std::array<Measure, option_count>& measures()
{
    // Built once on the first call. The rows must follow the Option enum exactly, because
    // compute_results looks up a row by the option's position.
    static const std::array<Measure, option_count> rows{{
        {.name = QStringLiteral("میانگین"), .compute = [](SharedWork& w) -> ResultValue { return Fixed2{w.mean()}; }},
        {.name = QStringLiteral("میانه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? median_of_sorted(w.weighted_sorted()) : median_of_sorted(w.sorted())};
         }},
        {.name = QStringLiteral("مد"),
         .compute = [](SharedWork& w) -> ResultValue {
             const auto most_frequent =
                 w.weighted() ? mode(w.list(), w.weighted_sorted()) : mode(w.values(), w.sorted());
             // Exact rather than Fixed2, so the mode is written as the value reads back and not
             // rounded to two decimals.
             if (most_frequent) return Exact{*most_frequent};
             // No mode means no value repeats. That case has its own N/A text.
             return Unavailable::no_repetition;
         }},
        {.name = QStringLiteral("واریانس"),
         .compute = [](SharedWork& w) -> ResultValue { return fixed2_or_not_computable(w.variance()); }},
        {.name = QStringLiteral("انحراف معیار"),
         .compute = [](SharedWork& w) -> ResultValue { return fixed2_or_not_computable(w.standard_deviation()); }},
        {.name = QStringLiteral("چولگی"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? skewness(w.list(), w.mean()) : skewness(w.values(), w.mean())};
         }},
        {.name = QStringLiteral("کورتوسیس"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? excess_kurtosis(w.list(), w.mean()) : excess_kurtosis(w.values(), w.mean())};
         }},
        {.name = QStringLiteral("دامنه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? range_of_sorted(w.weighted_sorted()) : range_of_sorted(w.sorted())};
         }},
        {.name = QStringLiteral("چارک اول"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? quantile_linear_of_sorted(w.weighted_sorted(), 0.25)
                                        : quantile_linear_of_sorted(w.sorted(), 0.25)};
         }},
        {.name = QStringLiteral("چارک سوم"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? quantile_linear_of_sorted(w.weighted_sorted(), 0.75)
                                        : quantile_linear_of_sorted(w.sorted(), 0.75)};
         }},
        {.name = QStringLiteral("محدوده بین چارکی"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? interquartile_range_of_sorted(w.weighted_sorted())
                                        : interquartile_range_of_sorted(w.sorted())};
         }},
        {.name = QStringLiteral("ضریب تغییرات"),
         .compute = [](SharedWork& w) -> ResultValue {
             return fixed2_or_not_computable(coefficient_of_variation(w.mean(), w.standard_deviation()));
         }},
        {.name = QStringLiteral("همبستگی پیرسون"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? pearson_r_against_positions(w.list(), w.mean())
                                        : pearson_r_against_positions(w.values(), w.mean())};
         }},
        {.name = QStringLiteral("شناسایی داده‌های پرت"),
         .compute = [](SharedWork& w) -> ResultValue { return std::move(w.outlier_split().outliers); },
         .label = outliers_label()},
        {.name = QStringLiteral("میانگین بدون داده پرت"),
         .compute = [](SharedWork& w) -> ResultValue { return Fixed2{w.mean_without_outliers()}; },
         .needs_outlier_detection = true},
        {.name = QStringLiteral("میانه بدون داده پرت"),
         .compute = [](SharedWork& w) -> ResultValue { return Fixed2{w.median_without_outliers()}; },
         .needs_outlier_detection = true},
        {.name = QStringLiteral("تعداد"), .compute = [](SharedWork& w) -> ResultValue { return Count{w.n()}; }},
        {.name = QStringLiteral("کمینه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? minimum(w.list()) : minimum(w.values())};
         }},
        {.name = QStringLiteral("بیشینه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? maximum(w.list()) : maximum(w.values())};
         }},
        {.name = QStringLiteral("مجموع"),
         .compute = [](SharedWork& w) -> ResultValue {
             return Fixed2{w.weighted() ? sum(w.list()) : sum(w.values())};
         }},
        {.name = QStringLiteral("خطای معیار میانگین"),
         .compute = [](SharedWork& w) -> ResultValue {
             // The standard error comes as a plain double outcome, so as_fixed2 tags it first. The
             // confidence interval's outcome goes to further() as it is.
             return further(as_fixed2(standard_error_of_mean(w.n(), w.standard_deviation())));
         }},
        {.name = QStringLiteral("فاصله اطمینان 95% میانگین"),
         .compute = [](SharedWork& w) -> ResultValue {
             return further(confidence_interval_of_mean(w.n(), w.mean(), w.standard_deviation()));
         }},
        {.name = QStringLiteral("چولگی نمونه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return further(
                 as_fixed2(w.weighted() ? sample_skewness(w.list(), w.mean()) : sample_skewness(w.values(), w.mean())));
         }},
        {.name = QStringLiteral("کورتوسیس نمونه"),
         .compute = [](SharedWork& w) -> ResultValue {
             return further(
                 as_fixed2(w.weighted() ? sample_kurtosis(w.list(), w.mean()) : sample_kurtosis(w.values(), w.mean())));
         }},
        {.name = QStringLiteral("آزمون نرمال بودن شاپیرو-ویلک"),
         .compute = [](SharedWork& w) -> ResultValue {
             // Run on the sorted list. The test's outcome, or its reason, becomes the result.
             return further(w.weighted() ? shapiro_wilk_of_sorted(w.weighted_sorted())
                                         : shapiro_wilk_of_sorted(w.sorted()));
         }},
    }};
    return rows;
}

} // namespace

// The names are taken from measures(), so the check-box texts and the result labels come from one
// place. Only the mean starts selected.
AnalysisOptions default_analysis_options()
{
    AnalysisOptions options;
    options.reserve(option_count);
    for (const Measure& measure : measures())
        options.emplace_back(measure.name, false);
    options[mean_option].second = true;
    return options;
}

QString no_data_entered_text()
{
    return QStringLiteral("هیچ داده‌ای وارد نشده است.");
}

QString invalid_weight_text(std::size_t row)
{
    // The row number replaces the {k} placeholder in the message.
    return QStringLiteral("وزن سطر {k} عدد صحیح نامنفی نیست.").replace(QStringLiteral("{k}"), QString::number(row));
}

QString weight_total_too_large_text()
{
    return QStringLiteral("مجموع وزن‌ها بیش از حد بزرگ است.");
}

void check_weights(std::span<const double> weights)
{
    // The invalid weight's position is counted from 0 and the message counts rows from 1, so index
    // 2 is reported as row 3.
    if (const auto invalid = first_invalid_weight(weights))
        throw InvalidInput(invalid_weight_text(*invalid + 1).toStdString());
    // Whole numbers, added exactly (a double's sum would round beyond 2^53).
    std::uint64_t total = 0;
    for (double w : weights) {
        // The total is checked after each addition, so the throw comes at the first row that
        // pushes it past max_weight_total.
        total += static_cast<std::uint64_t>(w);
        if (total > static_cast<std::uint64_t>(max_weight_total))
            throw InvalidInput(weight_total_too_large_text().toStdString());
    }
}

// The unweighted form: an empty weight span means no weights.
Computation compute_results(const AnalysisOptions& options, std::span<const double> values, Progress* progress)
{
    return compute_results(options, values, {}, progress);
}

Computation compute_results(const AnalysisOptions& options, std::span<const double> values,
                            std::span<const double> weights, Progress* progress)
{
    // Calls that break the contract throw std::invalid_argument before any check of the user's
    // data, which throws InvalidInput.
    if (options.size() != option_count)
        throw std::invalid_argument("the analysis selection must hold every option of default_analysis_options");
    if (!weights.empty() && weights.size() != values.size())
        throw std::invalid_argument("a weighted list needs one weight per value");
    if (values.empty()) throw InvalidInput(no_data_entered_text().toStdString());
    if (!weights.empty()) {
        check_weights(weights);
        // Weights that are all zero count as no data. For example, values {5, 7} with weights {0,
        // 0} give the no-data text.
        if (weight_total(weights) == 0.0) throw InvalidInput(no_data_entered_text().toStdString());
    }

    Computation computation;
    // One shared cache for this call. Every measure below reads the same mean, variance, sorted
    // list and split.
    SharedWork work(values, weights);
    const bool outliers_examined = options[outlier_detection_option].second;
    // Progress is the option's position over 25, for example 13/25 = 0.52 before outlier
    // detection. Skipped options report nothing, but the fraction still advances past them.
    for (std::size_t option = 0; option < option_count; ++option) {
        const Measure& measure = measures()[option];
        // The mean and median without outliers are skipped whenever detection is off, even if
        // their own boxes are checked.
        if (!options[option].second || (measure.needs_outlier_detection && !outliers_examined)) continue;
        // Each measure takes a pass or two over the values: the token is checked between them.
        check_progress(progress, static_cast<double>(option) / static_cast<double>(option_count));
        // The label defaults to the option name, and only outlier detection supplies its own.
        computation.results.push_back({measure.label.isEmpty() ? measure.name : measure.label, measure.compute(work)});
    }
    if (outliers_examined) {
        computation.outliers_examined = true;
        // Taken after the loop, so no measure still needs the flags when they are moved out.
        computation.is_outlier = work.take_is_outlier();
    }
    return computation;
}

// One overload per variant alternative. std::visit fails to compile if an alternative has none.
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
            // Interval bounds use two decimals, matching Fixed2.
            return u"[%1, %2]"_s.arg(format_fixed2(interval.lower), format_fixed2(interval.upper));
        }
        QString operator()(ShapiroWilk test) const
        {
            // A probability too small for three decimals is written as a bound, as people write it.
            const QString p = test.p < 0.001 ? u"p<0.001"_s : u"p="_s + format_fixed(test.p, 3);
            return u"W=%1, %2"_s.arg(format_fixed(test.w, 3), p);
        }
        QString operator()(Unavailable reason) const
        {
            // not_computable breaks out to the shared plain N/A text after the switch. Any value
            // not listed ends there too.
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

// Fixed2 cells get 2 decimals and counts get 0. For the mode, the decimals are counted in its
// text. number_cell still falls back to a text cell when the text is not a plain decimal number.
TableCell result_cell(const ResultValue& value)
{
    QString text = result_text(value);
    if (const auto* number = std::get_if<Fixed2>(&value)) return number_cell(number->value, 2, std::move(text));
    if (const auto* count = std::get_if<Count>(&value)) return number_cell(double(count->n), 0, std::move(text));
    if (const auto* number = std::get_if<Exact>(&value)) {
        // For "3.125" the point is at index 1 and the size is 5, so 5 - 1 - 1 = 3 decimals. A text
        // with no point gives 0.
        const qsizetype point = text.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
        return number_cell(number->value, decimals, std::move(text));
    }
    TableCell cell = text_cell(std::move(text));
    // The outliers stay a text cell but also carry their values, so a writer can use the numbers
    // themselves.
    if (const auto* list = std::get_if<std::vector<double>>(&value)) cell.list = *list;
    return cell;
}

// The heading is the two column titles. Each row is the result's label as text followed by its
// value cell.
ResultsTable results_table(const std::vector<Result>& results)
{
    ResultsTable table{{QStringLiteral("نام"), QStringLiteral("مقدار")}, {}};
    table.rows.reserve(results.size());
    for (const Result& result : results)
        table.rows.push_back({text_cell(result.label), result_cell(result.value)});
    return table;
}

} // namespace da
