/*
 * Packs the command line's paths into a new temporary archive in a given folder, using the default
 * format and packing options from the settings store. ReadPackSettings starts from fixed defaults
 * and overrides each value it can read. PackIntoTemporaryArchive then hands the sources to PackLha
 * for the Lha format and to PackZip for any other. Each packer answers the new archive's name, or
 * an empty string when no archive came of it.
 */
#include "explorer/temporary_pack.h"

#include "engine/formats/lha/comp_lha.h"
#include "explorer/settings_key.h"
#include "operations/archive_names.h"
#include "operations/zip_result.h"
#include "platform/settings_store.h"
#include "platform/ui_service.h"
#include "platform/ziplib/zip_library.h"

#include <QFileInfo>

#include <exception>
#include <string>
#include <vector>

namespace {

using platform::HKEY_USERS;
using platform::TRegistry;

// First-run defaults: ZIP at level 6, paths stored, hidden files left out, nothing excluded.
struct PackSettings {
    QString format = "Zip";
    int compression = 6;
    bool usePaths = true;
    bool hidden = false;
    QStringList exclude;
};

// Reads what the first run wrote; a missing or damaged value keeps its first-run default.
PackSettings ReadPackSettings()
{
    PackSettings s;
    TRegistry reg(HKEY_USERS);
    // A read error keeps the ZIP default rather than ending the pack.
    try {
        if (reg.OpenKeyReadOnly(SettingsSubkey("Format")) && reg.ValueExists("Default"))
            s.format = reg.ReadString("Default");
    } catch (const platform::ERegistryException&) {
    }
    TRegistry standard(HKEY_USERS);
    // Without the Standard key every packing option keeps its default.
    if (!standard.OpenKeyReadOnly(SettingsSubkey("Standard")))
        return s;
    // Runs one reader only when its value exists and swallows its read error, so each option falls
    // back on its own.
    auto read = [&](const char* name, auto read) {
        try {
            if (standard.ValueExists(name))
                read();
        } catch (const platform::ERegistryException&) {
        }
    };
    read("Compression", [&] { s.compression = standard.ReadInteger("Compression"); });
    read("UsePaths", [&] { s.usePaths = standard.ReadBool("UsePaths"); });
    read("IncludeHiddenFiles", [&] { s.hidden = standard.ReadBool("IncludeHiddenFiles"); });
    // Space-separated specs; repeated spaces give no empty entries.
    read("Exclude", [&] { s.exclude = standard.ReadString("Exclude").split(' ', Qt::SkipEmptyParts); });
    return s;
}

void Fail(const QString& text)
{
    platform::Ui().MessageBox(nullptr, "Parcelon", text, platform::MsgIcon::Error, platform::mbOK);
}

QString PackZip(const std::vector<std::string>& sources, const QString& folder, const PackSettings& s)
{
    ziplib::TZipLibrary zip;
    zip.ZipFileName = TemporaryZipName(folder.toStdString());
    // A stored level outside 0..9 is clamped, e.g. 12 becomes 9.
    zip.Compression = qBound(0, s.compression, 9);
    zip.UsePaths = s.usePaths;
    zip.Recurse = true;
    zip.IncludeHiddenFiles = s.hidden;
    zip.FilesToProcess = sources;
    for (const QString& spec : s.exclude)
        zip.FilesToProcess.push_back("<" + spec.toStdString());
    const int result = zip.Add(0);
    // Any result other than zrOk is shown and yields an empty name.
    if (result != ziplib::zrOk) {
        ShowZipResult(result, zip.ZipFileName);
        return {};
    }
    return QString::fromStdString(zip.ZipFileName);
}

QString PackLha(const std::vector<std::string>& sources, const QString& folder, const PackSettings& s)
{
    engine::TCompLHA lha;
    lha.ArchiveName = TemporaryLhaName(folder.toStdString());
    lha.ArchiveType = engine::TCompLHAArchiveType::caLHA;
    lha.CompressionMethod = engine::TCompLHAMethod::colh5;
    lha.StorePath = s.usePaths;
    // Folders go in with everything below them.
    for (const std::string& source : sources) {
        if (QFileInfo(QString::fromStdString(source)).isDir()) {
            std::vector<std::string> found;
            // Hidden files are taken per the setting; the found names are queued in place of the
            // folder itself.
            lha.FindFiles(found, source, s.hidden, "*/S");
            lha.FilesToProcess.insert(lha.FilesToProcess.end(), found.begin(), found.end());
        } else
            lha.FilesToProcess.push_back(source);
    }
    try {
        lha.CompressFiles();
    } catch (const std::exception& e) {
        // The exception's text, read in the local 8-bit encoding, is shown and no name is
        // answered.
        Fail(QString::fromLocal8Bit(e.what()));
        return {};
    }
    // A run that threw nothing but left no archive file also answers empty, with no message.
    return QFileInfo::exists(QString::fromStdString(lha.ArchiveName)) ? QString::fromStdString(lha.ArchiveName)
                                                                        : QString();
}

}  // namespace

QString PackIntoTemporaryArchive(const QStringList& paths, const QString& folder)
{
    std::vector<std::string> sources;
    for (const QString& p : paths)
        if (!p.isEmpty())  // a parameter that named nothing
            sources.push_back(p.toStdString());
    // Nothing left to pack: answers empty without reading settings or showing anything.
    if (sources.empty())
        return {};
    const PackSettings s = ReadPackSettings();
    // BH archives are written by a writer of their own that is not part of the program yet:
    // until then the command line packs ZIP for them.
    if (s.format == "Lha")
        return PackLha(sources, folder, s);
    return PackZip(sources, folder, s);
}
