// The Qt prompts: the file dialogs open in the folder last used for their kind of file, across runs.

#include "app/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da {
namespace {

TEST(QtPromptsFolders, EachKindOfFileRemembersItsLastFolder)
{
    QTemporaryDir settings_dir, word_dir, json_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QSettings().clear();
    const std::vector<FileFilter> word = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                          {QStringLiteral("All files"), QStringLiteral("*.*")}};
    const std::vector<FileFilter> json = {{QStringLiteral("JSON files"), QStringLiteral("*.json")},
                                          {QStringLiteral("All files"), QStringLiteral("*.*")}};
    EXPECT_TRUE(remembered_folder(word).isEmpty());
    remember_folder(word, word_dir.filePath(QStringLiteral("report.docx")));
    remember_folder(json, json_dir.filePath(QStringLiteral("data.json")));
    QSettings().sync();
    // As a new run reads them: each kind keeps its own folder.
    EXPECT_EQ(QDir(remembered_folder(word)), QDir(word_dir.path()));
    EXPECT_EQ(QDir(remembered_folder(json)), QDir(json_dir.path()));
    EXPECT_TRUE(QFileInfo(settings_dir.path()).isDir());
    // A folder that is gone is forgotten rather than opened.
    remember_folder(word, QStringLiteral("/no/such/folder/x.docx"));
    EXPECT_TRUE(remembered_folder(word).isEmpty());
}

} // namespace
} // namespace da
