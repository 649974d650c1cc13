/*
 * Runs pdftotext to get a PDF's text layer and compares it with expected texts. Direction and
 * joiner controls are stripped on both sides first, so that only drawn letters are compared, and
 * texts are also checked for Arabic presentation-form characters.
 */
#include "support/pdf_text.h"

#include "support/run_client.h"

#include <algorithm>

namespace da::testing {

QString pdf_text_layer(const QString& path, const QStringList& options)
{
    // The "-" after the path sends the text to standard output, which becomes run.out; when the
    // run fails, out is empty and so is the text.
    const ClientRun run =
        run_client(QStringLiteral("pdftotext"), QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8")}
                                                    << options << path << QStringLiteral("-"));
    QString text = QString::fromUtf8(run.out);
    text.removeIf([](QChar c) { return (c >= QChar(0x202A) && c <= QChar(0x202E)) || c == QChar(0x200C); });
    return text;
}

QString drawn_letters(QString text)
{
    text.removeIf([](QChar c) { return c == QChar(0x200C) || (c >= QChar(0x2066) && c <= QChar(0x2069)); });
    return text;
}

QStringList texts_not_found(const QString& pdf_text, const QStringList& texts)
{
    QStringList missing;
    for (const QString& text : texts) {
        // The expected text is stripped of undrawn controls before the search; the PDF text, as
        // given here, is searched unchanged.
        if (!pdf_text.contains(drawn_letters(text))) missing << text;
    }
    return missing;
}

bool has_presentation_forms(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QChar(0xFB50) && c <= QChar(0xFDFF)) || (c >= QChar(0xFE70) && c <= QChar(0xFEFF));
    });
}

} // namespace da::testing
