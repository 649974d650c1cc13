#pragma once

// What the command-line tests of several columns and of their charts share: the class workbook and a fixture with
// a directory of its own for the files a run writes.

#include "batch_support.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <span>

namespace da::test {

// Made by pandas (tests/import/data/data_set/make_data_set_fixture.py): columns نام, جنسیت, قد, وزن; the group
// column has two empty cells, قد a text and وزن a blank.
inline const QString class_workbook = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/data_set/class.xlsx");

// A run the command line refuses: its exit status and the line on standard error, or its start for a usage hint.
struct RefusedRun
{
    QStringList arguments;
    int status;
    QString message;
};

// Each run exits with its status and message and prints nothing on standard output.
inline void expect_refused(std::span<const RefusedRun> runs)
{
    for (const RefusedRun& run : runs) {
        SCOPED_TRACE(run.arguments.join(u' ').toStdString());
        const ProcessRun result = run_data_analyzer(run.arguments, Platform::x11_without_display);
        EXPECT_EQ(result.status, run.status);
        EXPECT_TRUE(result.err_text().startsWith(run.message)) << result.err.toStdString();
        EXPECT_EQ(result.out, QByteArray());
    }
}

class DataSetBatchFixture : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace da::test
