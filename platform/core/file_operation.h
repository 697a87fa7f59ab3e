#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

// The shell's file operation: copy, move, rename or delete files and folders, with the trash
// for "allow undo", over std::filesystem and Qt's trash. Runs on the calling (GUI) thread and
// keeps it responsive; questions go through the UI service.

enum class FileOpCode { Move = 1, Copy = 2, Delete = 3, Rename = 4 };  // the shell's numbers

enum FileOpFlag : unsigned {
  FOF_MULTIDESTFILES = 0x1,     // to holds one destination per source
  FOF_CONFIRMMOUSE = 0x2,       // accepted, no meaning here
  FOF_SILENT = 0x4,             // no progress window
  FOF_RENAMEONCOLLISION = 0x8,  // a taken destination name becomes "name (2).ext" ...
  FOF_NOCONFIRMATION = 0x10,    // no questions: replace, delete
  FOF_WANTMAPPINGHANDLE = 0x20, // report the names given on collision
  FOF_ALLOWUNDO = 0x40,         // delete to the trash
  FOF_FILESONLY = 0x80,         // wildcards match files only
  FOF_SIMPLEPROGRESS = 0x100,   // progress window with the title only, no file names
  FOF_NOCONFIRMMKDIR = 0x200,   // missing destination folders are made without asking
};

struct FileOperation {
  FileOpCode op = FileOpCode::Copy;
  QStringList from;  // sources; the file-name part may hold "*" and "?"
  QStringList to;    // destination folder, or names (see FOF_MULTIDESTFILES, Rename)
  unsigned flags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
  QString progressTitle = "File Operation";
  QWidget* owner = nullptr;  // owner of questions and the progress window
};

struct FileOperationResult {
  bool ok = true;        // every item done, not aborted
  bool aborted = false;  // the user said no or pressed Cancel
  QStringList failed;    // sources that could not be handled
  std::vector<std::pair<QString, QString>> mappings;  // (intended, given) names on collision
};

FileOperationResult RunFileOperation(const FileOperation& operation);

// The progress window of an operation that is not silent. The platform's window part provides
// it; a program without windows runs its operations without one.
class FileOperationProgress {
 public:
  virtual ~FileOperationProgress() = default;
  // Shows `done` of the total, at `name`; false when the user pressed Cancel.
  virtual bool Step(int done, const QString& name) = 0;
};
using FileOperationProgressMaker = std::unique_ptr<FileOperationProgress> (*)(const FileOperation& operation,
                                                                              int total);
void SetFileOperationProgressMaker(FileOperationProgressMaker maker);

// Sends the plain file at `path` to the home trash as the file `shownAs` (the name it is listed
// and restored under): a job's old archive, which gave its name to the new one first.
bool MoveToTrashAs(const QString& path, const QString& shownAs);

// A ";"-separated list as names: "a;b" gives a and b, a trailing ";" an empty name at the end,
// the empty text no name.
QStringList SplitFileList(const QString& list);

// The first free name "base (n).ext" (n from 2) for a destination that exists; path itself
// when it does not.
QString UniqueDestination(const QString& path);

}  // namespace platform
