// The Qt prompts: the file dialogs open in the folder last used for their kind of file, across runs.

#include "app/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace da {
namespace {

struct Seen
{
    QString folder;
    QString name;
};

// Answers the next file dialog with `path` and records the folder and file name it opened with.
void answer_next_dialog(const QString& path, Seen& seen)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen.folder = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) seen.name = name->text();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the name as the button does
        timer->deleteLater();
    });
    timer->start(10);
}

TEST(QtPromptsFolders, EachKindOfFileOpensInItsLastFolder)
{
    QTemporaryDir settings_dir, word_dir, json_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QSettings().clear();
    const std::vector<FileFilter> word = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                          {QStringLiteral("All files"), QStringLiteral("*.*")}};
    const std::vector<FileFilter> json = {{QStringLiteral("JSON files"), QStringLiteral("*.json")},
                                          {QStringLiteral("All files"), QStringLiteral("*.*")}};
    QtPrompts prompts;
    Seen seen;
    answer_next_dialog(word_dir.filePath(QStringLiteral("report.docx")), seen);
    EXPECT_EQ(prompts.save_file_name(nullptr, word, QStringLiteral(".docx")),
              word_dir.filePath(QStringLiteral("report.docx")));
    answer_next_dialog(json_dir.filePath(QStringLiteral("data.json")), seen);
    EXPECT_EQ(prompts.save_file_name(nullptr, json, QStringLiteral(".json")),
              json_dir.filePath(QStringLiteral("data.json")));

    // As a new run would: a fresh settings object reads what the last one wrote.
    QSettings().sync();
    for (const auto& [filters, folder] : {std::pair{word, word_dir.path()}, std::pair{json, json_dir.path()}}) {
        SCOPED_TRACE(filters.front().pattern.toStdString());
        answer_next_dialog(folder + QStringLiteral("/again") + filters.front().pattern.mid(1), seen);
        ASSERT_TRUE(prompts.save_file_name(nullptr, filters, filters.front().pattern.mid(1)));
        EXPECT_EQ(seen.folder, QDir(folder).absolutePath());
        EXPECT_TRUE(seen.name.isEmpty()) << "no initial file name";
    }

    // A folder that is gone is forgotten rather than opened.
    remember_folder(word, QStringLiteral("/no/such/folder/x.docx"));
    EXPECT_TRUE(remembered_folder(word).isEmpty());
}

} // namespace
} // namespace da
