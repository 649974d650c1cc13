#pragma once

// The blocks of a chart report: the header (title, introduction, the data) and one section per chart.

#include "analysis/results_table.h"

#include <QString>

#include <span>
#include <vector>

namespace da {

class DocxDocument;

// The level-1 heading, the introduction, and the data paragraph when there are values.
void add_report_header(DocxDocument& document, std::span<const double> values);

// The chart's level-2 heading, its picture 6 inches wide, and an empty paragraph; nothing at all when the picture
// cannot be read (the failure is thrown).
void add_report_chart(DocxDocument& document, const QString& chart_name, const QString& png_path);

// The level-2 heading "نتایج آماری" (statistical results) and the results table laid out right to left: its heading
// row, then its rows, in order.
void add_report_results(DocxDocument& document, const ResultsTable& table);

// The report of several variables: the level-1 heading "آمار توصیفی" (descriptive statistics), the line that says
// where the data came from, and the table laid out right to left.
void add_data_set_report(DocxDocument& document, const QString& source_line, const ResultsTable& table);

// The report of a frequency table: the level-1 heading "جدول فراوانی" (frequency table), the line that says where
// the data came from, the column's name as a level-2 heading, the table laid out right to left, and its note when
// there is one.
void add_frequency_report(DocxDocument& document, const QString& source_line, const QString& column_name,
                          const ResultsTable& table, const QString& note);

// The width of every chart picture in a report.
inline constexpr double report_picture_width_inches = 6.0;

} // namespace da
