/*
 * Reads a DOCX file back by running a Python script under the system interpreter and parsing the
 * JSON it prints. Each paragraph becomes a DocxBlock with its style, its text, its picture count
 * and the size of its first picture.
 */
#include "support/docx_reader.h"

#include "support/run_client.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace da::testing {

std::vector<DocxBlock> read_docx_blocks(const QString& path)
{
    const ClientRun python =
        run_client(system_python, {QStringLiteral(DA_SOURCE_DIR "/tests/reports/data/read_docx.py"), path});
    // run_client has already failed the test, so an empty list is returned.
    if (!python.ok()) return {};
    const QJsonObject root = QJsonDocument::fromJson(python.out).object();
    EXPECT_TRUE(root.value(QStringLiteral("zip_ok")).toBool());
    std::vector<DocxBlock> blocks;
    // Picture sizes come in EMU; for example, a cx of 5486400 divided by 914400 gives 6.0 inches.
    constexpr double emu_per_inch = 914400.0;
    for (const QJsonValue& value : root.value(QStringLiteral("paragraphs")).toArray()) {
        const QJsonObject paragraph = value.toObject();
        DocxBlock block;
        block.style = paragraph.value(QStringLiteral("style")).toString();
        block.text = paragraph.value(QStringLiteral("text")).toString();
        const QJsonArray pictures = paragraph.value(QStringLiteral("pictures")).toArray();
        block.pictures = static_cast<int>(pictures.size());
        if (!pictures.isEmpty()) {
            // Only the first picture's size is kept, even when a paragraph holds several.
            block.picture_width_inches = pictures[0].toObject().value(QStringLiteral("cx")).toDouble() / emu_per_inch;
            block.picture_height_inches = pictures[0].toObject().value(QStringLiteral("cy")).toDouble() / emu_per_inch;
        }
        blocks.push_back(block);
    }
    return blocks;
}

} // namespace da::testing
