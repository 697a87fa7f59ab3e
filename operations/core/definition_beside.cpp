/*
 * Decides whether an archive is the one a definition file rebuilds. It compares folders and base
 * names, and accepts a case-insensitive match only when the folder holds no exact-case spelling to
 * prefer.
 */
#include "operations/core/definition_beside.h"

#include <filesystem>

#include "engine/core/shared_routines.h"
#include "operations/core/archive_names.h"
#include "operations/core/xb_string.h"

namespace {

// A file named `stem` followed by `ext` in any letter case is in the folder.
bool HasSpelling(const std::string& folder, const std::string& stem, const std::string& ext)
{
    std::error_code ec;
    // An error opening or reading the folder ends the scan and counts as no such file.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == stem.size() + ext.size() && name.compare(0, stem.size(), stem) == 0 &&
            Upper(name.substr(stem.size())) == Upper(ext))
            return true;
    }
    return false;
}

}  // namespace

bool IsArchiveOfDefinition(const std::string& definition, const std::string& archive)
{
    if (definition.empty() || archive.empty() ||
        engine::ExtractFilePath(definition) != engine::ExtractFilePath(archive))
        return false;
    const std::string own = engine::ExtractFileName(BaseNameWithDot(definition));  // "a."
    const std::string named = engine::ExtractFileName(BaseNameWithDot(archive));
    if (own == named)
        return true;
    if (Upper(own) != Upper(named))
        return false;
    // Example: definition "/d/a.Qdx" and archive "/d/A.ZIP" give stem "a" and ext ".ZIP"; they
    // match unless "/d" holds "a.zip", "a.ZIP" or another case of that extension.
    const std::string stem = own.substr(0, own.size() - 1);
    const std::string ext = engine::ExtractFileName(archive).substr(stem.size());  // ".ZIP", or ""
    return !HasSpelling(engine::ExtractFilePath(archive), stem, ext);
}
