#pragma once
#include <QString>
#include <QStringList>

// Parcelon's place in the Linux desktop, standing in for the Windows shell registration:
// - the Start-menu shortcut: "parcelon.desktop" in the applications folder;
// - the file types: "parcelpeek.desktop" opens the archive types (Parcelon's own entry while
//   the viewer is not installed beside it), set as their default in mimeapps.list, with a MIME package for the types the system does not know (the encoded
//   types get Parcelpeek's icon);
// - the verbs "Compress with Parcelon" (on folders), "Add to archive file" (on files) and
//   "Extract with Parcelon" (on the archive types): a file-manager service menu each, taking one
//   item per start;
// - "start with Windows": an autostart entry.
// Every registration can be undone; undoing removes only what these functions wrote.
namespace shell {

// The folders used ($XDG_DATA_HOME, $XDG_CONFIG_HOME with their defaults).
QString ApplicationsFolder();
QString AutostartFile();
QString MimeappsList();
QString MimePackageFile();
// The verbs' service menus, in the order compress, add, extract; ServiceMenuFile is the first.
QStringList ServiceMenuFiles();
QString ServiceMenuFile();

// The program folder holding "parcelon" and "parcelpeek": $PARCELON_PROGRAM_DIR when set,
// else the running program's folder.
QString ProgramFolder();
// Whether "parcelpeek" is there, and so which entry opens the archive types.
bool ViewerInstalled();
QString ArchiveHandler();

// Writes parcelon.desktop unless it exists (an existing one is never rewritten), and installs
// the program's icon "parcelon" into the user's hicolor icon theme. True when the entry exists
// afterwards.
bool WriteStartMenuEntry();
// The icon at the theme's sizes: $XDG_DATA_HOME/icons/hicolor/NxN/apps/parcelon.png.
bool InstallIcon();
QString IconFile(int size);
const std::vector<int>& IconSizes();

// The archive types and the encoded types, each as (extension, MIME type).
struct FileType {
  const char* extension;
  const char* mimeType;
  bool encoded;
};
const std::vector<FileType>& FileTypes();

bool RegisterFileTypes();
bool UnregisterFileTypes();
bool RegisterVerbs();
bool UnregisterVerbs();
bool SetAutostart(bool on);
bool AutostartOn();

// One Exec-line argument, quoted as desktop entries require when it needs it.
QString QuoteExecArgument(const QString& arg);

}  // namespace shell
