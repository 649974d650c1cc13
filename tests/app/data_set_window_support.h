#pragma once

// What the tests of the several-variables window and of its charts share: the class workbook and a fixture that
// opens it in the window and finds the window's parts.

#include "support/app_fixture.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

namespace da::testing {

// Made by pandas (tests/import/data/data_set/make_data_set_fixture.py): columns نام, جنسیت, قد, وزن over 40 rows.
inline const QString class_workbook = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/data_set/class.xlsx");

class DataSetWindowFixture : public OutputAppTest
{
protected:
    SecondaryWindow* window() const { return app->data_set_window().data(); }
    template <typename Widget> Widget* part(const char* name) const
    {
        auto* widget = find_named<Widget>(window(), QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void open_class_workbook()
    {
        choose(QStringLiteral("open_data_set_window"));
        ASSERT_TRUE(window_exists(app->data_set_window()));
        prompts.answer(class_workbook);
        part<QPushButton>("open_data_set_file")->click();
    }
    void tick(const QString& variable) const
    {
        auto* list = part<QListWidget>("data_set_variables");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == variable) list->item(i)->setCheckState(Qt::Checked);
    }
    QStringList heading() const
    {
        const QAbstractItemModel* model = part<QTableView>("data_set_table")->model();
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        return texts;
    }
};

} // namespace da::testing
