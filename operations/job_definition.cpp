/*
 * Turns a definition file read through TIniFile into a JobDefinition: the [Location], [Contents],
 * [HowTo] and [Update] keys each land in one field, with the struct's own defaults for absent
 * keys. DefinitionFileCount bounds how many File<i> keys are visited. The file-path overload opens
 * the INI itself and reports Refused or Missing before reading anything.
 */
#include "operations/job_definition.h"

#include <QFile>

#include <algorithm>

#include "operations/password_scramble.h"
#include "platform/ini_file.h"

using platform::TIniFile;

int DefinitionFileCount(const TIniFile& ini)
{
    // No more File keys than keys at all, and none after the last one there is.
    int count = std::clamp(ini.ReadInteger("Contents", "Count", 0), 0,
                           static_cast<int>(ini.ReadSection("Contents").size()));
    // Only trailing missing keys are trimmed; a gap in the middle stays in the range and reads as
    // an empty path, which the loop in ReadDefinition skips.
    while (count > 0 && !ini.ValueExists("Contents", "File" + QString::number(count - 1)))
        --count;
    return count;
}

JobDefinition ReadDefinition(const TIniFile& ini)
{
    auto text = [&](const char* section, const char* key, const char* def) {
        return ini.ReadString(section, key, def).toStdString();
    };
    JobDefinition job;
    job.archive = text("Location", "File", "");
    job.format = text("Location", "Type", "Zip");
    // The raw Count is kept even when fewer paths are read, so count and paths.size() can differ.
    job.count = ini.ReadInteger("Contents", "Count", 0);
    const int files = DefinitionFileCount(ini);
    for (int i = 0; i < files; ++i) {
        std::string path = ini.ReadString("Contents", "File" + QString::number(i), "").toStdString();
        if (!path.empty())
            job.paths.push_back(std::move(path));
    }
    job.include = text("Contents", "Include", "*.*");
    job.exclude = text("Contents", "Exclude", "");
    // A key that is present but blank gives an empty string rather than the default, so the empty
    // case is mapped back to the no-filter date.
    job.modifiedSince = text("Contents", "Modified", "01/01/80");
    if (job.modifiedSince.empty())
        job.modifiedSince = "01/01/80";
    const std::string pwd = text("HowTo", "Pwd", "");
    // An absent or blank Pwd leaves password empty without calling UnscramblePassword.
    if (!pwd.empty())
        job.password = UnscramblePassword(pwd);
    job.compression = ini.ReadInteger("HowTo", "Rate", 6);
    job.usePaths = ini.ReadBool("HowTo", "FullName", false);
    job.includeFolders = ini.ReadBool("HowTo", "Folder", false);
    job.recurse = ini.ReadBool("HowTo", "Recurse", false);
    job.includeHidden = ini.ReadBool("HowTo", "Hidden", false);
    job.moveFiles = ini.ReadBool("HowTo", "Move", false);
    job.updateMode = ini.ReadInteger("Update", "Mode", 0);
    job.updateFrequency = ini.ReadInteger("Update", "Frequency", 0);
    return job;
}

DefinitionRead ReadDefinition(const std::string& file, JobDefinition& job)
{
    const TIniFile ini(QString::fromStdString(file));
    // Refused is tested before existence; in both failure cases `job` is left untouched.
    if (ini.Refused())
        return DefinitionRead::Refused;
    if (!QFile::exists(ini.FileName()))
        return DefinitionRead::Missing;
    job = ReadDefinition(ini);
    return DefinitionRead::Ok;
}
