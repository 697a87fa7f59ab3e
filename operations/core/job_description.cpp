/*
 * Maps job formats to and from their names, indices and file suffixes, and derives per-job values.
 * Most of these mappings give JobFormat::None the value of a real format, as noted at each one.
 */
#include "operations/core/job_description.h"

#include <QDate>

#include "operations/core/archive_names.h"
#include "operations/core/xb_compat.h"

JobFormat JobFormatNamed(const std::string& name)
{
    // Names match case-sensitively, so "zip" or any other text gives None.
    return name == "Zip" ? JobFormat::Zip : name == "Lha" ? JobFormat::Lha : name == "Bh" ? JobFormat::Bh : JobFormat::None;
}

std::string JobFormatName(JobFormat format)
{
    switch (format) {
    case JobFormat::Zip:
        return "Zip";
    case JobFormat::Lha:
        return "Lha";
    case JobFormat::Bh:
        return "Bh";
    default:
        return {};
    }
}

bool TJobDescription::DateFilterActive() const
{
    if (!DateFilterOn)
        return false;
    // "01/01/80", an empty text and a text that is no date all mean: no date filter.
    const auto date = StrToDate(ModifiedSince);
    return date && *date != QDate(1980, 1, 1);
}

TDefinitionHowTo DefinitionHowToOf(const TJobDescription& job)
{
    TDefinitionHowTo howTo;
    howTo.FullName = job.UsePaths;
    howTo.Recurse = job.Recurse;
    // Only a Zip job records rate, folders, hidden files and moving; other formats keep the
    // TDefinitionHowTo defaults.
    if (job.Format == JobFormat::Zip) {
        howTo.Rate = job.Compression;
        howTo.Folder = job.IncludeFolders;
        howTo.Hidden = job.IncludeHidden;
        howTo.Move = job.MoveFiles;
    }
    return howTo;
}

std::string DefinitionSuffix(JobFormat format)
{
    // Lha gives ".LZH" here but ".LHA" in FavoriteSuffix; None falls through to ".BH" in both.
    return format == JobFormat::Zip ? ".ZIP" : format == JobFormat::Lha ? ".LZH" : ".BH";
}

std::string FavoriteSuffix(JobFormat format)
{
    return format == JobFormat::Zip ? ".ZIP" : format == JobFormat::Lha ? ".LHA" : ".BH";
}

std::string ForcedExtension(JobFormat format)
{
    // Zip and None force no extension.
    return format == JobFormat::Lha ? "LZH" : format == JobFormat::Bh ? "BH" : "";
}

std::string TemporaryArchiveName(JobFormat format, const std::string& folder)
{
    // None gets a Zip temporary name.
    return format == JobFormat::Lha ? TemporaryLhaName(folder)
           : format == JobFormat::Bh ? TemporaryBhName(folder)
                                     : TemporaryZipName(folder);
}

int JobFormatIndex(JobFormat format)
{
    // Zip and None share index 0.
    return format == JobFormat::Lha ? 1 : format == JobFormat::Bh ? 2 : 0;
}
