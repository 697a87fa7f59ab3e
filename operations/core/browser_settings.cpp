/*
 * Both download-folder readers share one lookup of the desktop's writable download location, and
 * get empty text when it cannot be used.
 */
#include "operations/core/browser_settings.h"
#include "platform/core/raw_path.h"

#include <QDir>
#include <QStandardPaths>

namespace {
std::string DesktopDownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A location that is missing, or that is just the home folder, counts as no download folder,
    // so callers get empty text rather than the home folder.
    if (folder.isEmpty() || !QDir(folder).exists() || QDir(folder) == QDir::home())
        return {};
    return platform::PathStdString(folder);
}
}  // namespace

std::string IEDownloadFolder() { return DesktopDownloadFolder(); }
std::string NetscapeDownloadFolder() { return DesktopDownloadFolder(); }
std::string IEStartPage() { return {}; }
std::string NetscapeHomePage() { return {}; }
void SetIEStartPage(const std::string&) {}
void SetNetscapeHomePage(const std::string&) {}
