#pragma once
// The one guard before the program opens a file that came out of an archive or a download:
// opening a program or a script would run it. Such a file is opened only after a Yes/No
// question whose default is No, and the copies kept in the Temp folder carry no exec bits.
#include <QString>

class QWidget;

namespace guard {

// True when opening the file may run it: a regular file with any exec bit, or a file whose
// content or name marks it as a program or script (ELF, "#!" scripts, desktop entries, DOS and
// Windows programs, shell and batch files, and the types the MIME database derives from them).
bool IsExecutableFile(const QString& path);

// Asks the user whether to open the program `path` anyway; No is the default. True on Yes.
bool AskToOpenExecutable(QWidget* owner, const QString& path);

// Makes a file of ours private: mode 0600, no exec bits. Never follows a link at the name.
// False when the mode cannot be set (the file is then best not opened).
bool MakePrivateCopy(const QString& path);

// For a copy in the Temp folder about to be opened or run: notes whether it is executable
// (before its exec bits go), makes it private, and asks when it was. True: go ahead.
bool PrepareCopyToOpen(QWidget* owner, const QString& path);

// The question's text for a file name, for tests and other callers that word it the same.
QString ExecutableQuestion(const QString& path);

}  // namespace guard
