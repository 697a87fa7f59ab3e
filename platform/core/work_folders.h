#pragma once
#include <QString>

namespace platform {

// "The Windows folder": $PARCELON_HOME when set, else $XDG_DATA_HOME, else ~/.local/share.
QString WindowsFolder();

// The user's home folder: where work meant for a drive root (temporary archives, the current
// folder) goes.
QString HomeFolder();

// The work folders, paths without a trailing "/".
struct WorkFolders {
  QString work;       // <Windows folder>/ParcelonFolder
  QString temp;       // .../Temp
  QString favorites;  // .../Favorits
  QString pnq;        // .../Favorits/Pnq
};

// The paths only; nothing is created.
WorkFolders WorkFolderPaths();

// Creates the missing work folders (mode 0700). The Pnq folder, when it had to be created, is
// hidden by naming it in the favourites folder's ".hidden" file; an existing one is left as it
// is. Returns false when a folder cannot be created.
bool EnsureWorkFolders(WorkFolders* out = nullptr);

// Creates one folder (and its parents) with mode 0700; true when it exists afterwards. created
// reports whether it was missing.
bool MakePrivateFolder(const QString& path, bool* created = nullptr);

// Adds name to the ".hidden" file of folder (once).
bool HideInFolder(const QString& folder, const QString& name);

// The name prefix of the explorer's clip folders in Temp: files cut from archives and not yet
// pasted, which exist nowhere else.
inline constexpr char kClipFolderPrefix[] = ".clip-";

// Empties the work folder's Temp: every file and subfolder in it goes (hidden and read-only
// ones too); a link is removed itself, never followed. The files of a clip folder left there
// (by a run that ended abnormally) go to the trash instead; a clip folder whose files cannot all
// go there stays. Nothing happens unless `temp` is the work folders' own Temp and a real folder.
// Answers how many top-level items were removed; one that cannot be removed stays.
int EmptyTempFolderTree(const QString& temp);

}  // namespace platform
