/*
 * Derives names for temporary archives, definition files and favourite shortcuts, and answers the
 * existence questions the callers ask about them. Each "is it taken" test goes through
 * FindDerivedName, so a name counts as taken when any entry of its folder matches it without
 * regard to letter case. Numbered variants are tried in rising order until one is free, and
 * ShortcutPointsTo walks the same sequence that UniqueShortcutName fills.
 */
#include "operations/core/archive_names.h"
#include "platform/core/raw_path.h"

#include "engine/core/path_parts.h"
#include "operations/core/xb_compat.h"
#include "operations/core/xb_string.h"
#include "platform/core/name_lookup.h"
#include "platform/core/shell_link.h"

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Case-insensitive through the platform look-up: "TEMP.ZIP" on disk makes "temp.zip" taken.
bool Exists(const std::string& path) { return !FindDerivedName(path).empty(); }

// One slash is dropped so that joining with "/" never doubles it; "/" itself becomes empty and the
// join still gives "/name".
std::string WithoutTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The shortcut's path up to, not including, the last "." of its file name.
std::string ShortcutStem(const std::string& file)
{
    return engine::WithoutExtension(file);
}

// The number goes before a fixed ".LNK": "Docs.LNK" with n = 2 gives "Docs(2).LNK", whatever case
// the extension had.
std::string NumberedShortcut(const std::string& file, int n)
{
    return ShortcutStem(file) + "(" + std::to_string(n) + ").LNK";
}

}  // namespace

std::string SlashesToBackslashes(const std::string& path) { return path; }

std::string TemporaryName(const std::string& folder, const std::string& stem, const std::string& ext)
{
    const std::string base = WithoutTrailingSlash(folder) + "/" + stem;
    std::string candidate = base + ext;
    // The plain name first, then numbers from 2: with "Temporary Zip File.ZIP" taken, the next try
    // is "Temporary Zip File(2).ZIP".
    for (int n = 2; Exists(candidate); ++n)
        candidate = base + "(" + std::to_string(n) + ")" + ext;
    return candidate;
}

bool DerivedNameExists(const std::string& path) { return Exists(path); }

std::string FindDerivedName(const std::string& path)
{
    // A shortcut whose target is gone still exists: the look-up takes the link itself.
    return platform::PathStdString(platform::FindFileNoCase(platform::PathFromStdString(path)));
}

std::string BaseNameWithDot(const std::string& path) { return engine::WithoutExtension(path) + "."; }

std::string DefinitionFileBeside(const std::string& archive) { return BaseNameWithDot(archive) + "Qdx"; }

std::string UniqueArchiveBaseName(const std::string& folder, const std::string& name)
{
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string base = prefix + name;
    // Numbering starts at 1 here, and a base is free only when no Zip, Lzh or Bh archive of it
    // exists in any letter case, so the caller may add any of the three extensions.
    for (int n = 1; Exists(base + ".Zip") || Exists(base + ".Lzh") || Exists(base + ".BH"); ++n)
        base = prefix + name + "(" + std::to_string(n) + ")";
    return base;
}

std::string TemporaryZipName(const std::string& folder) { return TemporaryName(folder, "Temporary Zip File", ".ZIP"); }
std::string TemporaryLhaName(const std::string& folder) { return TemporaryName(folder, "Temporary Lha File", ".LZH"); }
std::string TemporaryBhName(const std::string& folder) { return TemporaryName(folder, "Temporary Bh File", ".BH"); }

bool IsDefinitionFile(const std::string& path)
{
    // Upper-cased so that ".qdx" and ".Pnq" match as well.
    const std::string ext = Upper(fs::path(path).extension().string());
    return ext == ".QDX" || ext == ".PNQ";
}

std::string FindDefinitionBeside(const std::string& archive)
{
    QStringList names{platform::PathFromStdString(DefinitionFileBeside(archive))};
    // Definitions from before names were cut at the last dot.
    const auto slash = archive.rfind('/');
    // The search starts after the last slash so that a dot in a folder name is not taken; only a
    // file name with two or more dots adds a second name, e.g. "Data.2001.zip" adds "Data.Qdx".
    const auto firstDot = archive.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (firstDot != std::string::npos && firstDot != archive.rfind('.'))
        names << platform::PathFromStdString(archive.substr(0, firstDot + 1) + "Qdx");
    // The archive's folder is read at most once for both, in any letter case.
    return platform::PathStdString(platform::FindFirstFileNoCase(names));
}

bool HasDefinitionFile(const std::string& archive) { return !FindDefinitionBeside(archive).empty(); }

std::string FavoriteShortcutName(const std::string& favoritesFolder, const std::string& archive)
{
    // "/a/Docs.zip" gives "<favourites>/Docs.LNK".
    return WithoutTrailingSlash(favoritesFolder) + "/" + engine::NameOf(BaseNameWithDot(archive)) + "LNK";
}

std::string FavoriteDefinitionName(const std::string& favoritesFolder, const std::string& shortcut)
{
    // Named after the shortcut's stem, numbering included: "Docs(2).LNK" gives "Pnq/Docs(2).Pnq".
    return WithoutTrailingSlash(favoritesFolder) + "/Pnq/" + engine::NameOf(ShortcutStem(shortcut)) + ".Pnq";
}

std::string UniqueShortcutName(const std::string& file)
{
    if (!Exists(file))
        return file;
    // Starts at 2, the same sequence ShortcutPointsTo walks.
    int n = 2;
    while (Exists(NumberedShortcut(file, n)))
        ++n;
    return NumberedShortcut(file, n);
}

bool ShortcutPointsTo(const std::string& target, std::string& loaded, const std::string& file)
{
    std::string candidate = file;
    for (int n = 2;; ++n) {
        const std::string found = FindDerivedName(candidate);
        // The walk ends at the first missing name, so a numbered shortcut after a gap is never
        // examined.
        if (found.empty())
            return false;
        platform::TPBShellLink link;
        link.FileName = platform::PathFromStdString(found);
        // A shortcut that fails to load is passed over and the next number is tried.
        if (link.Load() && Upper(platform::PathStdString(link.Target)) == Upper(target)) {
            loaded = found;
            return true;
        }
        candidate = NumberedShortcut(file, n);
    }
}

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FolderExists(const std::string& path) { return DirExists(path); }

bool EntryExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    // On failure the input comes back unchanged, so the result may still be relative.
    return ec ? path : p.lexically_normal().string();
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }
