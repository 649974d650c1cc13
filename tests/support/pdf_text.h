#pragma once

// What a reader copies out of a PDF, read by poppler's pdftotext.

#include <QString>
#include <QStringList>

namespace da::testing {

// pdftotext's text of the file (with `options` before the file's name), without the direction controls it puts
// around each stretch of one direction (U+202A to U+202E) and without the zero-width non-joiner, which a PDF may
// leave out. Empty when pdftotext fails (which fails the test).
QString pdf_text_layer(const QString& path, const QStringList& options = {});

// The text without the zero-width non-joiner and the isolate controls, neither of which is drawn: what a PDF's text
// layer can give back of it.
QString drawn_letters(QString text);

// The texts whose drawn letters are not in `pdf_text` as one piece: a Persian text must come back as its letters in
// reading order, its words whole, for a viewer's search to find it.
QStringList texts_not_found(const QString& pdf_text, const QStringList& texts);

// Whether the text holds Arabic presentation forms (U+FB50 to U+FDFF, U+FE70 to U+FEFF): shaped glyphs mapped to
// compatibility characters instead of the letters they show.
bool has_presentation_forms(const QString& text);

} // namespace da::testing
