#include "values/ui/app_theme.h"

#include "values/ui/reading_order_style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>

namespace da {

namespace {

// Qt 6.4 has no colour-scheme API: the platform's own palette tells whether the system is in dark mode.
bool system_is_dark()
{
    const QPalette platform = QApplication::palette();
    return platform.color(QPalette::Window).lightness() < platform.color(QPalette::WindowText).lightness();
}

QPalette blue_palette(bool dark)
{
    const QColor accent(0x1F, 0x6A, 0xA5);
    QPalette p;
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    if (dark) {
        const QColor window(0x24, 0x24, 0x24), base(0x34, 0x36, 0x38), text(0xDC, 0xE4, 0xEE);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, window.lighter(115));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::ToolTipBase, base);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, text.darker(150));
        p.setColor(QPalette::Disabled, QPalette::Text, text.darker(170));
        p.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(170));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(170));
        p.setColor(QPalette::Disabled, QPalette::Highlight, accent.darker(170));
        p.setColor(QPalette::Disabled, QPalette::HighlightedText, text.darker(170));
        p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(QPalette::Mid, QColor(0x40, 0x40, 0x40));
        p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
        p.setColor(QPalette::Link, accent.lighter(150));
    } else {
        const QColor window(0xEB, 0xEB, 0xEB), base(0xF9, 0xF9, 0xFA), text(0x1A, 0x1A, 0x1A);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, window.darker(104));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0xDB, 0xDB, 0xDB));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::PlaceholderText, text.lighter(300));
        p.setColor(QPalette::Link, accent);
        // A disabled text is clearly lighter than the text; so is a faded selection's.
        const QColor faded(0x8C, 0x8C, 0x8C);
        p.setColor(QPalette::Disabled, QPalette::Text, faded);
        p.setColor(QPalette::Disabled, QPalette::WindowText, faded);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
        p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xCF, 0xDD, 0xE9));
        p.setColor(QPalette::Disabled, QPalette::HighlightedText, faded.darker(115));
    }
    return p;
}

// The interface font: a family that covers Persian well, since Qt's own fallback takes Arabic glyphs from an
// unrelated Latin font. Latin text keeps a matching sans serif.
QFont interface_font()
{
    QFont font = QApplication::font();
    const QStringList wanted = {QStringLiteral("Vazirmatn"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Noto Sans Arabic"), QStringLiteral("Segoe UI"),
                                QStringLiteral("Tahoma")};
    QStringList families;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive)) families << family;
    }
    if (!families.isEmpty()) font.setFamilies(families);
    return font;
}

} // namespace

QStyle* make_application_style()
{
    return new ReadingOrderStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

const QString& button_style_sheet()
{
    // Buttons carry the blue accent, as the rest of the themed look does. Their frame has the fill's colour until
    // the button has the keyboard: then it takes the focus colour.
    static const QString sheet =
        QStringLiteral("QPushButton { background-color: #1F6AA5; color: white; border: 2px solid #1F6AA5;"
                       " border-radius: 6px; padding: 4px 14px; }"
                       " QPushButton:hover { background-color: #144870; border-color: #144870; }"
                       " QPushButton:pressed { background-color: #144870; border-color: #144870; }"
                       " QPushButton:disabled { background-color: #7F9FB8; border-color: #7F9FB8; }"
                       " QPushButton:focus { border-color: %1; }")
            .arg(focus_frame_color().name());
    return sheet;
}

QColor focus_frame_color()
{
    // The text colour: dark on the light window and light on the dark one, and apart from every button fill.
    return QApplication::palette().color(QPalette::WindowText);
}

QPalette faded_palette(const QPalette& palette)
{
    QPalette faded = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::Highlight, QPalette::HighlightedText})
            faded.setColor(group, role, palette.color(QPalette::Disabled, role));
    }
    return faded;
}

void apply_application_look(QApplication& app)
{
    const bool dark = system_is_dark();
    app.setStyle(make_application_style());
    app.setPalette(blue_palette(dark));
    app.setFont(interface_font());
    app.setStyleSheet(button_style_sheet());

    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
    // The Persian translation would mirror every layout; this interface places its widgets left to right and
    // aligns each Persian text by itself.
    app.setLayoutDirection(Qt::LeftToRight);
}

void declare_dpi_awareness() noexcept
{
#ifdef Q_OS_WIN
    try {
        using SetAwareness = long(__stdcall*)(int);
        QLibrary shcore(QStringLiteral("shcore"));
        if (auto set_awareness = reinterpret_cast<SetAwareness>(shcore.resolve("SetProcessDpiAwareness")))
            set_awareness(1); // system DPI aware; the result does not matter
    } catch (...) {
        // Any failure is ignored: the program starts the same way.
    }
#endif
}

} // namespace da
