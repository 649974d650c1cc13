#pragma once

// The reading order of a report's text: a paragraph runs in the direction of its first strong letter, and a piece of
// the other direction inside it (a list of numbers or a file name in a Persian sentence, Persian words in a chart's
// name) is a run of its own that keeps its order. The Word document marks the runs, the PDF isolates them.

#include <QString>

#include <vector>

namespace da {

struct DirectionRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool right_to_left = false;
};

// Whether a paragraph of this text runs right to left: its first letter of a strong direction is Persian, Arabic or
// Hebrew (text inside isolates skipped); a text without one is left to right.
bool is_right_to_left_paragraph(const QString& text);

// The text cut into runs of one direction each, in order, covering it without gaps; none for an empty text. Letters
// of a right-to-left script are right to left, other letters and digits left to right; spaces and punctuation take
// the direction of the letters on both sides when they agree and the paragraph's otherwise; the ends of an isolate
// (U+2066 to U+2069) count as the paragraph's direction. In a right-to-left paragraph a left-to-right run takes in
// the brackets and signs that open it and the brackets and percent signs that close it, so "[-1.5, 2.0]" and "95%"
// stay whole.
std::vector<DirectionRun> direction_runs(const QString& text, bool right_to_left_paragraph);

} // namespace da
