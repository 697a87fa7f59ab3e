/*
 * Writes an ini definition beside an archive that records the archive's location and type, where
 * each contents row goes, and fixed include, exclude, date, compression and update keys. It
 * refuses an empty or line-broken archive path and writes every key between BeginUpdate and
 * EndUpdate. It answers the path only when the last write succeeded.
 */
#include "operations/core/retro_definition.h"
#include "platform/core/raw_path.h"

#include "operations/core/archive_names.h"
#include "platform/core/ini_file.h"

std::string WriteRetroDefinition(const RetroDefinition& d)
{
    if (d.Archive.empty() || HasLineBreak(d.Archive))
        return {};
    std::string path = FindDerivedName(DefinitionFileBeside(d.Archive));
    // When FindDerivedName answers nothing, the plain definition name beside the archive is used.
    if (path.empty())
        path = DefinitionFileBeside(d.Archive);
    platform::TIniFile ini(platform::PathFromStdString(path));
    ini.BeginUpdate();
    const QString archive = platform::PathFromStdString(d.Archive);
    ini.WriteString("Location", "File", archive);
    // Otherwise File is overwritten with BaseNameWithDot of the archive followed by the type, and
    // that type is "Zip" when no default format was given.
    if (d.Writable && !d.Type.empty()) {
        ini.WriteString("Location", "Type", QString::fromStdString(d.Type));
    } else {
        // What a rebuild makes in the default format, beside the archive read here.
        const std::string type = d.DefaultFormat.empty() ? std::string("Zip") : d.DefaultFormat;
        ini.WriteString("Location", "Type", QString::fromStdString(type));
        ini.WriteString("Location", "File", platform::PathFromStdString(BaseNameWithDot(d.Archive) + type));
    }
    std::vector<const std::string*> files;
    for (const std::string& file : d.Files)
        if (!HasLineBreak(file))  // a value may never add lines to the file
            files.push_back(&file);
    // Count is the number of kept files, so the keys File0, File1 ... stay contiguous even when
    // line-broken entries were dropped.
    ini.WriteInteger("Contents", "Count", static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i)
        ini.WriteString("Contents", "File" + QString::number(i), platform::PathFromStdString(*files[i]));
    ini.WriteString("Contents", "Include", "*.*");
    ini.WriteString("Contents", "Exclude", "");
    ini.WriteString("Contents", "Modified", "01/01/80");
    if (d.Zip || d.Lha) {
        ini.WriteString("HowTo", "Rate", d.Zip ? "6" : "0");
        ini.WriteBool("HowTo", "FullName", true);
        ini.WriteBool("HowTo", "Folder", false);
        ini.WriteBool("HowTo", "Recurse", false);
        ini.WriteBool("HowTo", "Hidden", false);
        ini.WriteBool("HowTo", "Move", false);
    }
    ini.WriteInteger("Update", "Mode", 0);
    ini.WriteInteger("Update", "Frequency", 0);
    ini.EndUpdate();
    return ini.LastWriteOk() ? path : std::string();
}
