#include "operations/core/extract_run.h"

#include <algorithm>
#include <cmath>

#include "engine/core/path_parts.h"
#include "engine/core/safe_path.h"
#include "operations/core/xb_string.h"

std::string RelativeStoredPath(const std::string& name)
{
    const std::string withoutDrive = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
    return engine::ConfineStoredName(withoutDrive);
}

bool TExtractOutcome::Wrote(const std::string& path) const
{
    return std::find(Written.begin(), Written.end(), path) != Written.end();
}

std::string TExtractRun::OutputPathOf(const std::string& storedName) const
{
    const std::string rel = RelativeStoredPath(storedName);
    return Target + "/" + (Request.UseStoredFolders ? rel : engine::StoredNamePart(rel));
}

bool TExtractRun::KeepUnselected(const std::string& storedPath) const
{
    const TExtractSelection& chosen = Request.Selection;
    if (RowPass)
        return chosen.Paths.count(Upper(storedPath)) == 0;
    if (chosen.Exact)
        return chosen.ExactPaths.count(Upper(storedPath)) == 0;
    if (chosen.Paths.empty() || storedPath.empty())
        return false;
    const std::string path = Upper(storedPath);
    if (chosen.Paths.count(path) != 0)
        return false;
    // With stored folders only the chosen rows come out; without, the name matching stays,
    // but no other entry may land on a chosen row's file.
    if (Request.UseStoredFolders)
        return true;
    return chosen.Names.count(engine::StoredNamePart(path)) != 0;
}

const engine::TDateTime* TExtractRun::StampOfOutput(const std::string& upperPath,
                                                    const std::vector<std::string>& entryNames,
                                                    const std::vector<engine::TDateTime>& entryStamps)
{
    if (!outputPathsMade_) {
        outputPathsMade_ = true;
        outputPaths_.reserve(entryNames.size());
        // The first entry of a path answers for it, as a search from the top would.
        for (std::size_t i = 0; i < entryNames.size() && i < entryStamps.size(); ++i)
            outputPaths_.emplace(Upper(OutputPathOf(entryNames[i])), i);
    }
    const auto at = outputPaths_.find(upperPath);
    return at == outputPaths_.end() ? nullptr : &entryStamps[at->second];
}
