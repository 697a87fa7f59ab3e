// TUnzipper's favourites: is the open archive one, and its shortcut.
#include <QDir>
#include <QDirIterator>

#include <filesystem>

#include "engine/core/shared_routines.h"
#include "platform/core/raw_path.h"
#include "operations/core/archive_names.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "platform/core/work_folders.h"

// Upper-casing both sides makes the match ignore letter case in the archive's path and in each
// shortcut's target. On a match, the last matching shortcut is loaded into PBShellLink1 for later
// use. On false, PBShellLink1 is not touched.
bool TUnzipper::IsFavorite()
{
    // An unnamed archive is never a favourite, and the folder is not searched.
    if (ArchiveName.empty())
        return false;
    const std::string target = Upper(AbsolutePath(ArchiveName));
    const QString folder = platform::WorkFolderPaths().favorites;
    QString last;
    // Every shortcut below the favourites folder; the last one that targets the archive stays loaded.
    QDirIterator it(folder, {"*.lnk", "*.LNK", "*.Lnk"}, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        platform::TPBShellLink link;
        link.FileName = it.next();
        // A shortcut that fails to load is passed over and does not stop the search.
        if (link.Load() && Upper(platform::PathStdString(link.Target)) == target)
            last = link.FileName;
    }
    if (last.isEmpty())
        return false;
    PBShellLink1.Clear();
    PBShellLink1.FileName = last;
    PBShellLink1.Load();
    return true;
}

// Makes sure the favourites folder exists before a name is chosen in it. The name is derived from
// the archive and put through UniqueShortcutName. The shortcut points at the archive's absolute
// path, with the archive's own folder as its working directory. An unnamed archive creates
// nothing.
void TUnzipper::MakeFavoriteLink()
{
    if (ArchiveName.empty())
        return;
    const std::string archive = AbsolutePath(ArchiveName);
    const QString folder = platform::WorkFolderPaths().favorites;
    platform::MakePrivateFolder(folder);
    PBShellLink1.Clear();
    PBShellLink1.FileName =
        platform::PathFromStdString(UniqueShortcutName(FavoriteShortcutName(platform::PathStdString(folder), archive)));
    PBShellLink1.Target = QString::fromStdString(archive);
    PBShellLink1.WorkingDir = QString::fromStdString(engine::ExtractFilePath(archive));
    PBShellLink1.Save();
}
