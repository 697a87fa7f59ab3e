/*
 * Picks names for archives the viewer creates: a temporary name through TemporaryName, or a
 * folder-named one numbered " (2)", " (3)"... until DerivedNameExists finds none free, each with
 * its format's extension.
 */
#include "viewer/viewer_names.h"

#include "operations/core/archive_names.h"

namespace Peekwindow {

namespace {

const char* Extension(const std::string& format)
{
    if (format == "Lha")
        return ".LZH";
    if (format == "Bh")
        return ".BH";
    return ".ZIP";
}

}  // namespace

std::string ViewerTemporaryName(const std::string& folder, const std::string& format)
{
    return TemporaryName(folder, "Temporary Zip File", Extension(format));
}

std::string FolderArchiveName(const std::string& place, const std::string& name, const std::string& format)
{
    std::string base = place;
    // Trailing slashes go but a lone root stays, so "/data/" gives "/data/x" and "/" gives "/x".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    base += (base == "/" ? "" : "/") + name;
    const std::string ext = Extension(format);
    std::string candidate = base + ext;
    for (int n = 2; DerivedNameExists(candidate); ++n)
        candidate = base + " (" + std::to_string(n) + ")" + ext;
    return candidate;
}

}  // namespace Peekwindow
