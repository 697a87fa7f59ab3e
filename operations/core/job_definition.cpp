/*
 * Reads a job definition INI file into a TJobDescription, taking each setting from its section and
 * key and using a default when it is absent. The file-name form first checks that the file can be
 * read at all and that it exists, then passes the loaded INI to the same reader.
 * DefinitionFileCount limits how many File<i> keys are tried.
 */
#include "operations/core/job_definition.h"
#include "platform/core/raw_path.h"

#include <QFile>

#include <algorithm>

#include "operations/core/password_scramble.h"
#include "platform/core/ini_file.h"

using platform::TIniFile;

int DefinitionFileCount(const TIniFile& ini)
{
    // No more File keys than keys at all, and none after the last one there is.
    int count = std::clamp(ini.ReadInteger("Contents", "Count", 0), 0,
                           static_cast<int>(ini.ReadSection("Contents").size()));
    while (count > 0 && !ini.ValueExists("Contents", "File" + QString::number(count - 1)))
        --count;
    return count;
}

namespace {

// The File<i> values up to that count, empty ones left out.
std::vector<std::string> DefinitionFiles(const TIniFile& ini)
{
    std::vector<std::string> files;
    const int count = DefinitionFileCount(ini);
    for (int i = 0; i < count; ++i) {
        std::string path = platform::PathStdString(ini.ReadString("Contents", "File" + QString::number(i), ""));
        // A missing or empty File<i> within the count is skipped, and reading goes on past it.
        if (!path.empty())
            files.push_back(std::move(path));
    }
    return files;
}

}  // namespace

TJobDescription ReadDefinition(const TIniFile& ini)
{
    auto text = [&](const char* section, const char* key, const char* def) {
        return platform::PathStdString(ini.ReadString(section, key, def));
    };
    TJobDescription job;
    job.Archive = text("Location", "File", "");
    job.Format = JobFormatNamed(text("Location", "Type", "Zip"));
    job.Paths = DefinitionFiles(ini);
    job.IncludeText = text("Contents", "Include", "*.*");
    job.ExcludeText = text("Contents", "Exclude", "");
    // Always on here; DateFilterActive decides from ModifiedSince whether it filters anything.
    job.DateFilterOn = true;
    job.ModifiedSince = text("Contents", "Modified", "01/01/80");
    const std::string pwd = text("HowTo", "Pwd", "");
    // An empty Pwd is never unscrambled and leaves Password at its default.
    if (!pwd.empty())
        job.Password = UnscramblePassword(pwd);
    job.Compression = ini.ReadInteger("HowTo", "Rate", 6);
    job.UsePaths = ini.ReadBool("HowTo", "FullName", false);
    job.IncludeFolders = ini.ReadBool("HowTo", "Folder", false);
    job.Recurse = ini.ReadBool("HowTo", "Recurse", false);
    job.IncludeHidden = ini.ReadBool("HowTo", "Hidden", false);
    job.MoveFiles = ini.ReadBool("HowTo", "Move", false);
    job.UpdateMode = ini.ReadInteger("Update", "Mode", 0);
    job.UpdateFrequency = ini.ReadInteger("Update", "Frequency", 0);
    return job;
}

TDefinitionDates ReadDefinitionDates(const TIniFile& ini)
{
    return {ini.ReadString("Update", "LastUpdate", "01/01/80").toStdString(),  // not a path
            ini.ReadString("Update", "NextUpdate", "").toStdString()};  // not a path
}

DefinitionRead ReadDefinition(const std::string& file, TJobDescription& job)
{
    const TIniFile ini(QString::fromStdString(file));
    // Refused is tested before existence, so a pipe or a device is reported as refused and never
    // read.
    if (ini.Refused())
        return DefinitionRead::Refused;
    if (!QFile::exists(ini.FileName()))
        return DefinitionRead::Missing;
    job = ReadDefinition(ini);
    return DefinitionRead::Ok;
}
