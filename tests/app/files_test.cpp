/*
 * Exercises the file commands reached through named menu actions: saving results as CSV or as an
 * Excel workbook, saving entry values as JSON, and loading JSON back into the grid. Each test
 * queues the dialog answer with prompts.answer, triggers the action through choose, then checks
 * the recorded prompt calls, the single message box, the console lines and the bytes in a fresh
 * QTemporaryDir. Failed saves must leave earlier files and no temporary files behind. Failed loads
 * keep or clear the entries, depending on whether the document was read.
 */
#include "support/app_fixture.h"

#include "values/ui/entry_model.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace da::testing {
namespace {

class FilesTest : public AppTest
{
protected:
    // These wrappers trigger actions by object name, the same route the menu uses.
    void save_csv() { choose(QStringLiteral("save_results_to_csv")); }
    void save_data() { choose(QStringLiteral("save_data")); }
    void load_data() { choose(QStringLiteral("load_data")); }

    QString path(const QString& name) const { return dir.filePath(name); }
    static QByteArray read(const QString& file_path)
    {
        QFile file(file_path);
        // Non-fatal, so a missing file returns empty bytes and the comparison that follows reports
        // both sides.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file_path.toStdString();
        return file.readAll();
    }
    static void write(const QString& file_path, const QByteArray& bytes)
    {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList entry_texts(int n) const
    {
        QStringList texts;
        for (int i = 0; i < n; ++i)
            texts << app->entries().text(i);
        return texts;
    }
    // The one message shown, checked for kind and title.
    PromptCall only_message(MessageKind kind) const
    {
        const auto messages = prompts.messages();
        EXPECT_EQ(messages.size(), 1u);
        // A default PromptCall, with empty text, is returned when nothing was shown.
        if (messages.empty()) return {};
        EXPECT_EQ(messages[0].message_kind, kind);
        // message_title gives the title expected for each kind, so kind and title are checked
        // together.
        EXPECT_EQ(messages[0].title, message_title(kind));
        return messages[0];
    }

    // Created with each fixture, so every test starts from an empty folder.
    QTemporaryDir dir;
};

const QString csv_saved = QStringLiteral("نتایج با موفقیت در فایل CSV ذخیره شد.");

TEST_F(FilesTest, CsvHoldsOneLinePerResultWithTheDialogOfItsFormat)
{
    // Mean, median and the outliers of eighteen zeros, 50 and -50.
    app->create_entries(20);
    // Eighteen zeros plus 50 and -50: the mean and median are 0 and the two extremes are the
    // outliers.
    QStringList values(18, QStringLiteral("0"));
    set_entry_texts(values << "50"
                           << "-50");
    for (int option : {0, 1, 13})
        app->analysis_options()[option].second = true;
    app->calculate();
    // Three results at two per row make 2 top-level items.
    ASSERT_EQ(app->result_tree()->topLevelItemCount(), 2);
    prompts.answer(path("r.csv"));
    save_csv();
    // front() is the save dialog, because the information box is recorded after it.
    const PromptCall& dialog = prompts.calls().front();
    ASSERT_EQ(dialog.kind, PromptCall::Kind::SaveFile);
    ASSERT_EQ(dialog.filters.size(), 3u);
    EXPECT_EQ(dialog.filters[0].name, QStringLiteral("CSV files"));
    EXPECT_EQ(dialog.filters[0].pattern, QStringLiteral("*.csv"));
    EXPECT_EQ(dialog.filters[1].name, QStringLiteral("Excel workbooks"));
    EXPECT_EQ(dialog.filters[1].pattern, QStringLiteral("*.xlsx"));
    EXPECT_EQ(dialog.filters[2].name, QStringLiteral("All files"));
    EXPECT_EQ(dialog.filters[2].pattern, QStringLiteral("*.*"));
    EXPECT_EQ(dialog.default_suffix, QStringLiteral(".csv"));
    EXPECT_EQ(only_message(MessageKind::Information).text, csv_saved);
    // CRLF line ends, UTF-8 text, two-decimal values, and the outlier list quoted because it
    // contains a comma.
    const QByteArray expected = QStringLiteral("نام,مقدار\r\nمیانگین,0.00\r\nمیانه,0.00\r\n"
                                               "داده‌های پرت,\"[50.0, -50.0]\"\r\n")
                                    .toUtf8();
    EXPECT_EQ(read(path("r.csv")), expected);
}

TEST_F(FilesTest, CancelledDialogsDoNothing)
{
    // std::nullopt answers each dialog as cancelled, so each command must then show nothing and
    // write nothing.
    for (const char* command : {"save_results_to_csv", "save_data", "load_data"}) {
        prompts.answer(std::nullopt);
        choose(QString::fromLatin1(command));
    }
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(FilesTest, FailedSavesShowTheirErrorAndLeaveThePreviousFile)
{
    write(path("old.csv"), "previous");
    write(path("old.json"), "previous");
    struct Case
    {
        QString command;
        QString target;
        QString prefix;
    };
    // The targets are a missing folder, the folder itself, and a path through a regular file
    // (old.csv/r.xlsx); .xlsx targets report Excel errors.
    const Case cases[] = {
        {"save_results_to_csv", path("missing/r.csv"), QStringLiteral("خطا در ذخیره فایل CSV: ")},
        {"save_results_to_csv", dir.path(), QStringLiteral("خطا در ذخیره فایل CSV: ")},
        {"save_results_to_csv", path("missing/r.xlsx"), QStringLiteral("خطا در ذخیره فایل Excel: ")},
        {"save_results_to_csv", path("old.csv/r.xlsx"), QStringLiteral("خطا در ذخیره فایل Excel: ")},
        {"save_data", path("missing/d.json"), QStringLiteral("خطا در ذخیره داده‌ها: ")},
        {"save_data", dir.path(), QStringLiteral("خطا در ذخیره داده‌ها: ")},
    };
    set_entry_texts({"1", "2"});
    for (const Case& c : cases) {
        prompts.clear();
        prompts.answer(c.target);
        choose(c.command);
        const QString text = only_message(MessageKind::Error).text;
        EXPECT_TRUE(text.startsWith(c.prefix)) << text.toStdString();
        EXPECT_GT(text.size(), c.prefix.size()) << "the failure is described";
        // The path is set apart, so that a Persian sentence shows it as typed.
        EXPECT_TRUE(text.contains(QChar(0x2068) + QDir::toNativeSeparators(c.target) + QChar(0x2069)))
            << text.toStdString();
    }
    // Common causes are said in Persian; the system's own text goes to the console.
    const std::pair<QString, QString> causes[] = {
        {path("missing/d.json"), QStringLiteral("چنین فایل یا پوشه‌ای وجود ندارد.")},
        {dir.path(), QStringLiteral("این مسیر یک پوشه است، نه فایل.")}};
    for (const auto& [target, cause] : causes) {
        prompts.clear();
        prompts.answer(target);
        choose(QStringLiteral("save_data"));
        const QString text = only_message(MessageKind::Error).text;
        EXPECT_TRUE(text.endsWith(cause)) << text.toStdString();
        // The box must not carry the system's ENOENT text, which is expected on the console
        // instead.
        EXPECT_FALSE(text.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << text.toStdString();
    }
    const QString no_such_file = QString::fromLocal8Bit(std::strerror(ENOENT));
    // Some console line from the failed saves must hold the system text for ENOENT.
    EXPECT_TRUE(std::any_of(console.lines().begin(), console.lines().end(), [&](const QString& line) {
        return line.contains(no_such_file);
    })) << console.lines().join(u'\n').toStdString();
    EXPECT_EQ(read(path("old.csv")), "previous");
    EXPECT_EQ(read(path("old.json")), "previous");
    EXPECT_FALSE(QFile::exists(path("missing")));
    // No temporary file is left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), (QStringList{"old.csv", "old.json"}));
}

TEST_F(FilesTest, DataRoundTripsThroughSaveAndLoad)
{
    // Blank and "abc" are dropped, "2.50" is saved as 2.5, "inf" as Infinity and "2e1" as 20.0.
    set_entry_texts({"1", "", "abc", "2.50", "inf", "2e1"});
    prompts.answer(path("d.json"));
    save_data();
    EXPECT_EQ(only_message(MessageKind::Information).text,
              QStringLiteral("داده‌ها با موفقیت ذخیره شدند."));
    const PromptCall& dialog = prompts.calls().front();
    EXPECT_EQ(dialog.default_suffix, QStringLiteral(".json"));
    EXPECT_EQ(dialog.filters[0].name, QStringLiteral("JSON files"));
#ifdef Q_OS_WIN
    // JSON line ends follow the platform, with CRLF on Windows.
    const QByteArray eol = "\r\n";
#else
    const QByteArray eol = "\n";
#endif
    EXPECT_EQ(read(path("d.json")),
              "[" + eol + "    1.0," + eol + "    2.5," + eol + "    Infinity," + eol + "    20.0" + eol + "]");

    prompts.clear();
    prompts.answer(path("d.json"));
    load_data();
    EXPECT_EQ(only_message(MessageKind::Information).text,
              QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
    EXPECT_EQ(prompts.calls().front().kind, PromptCall::Kind::OpenFile);
    // Loaded items come back as texts, 1.0, 2.5, inf, 20.0, with the remaining entries blank.
    EXPECT_EQ(entry_texts(6), (QStringList{"1.0", "2.5", "inf", "20.0", "", ""}));
    EXPECT_EQ(app->get_data().values, (std::vector<double>{1.0, 2.5, INFINITY, 20.0}));
}

TEST_F(FilesTest, LoadingFillsEntriesAsTheDocumentGivesItems)
{
    struct Case
    {
        QByteArray file;
        QStringList texts; // the first three entries afterwards
    };
    // Object keys, string characters, True and None for booleans and null, and twelve numbers that
    // grow the grid.
    const Case cases[] = {
        {"[1, 2]", {"1", "2", ""}},
        {"[]", {"", "", ""}},
        {"{\"x\": 1, \"y\": 2}", {"x", "y", ""}},
        {"\"12\"", {"1", "2", ""}},
        {"[true, null, \"a\"]", {"True", "None", "a"}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12]", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        set_entry_texts({"old", "old", "old"});
        write(path("in.json"), c.file);
        prompts.clear();
        prompts.answer(path("in.json"));
        load_data();
        EXPECT_EQ(only_message(MessageKind::Information).text,
                  QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
        EXPECT_EQ(entry_texts(3), c.texts) << c.file.toStdString();
    }
    // Checked after the last case, whose twelve items grow the grid to 12 entries.
    EXPECT_EQ(app->entries().text(11), QStringLiteral("12")) << "more items than entries grow the grid";
    EXPECT_EQ(app->entries().count(), 12);
}

TEST_F(FilesTest, LoadFailuresKeepOrClearTheEntries)
{
    const QString prefix = QStringLiteral("خطا در بارگذاری داده‌ها: ");
    struct Case
    {
        QByteArray file;
        bool entries_cleared;
        QString description;
    };
    // Parse failures keep the entries; only "5", a readable document with no items, clears them
    // before the error.
    const Case cases[] = {
        {"\xEF\xBB\xBF[1]", false, QStringLiteral("فایل با نشانه ترتیب بایت (BOM) آغاز شده است.")},
        {"", false, QStringLiteral("فایل خالی است.")},
        {"[1, 2] x", false,
         QStringLiteral(
             "پس از پایان داده‌ها، متن اضافه‌ای در خط 1 آمده است.")},
        {"[1,\n2 3]", false, QStringLiteral("ساختار JSON در خط 2، ستون 3 نادرست است.")},
        {"[\"\xFF\"]", false, QStringLiteral("متن فایل UTF-8 معتبر نیست.")},
        {"5", true, QStringLiteral("فایل باید فهرستی از اعداد باشد.")}, // a document that gives no items: read, entries
                                                                        // cleared, then the error
    };
    for (const Case& c : cases) {
        set_entry_texts({"7", "8"});
        write(path("bad.json"), c.file);
        prompts.clear();
        console.clear();
        prompts.answer(path("bad.json"));
        load_data();
        // The Persian description alone in the box; the English detail only on the console line.
        EXPECT_EQ(only_message(MessageKind::Error).text, prefix + c.description) << c.file.toStdString();
        ASSERT_EQ(console.lines().size(), 1);
        // The console line repeats the box text, followed by " (" and the English detail.
        EXPECT_TRUE(console.lines()[0].startsWith(prefix + c.description + QStringLiteral(" (")));
        EXPECT_EQ(entry_texts(2), c.entries_cleared ? QStringList({"", ""}) : QStringList({"7", "8"}))
            << c.file.toStdString();
    }
    prompts.clear();
    // A missing file is still an error carrying the load prefix.
    prompts.answer(path("does-not-exist.json"));
    load_data();
    EXPECT_TRUE(only_message(MessageKind::Error).text.startsWith(prefix));
}

} // namespace
} // namespace da::testing
