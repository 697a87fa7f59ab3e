#include "operations/forms/fallback_icons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>

#include <cstring>

// The bundled icons live in this static library; Qt needs them registered by name.
static void InitIcons() { Q_INIT_RESOURCE(icons); }

namespace {

struct Standard {
    const char* name;
    QStyle::StandardPixmap pixmap;
};

// Only the pictures whose meaning is plain; the rest come from the bundled set.
constexpr Standard kStandard[] = {
    {"document-open", QStyle::SP_DialogOpenButton},
    {"document-new", QStyle::SP_FileIcon},
    {"text-x-generic", QStyle::SP_FileIcon},
    {"go-up", QStyle::SP_FileDialogToParent},
    {"go-previous", QStyle::SP_ArrowBack},
    {"go-next", QStyle::SP_ArrowForward},
    {"view-refresh", QStyle::SP_BrowserReload},
    {"edit-delete", QStyle::SP_TrashIcon},
    {"folder-new", QStyle::SP_FileDialogNewFolder},
    {"help-contents", QStyle::SP_DialogHelpButton},
    {"view-list-details", QStyle::SP_FileDialogDetailedView},
    {"document-properties", QStyle::SP_FileDialogInfoView},
};

// Themes that desktops commonly ship: used when the session names none (a bare X server).
void ChooseFallbackTheme()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    InitIcons();
    for (const char* theme : {"Adwaita", "breeze", "oxygen", "Tango"})
        for (const QString& dir : QIcon::themeSearchPaths())
            if (QFile::exists(dir + "/" + theme + "/index.theme")) {
                QIcon::setFallbackThemeName(theme);
                return;
            }
}

}  // namespace

QIcon ThemeIcon(const char* name)
{
    ChooseFallbackTheme();
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        return icon;
    for (const Standard& s : kStandard)
        if (std::strcmp(s.name, name) == 0)
            return QApplication::style()->standardIcon(s.pixmap);
    return QIcon(QString(":/icons/%1.png").arg(name));
}
