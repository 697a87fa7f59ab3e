#pragma once
// Names that the programs derive for new, temporary and definition files and favourite
// shortcuts, and the folder tests the controllers use. Paths use "/"; a derived name is looked
// up exactly first, then without regard to letter case in its folder.
#include <string>

// Paths here already use the native separator "/", so this leaves a path as it is; it stays
// the one place where the controllers and the console normalise a path for display.
std::string SlashesToBackslashes(const std::string& path);

// Folder part and base name of a path: the file name up to and including its last "."
// ("Docs.zip" -> "Docs."); a name without "." gets one added ("Docs" -> "Docs.").
std::string BaseNameWithDot(const std::string& path);
std::string DefinitionFileBeside(const std::string& archive);
// The definition beside an archive as it exists on disk: the name above (any letter case), else
// one written under the name cut at the first "." ("Data.Qdx" for "Data.2001.zip"); empty when
// there is none.
std::string FindDefinitionBeside(const std::string& archive);
// A favourite's names: its shortcut in the favourites folder ("Docs.LNK", before any numbering)
// and the definition file named after the shortcut actually written ("Docs(2).LNK" keeps its
// definition in "Pnq/Docs(2).Pnq"), so that two favourites never share one.
std::string FavoriteShortcutName(const std::string& favoritesFolder, const std::string& archive);
std::string FavoriteDefinitionName(const std::string& favoritesFolder, const std::string& shortcut);

// The first free name of "<folder>/<stem><ext>", "<stem>(2)<ext>", "<stem>(3)<ext>" ...
std::string TemporaryName(const std::string& folder, const std::string& stem, const std::string& ext);
// Whether the name, or a name differing from it only in letter case, exists in its folder.
bool DerivedNameExists(const std::string& path);

std::string UniqueArchiveBaseName(const std::string& folder, const std::string& name);
std::string TemporaryZipName(const std::string& folder);
std::string TemporaryLhaName(const std::string& folder);
std::string TemporaryBhName(const std::string& folder);
bool IsDefinitionFile(const std::string& path);
bool HasDefinitionFile(const std::string& archive);

// Favourite shortcuts are symbolic links: "Docs.LNK", then "Docs(2).LNK", "Docs(3).LNK" ...
std::string UniqueShortcutName(const std::string& file);
// True when `file` or one of its numbered variants links to `target` (compared without regard
// to case); `loaded` then names the matching shortcut.
bool ShortcutPointsTo(const std::string& target, std::string& loaded, const std::string& file);

bool IsDirectory(const std::string& path);
// True when the folder exists and can be entered. The process's current folder is left alone:
// callers make their relative paths absolute instead.
bool FolderExists(const std::string& path);

// Exact name first, then a case-insensitive match in the same folder (the platform's look-up);
// empty when neither exists.
std::string FindDerivedName(const std::string& path);

// Whether something of that name exists; a link counts as itself, not as what it points to.
bool EntryExists(const std::string& path);
// The absolute, normalised form of a path; the path itself when that cannot be worked out.
std::string AbsolutePath(const std::string& path);
// Whether a text holds a line break (a value that cannot be written on one INI line).
bool HasLineBreak(const std::string& s);
