#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// Starts other programs for the user: open a file with its default application, show a file
// in a text editor (what the system called "Notepad"), print a file, run a program. Always an
// argument list, never a command line for a shell. Tests install the recording launcher.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual bool Open(const QString& path) = 0;            // xdg-open
  virtual bool OpenAsText(const QString& path) = 0;      // the default text/plain application
  virtual bool Print(const QString& path) = 0;           // lp
  // A web address in the user's browser (xdg-open). Only http://, https:// and ftp://
  // addresses are opened; anything else (a file, another scheme) is refused with false.
  virtual bool OpenUrl(const QString& url) = 0;
  virtual bool Run(const QString& program, const QStringList& args, const QString& workingDir = QString()) = 0;

  // Open with `workingDir` as the started application's current folder.
  virtual bool OpenIn(const QString& path, const QString& workingDir) {
    (void)workingDir;
    return Open(path);
  }
  // A local web page opened at a section (the part after "#" of its address; "" for its top).
  virtual bool OpenAt(const QString& path, const QString& section) {
    (void)section;
    return Open(path);
  }
};

// The launcher in use: the real one unless another one is installed.
Launcher& Launch();

class ScopedLauncher {
 public:
  explicit ScopedLauncher(Launcher& launcher);
  ~ScopedLauncher();
  ScopedLauncher(const ScopedLauncher&) = delete;
  ScopedLauncher& operator=(const ScopedLauncher&) = delete;

 private:
  Launcher* previous_;
};

// Starts real processes (detached), each argument and the working folder by the bytes of the
// paths they hold (platform/core/raw_path), so names that are not UTF-8 reach the program. A
// program that cannot be started (xdg-open, lp or an editor missing) is reported in a message box
// and the call answers false. A file's application is that of its MIME type or, failing that, of
// the nearest parent type (README is text/x-readme, a text/plain). A file whose application runs
// in a terminal, when the desktop has none, shows in the built-in viewer when it is text (as
// OpenAsText does) and is otherwise reported; it is never started unseen. When xdg-open ends
// without having opened the file, "\"NAME\" could not be opened." is said.
class ProcessLauncher : public Launcher {
 public:
  bool Open(const QString& path) override;
  bool OpenAsText(const QString& path) override;
  bool Print(const QString& path) override;
  bool OpenUrl(const QString& url) override;
  bool Run(const QString& program, const QStringList& args, const QString& workingDir = QString()) override;

  bool OpenIn(const QString& path, const QString& workingDir) override;
  // The default application for web pages (text/html), given the page's address with the
  // section when it takes addresses; otherwise xdg-open with the file (the section is lost).
  bool OpenAt(const QString& path, const QString& section) override;
};

// True for an address the launcher opens as a URL: http://, https:// or ftp:// (any letter case)
// followed by a host.
bool IsWebAddress(const QString& url);

// Records every request and answers Result.
class RecordingLauncher : public Launcher {
 public:
  enum class Kind { Open, OpenAsText, Print, OpenUrl, Run };
  struct Call {
    Kind kind;
    QString target;  // the file, or the program for Run
    QStringList args;
    QString workingDir;
  };
  std::vector<Call> calls;
  bool Result = true;

  bool Open(const QString& path) override;
  bool OpenAsText(const QString& path) override;
  bool Print(const QString& path) override;
  bool OpenUrl(const QString& url) override;  // recorded even when refused
  bool Run(const QString& program, const QStringList& args, const QString& workingDir = QString()) override;

  bool OpenIn(const QString& path, const QString& workingDir) override;  // Kind::Open with the folder
  bool OpenAt(const QString& path, const QString& section) override;     // Kind::Open, args {section}
};

// The command of a desktop entry's Exec line for one file, as an argument list: quoting and
// escapes undone, %f %F %u %U replaced by the file, the other field codes dropped ("%%" is "%").
// A line without a file code gets the file appended.
QStringList DesktopExecArguments(const QString& exec, const QString& file);

// The Exec line of the default application for exactly this MIME type (from mimeapps.list and
// the desktop files in the XDG data folders); "" when none is set.
QString DefaultApplicationExec(const QString& mimeType);

// A program of a desktop entry with Terminal=true, run in the desktop's terminal emulator
// (x-terminal-emulator -e ...); empty when there is none.
QStringList TerminalCommand(const QStringList& argv);

// Shows a text file read-only in a window of our own (used when no text application exists);
// the file is read by its name's bytes.
void ShowTextViewer(const QString& path);

}  // namespace platform
