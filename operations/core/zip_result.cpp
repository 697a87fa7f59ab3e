/*
 * Turns zip library result codes into message text; ShowZipResult asks ZipResultText for that text
 * and shows a box only when a message comes back.
 */
#include "operations/core/zip_result.h"

#include "operations/core/archive_names.h"
#include "platform/core/ui_service.h"

#include <QString>

std::optional<std::string> ZipResultText(int code, const std::string& archiveName)
{
    // The archive name is passed through SlashesToBackslashes before it appears in a message.
    const std::string name = SlashesToBackslashes(archiveName);
    switch (code) {
    // Only codes 100, 110, 160, 140 and 200 put the archive's name in their text.
    case 100: return "Zip file " + name + " not found";
    case 110:
    case 160: return "Zip file " + name + " corrupted";
    case 120: return "Not enough memory";
    case 130: return "Unacceptable parameter";
    case 140: return name + " : Nothing to do";
    case 150: return "Disk full";
    case 190: return "Operation aborted";
    case 200: return "Test file " + name + " failed";
    case 240: return "DLL not found";
    case 250:
    case 350: return "Internal error";
    case 280: return "Temp path not found";
    case 370: return "Two or more files have the same filename";
    case 400: return "File I/O error";
    // Any unlisted code, 0 among them, gives no text, so ShowZipResult stays silent.
    default: return std::nullopt;
    }
}

void ShowZipResult(int code, const std::string& archiveName)
{
    if (const auto text = ZipResultText(code, archiveName))
        platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(*text), platform::MsgIcon::Error,
                                  platform::mbOK);
}
