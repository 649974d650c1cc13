#pragma once

// What the command-line tests of several columns and of their charts share: the class workbook and a fixture with
// a directory of its own for the files a run writes.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da::test {

// Made by pandas (tests/reports/data/dataset/make_dataset_fixture.py): columns نام, جنسیت, قد, وزن; the group
// column has two empty cells, قد a text and وزن a blank.
inline const QString class_workbook = QStringLiteral(DA_SOURCE_DIR "/tests/reports/data/dataset/class.xlsx");

class DataSetBatchFixture : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace da::test
