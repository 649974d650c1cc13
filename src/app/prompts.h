#pragma once

// Everything modal the program shows goes through this one interface: message boxes, the save and open
// dialogs and the count dialog. The application uses the Qt implementation; tests script the answers.

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace da {

class Progress;

enum class MessageKind { Error, Warning, Information };

struct FileFilter
{
    QString name;    // e.g. "Word files"
    QString pattern; // e.g. "*.docx"
};

class Prompts
{
public:
    virtual ~Prompts() = default;

    // A message box with one button; returns when the user has closed it.
    virtual void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // A message box with yes and no buttons; true for yes (no, or closing the box, gives false).
    virtual bool ask_yes_no(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // A one-line text dialog; nothing when it was cancelled or closed.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt) = 0;
    // The system's save dialog, without title or initial name; nothing when cancelled.
    virtual std::optional<QString> save_file_name(QWidget* parent, const std::vector<FileFilter>& filters,
                                                  const QString& default_suffix) = 0;
    // The system's open dialog, without title or initial name; nothing when cancelled.
    virtual std::optional<QString> open_file_name(QWidget* parent, const std::vector<FileFilter>& filters) = 0;
    // The system's colour dialog, starting from `initial`; nothing when cancelled.
    virtual std::optional<QColor> choose_color(QWidget* parent, const QColor& initial) = 0;
    // Long work has begun under `dialog` (before its worker starts). The dialog appears by itself once the work
    // has taken a while; a scripted implementation may show it at once and act on the work (hold it, cancel it).
    virtual void long_work_begun(Progress& progress, QDialog& dialog);

    void error(QWidget* parent, const QString& text);
    void warning(QWidget* parent, const QString& text);
    void information(QWidget* parent, const QString& text);
};

// The titles of the three kinds of box.
QString message_title(MessageKind kind);

// The filters the load and save dialogs share: every file, and the data file.
FileFilter all_files_filter();
FileFilter json_files_filter();

// The folder last used for a kind of file (named by its first filter), kept across runs in the user's settings;
// empty when none is known.
QString remembered_folder(const std::vector<FileFilter>& filters);
void remember_folder(const std::vector<FileFilter>& filters, const QString& chosen_path);

class QtPrompts : public Prompts
{
public:
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt) override;
    std::optional<QString> save_file_name(QWidget* parent, const std::vector<FileFilter>& filters,
                                          const QString& default_suffix) override;
    std::optional<QString> open_file_name(QWidget* parent, const std::vector<FileFilter>& filters) override;
    std::optional<QColor> choose_color(QWidget* parent, const QColor& initial) override;
};

} // namespace da
