/*
 * Implements the default hook of Prompts, the shared filters, message titles and folder memory,
 * and the Qt dialogs behind QtPrompts. The error, warning and information helpers all go through
 * the virtual message with the title from message_title, so a scripted Prompts receives the same
 * calls. Both file dialogs share one helper that restores the folder last used for the same first
 * filter from QSettings, and records the folder of an accepted choice for the next dialog of that
 * kind.
 */
#include "app/prompts.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>

namespace da {

// Does nothing by default: the dialog still appears by itself after the delay.
void Prompts::long_work_begun(Progress&, QDialog&) {}

FileFilter all_files_filter()
{
    return {QStringLiteral("All files"), QStringLiteral("*.*")};
}

FileFilter json_files_filter()
{
    return {QStringLiteral("JSON files"), QStringLiteral("*.json")};
}

QString message_title(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("خطا");
    case MessageKind::Warning:
        return QStringLiteral("هشدار");
    case MessageKind::Information:
        return QStringLiteral("موفق");
    }
    // Reached only for a value outside the three enumerators, giving an empty title.
    return {};
}

namespace {

// The first filter's pattern names the kind, e.g. "*.docx" gives "folders/docx"; with no filters
// the key is "folders/any".
QString folder_key(const std::vector<FileFilter>& filters)
{
    QString kind = filters.empty() ? QStringLiteral("any") : filters.front().pattern;
    kind.remove(QStringLiteral("*."));
    return QStringLiteral("folders/") + kind;
}

} // namespace

QString remembered_folder(const std::vector<FileFilter>& filters)
{
    const QString folder = QSettings().value(folder_key(filters)).toString();
    // A remembered folder that no longer exists counts as none, so the dialog opens where Qt
    // places it.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void remember_folder(const std::vector<FileFilter>& filters, const QString& chosen_path)
{
    // Stores the folder that holds the chosen file, not the file's own path.
    QSettings().setValue(folder_key(filters), QFileInfo(chosen_path).absolutePath());
}

void Prompts::error(QWidget* parent, const QString& text)
{
    message(parent, MessageKind::Error, message_title(MessageKind::Error), text);
}

void Prompts::warning(QWidget* parent, const QString& text)
{
    message(parent, MessageKind::Warning, message_title(MessageKind::Warning), text);
}

void Prompts::information(QWidget* parent, const QString& text)
{
    message(parent, MessageKind::Information, message_title(MessageKind::Information), text);
}

void QtPrompts::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::Error)
        icon = QMessageBox::Critical;
    else if (kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

QMessageBox::Icon box_icon(MessageKind kind)
{
    if (kind == MessageKind::Error) return QMessageBox::Critical;
    if (kind == MessageKind::Warning) return QMessageBox::Warning;
    return QMessageBox::Information;
}

} // namespace

bool QtPrompts::ask_yes_no(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    QMessageBox box(box_icon(kind), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers no unless the user moves to yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::ask_text(QWidget* parent, const QString& title, const QString& prompt)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    // Only a cancel gives nothing; accepted empty text comes back as an empty string.
    if (!ok) return std::nullopt;
    return text;
}

namespace {

QStringList name_filters(const std::vector<FileFilter>& filters)
{
    QStringList list;
    for (const auto& filter : filters)
        list << QStringLiteral("%1 (%2)").arg(filter.name, filter.pattern);
    return list;
}

std::optional<QString> run_file_dialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                       const std::vector<FileFilter>& filters, const QString& default_suffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Saving accepts a new name, while opening accepts only a file that exists.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(name_filters(filters));
    if (!default_suffix.isEmpty()) {
        // A leading dot is dropped, so ".docx" becomes "docx".
        dialog.setDefaultSuffix(default_suffix.startsWith(u'.') ? default_suffix.mid(1) : default_suffix);
        // A name typed without extension takes the one of the chosen filter ("*.pdf" gives ".pdf").
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& chosen) {
            for (const auto& filter : filters) {
                // Example: choosing "PDF files (*.pdf)" matches "*.pdf" and sets the suffix "pdf";
                // "*.*" gives "*", which is skipped, so the earlier suffix stays.
                if (!chosen.contains(filter.pattern) || !filter.pattern.startsWith(QStringLiteral("*."))) continue;
                const QString suffix = filter.pattern.mid(2);
                if (suffix != QStringLiteral("*")) dialog.setDefaultSuffix(suffix);
            }
        });
    }
    // The folder of the last file of this kind, and still no file name.
    if (const QString folder = remembered_folder(filters); !folder.isEmpty()) dialog.setDirectory(folder);
    // A rejected dialog, or one with no selection, returns nothing and leaves the remembered
    // folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    // Only an accepted choice updates the folder for this kind of file.
    remember_folder(filters, chosen);
    return chosen;
}

} // namespace

std::optional<QString> QtPrompts::save_file_name(QWidget* parent, const std::vector<FileFilter>& filters,
                                                 const QString& default_suffix)
{
    return run_file_dialog(parent, QFileDialog::AcceptSave, filters, default_suffix);
}

std::optional<QString> QtPrompts::open_file_name(QWidget* parent, const std::vector<FileFilter>& filters)
{
    return run_file_dialog(parent, QFileDialog::AcceptOpen, filters, QString());
}

std::optional<QColor> QtPrompts::choose_color(QWidget* parent, const QColor& initial)
{
    // An invalid initial colour starts the dialog from white; a cancel returns an invalid colour,
    // which becomes nothing.
    const QColor chosen = QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

} // namespace da
