#include "platform/desktop/launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"

namespace platform {

namespace {

Launcher*& Current() {
  static Launcher* current = nullptr;
  return current;
}

// Value-level escapes of desktop entries: \s \n \t \r \\.
QString UnescapeValue(const QString& v) {
  QString out;
  for (qsizetype i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const QChar c = v[++i];
      out += c == 's' ? QChar(' ') : c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c == 'r' ? QChar('\r') : c;
    } else {
      out += v[i];
    }
  }
  return out;
}

// An XDG folder list: the user's own folder first, then the system's.
QStringList XdgDirs(const char* homeVar, const QString& homeDefault, const char* sysVar, const QString& sysDefault) {
  QString home = qEnvironmentVariable(homeVar);
  QString sys = qEnvironmentVariable(sysVar);
  return QStringList{home.isEmpty() ? QDir::homePath() + homeDefault : home} +
         (sys.isEmpty() ? sysDefault : sys).split(':', Qt::SkipEmptyParts);
}

QStringList DataDirs() { return XdgDirs("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }
QStringList ConfigDirs() { return XdgDirs("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg"); }

// The "key=" entry of a group in an ini-style freedesktop file.
QString ReadEntry(const QString& file, const QString& group, const QString& key) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  bool in = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith('[')) {
      in = line == "[" + group + "]";
    } else if (in && line.startsWith(key + "=")) {
      return line.mid(key.size() + 1).trimmed();
    }
  }
  return QString();
}

QString FindDesktopFile(const QString& id) {
  for (const QString& d : DataDirs()) {
    const QString p = d + "/applications/" + id;
    if (QFileInfo::exists(p)) return p;
  }
  return QString();
}

// Absolute, so a name that starts with "-" is never taken for an option.
QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// A command as the system takes it: each argument and the folder as the bytes of the paths they
// hold, so that a name that is not UTF-8 reaches the program as it is on disk (QProcess would
// write each such byte as "?"). Made before the fork: the child only reads it.
struct ByteCommand {
  ByteCommand(const QString& program, const QStringList& args, const QString& folder) : dir(PathBytes(folder)) {
    words.push_back(PathBytes(program));
    for (const QString& a : args) words.push_back(PathBytes(a));
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
  }
  std::vector<QByteArray> words;
  std::vector<char*> argv;
  QByteArray dir;
};

// In a forked child: a session of its own (a Ctrl+C meant for this program never reaches it),
// then the program in a child of its own, whose status this one ends with (127 when it could
// not start). This one is what the watcher holds: when this program ends first, the watcher
// ends it and the program opened goes on.
[[noreturn]] void ExecOrEnd(const ByteCommand& c) {
  ::setsid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (c.dir.isEmpty() || ::chdir(c.dir.constData()) == 0) ::execv(c.argv[0], c.argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// A program by its name on PATH, or its path.
QString ProgramPath(const QString& program) {
  return program.contains('/') ? program : QStandardPaths::findExecutable(program);
}

void SayNotStarted(const QString& program) {
  Ui().MessageBox(nullptr, "Parcelon", "The program \"" + program + "\" could not be started.", MsgIcon::Error, mbOK);
}

// Starts a program of its own session that outlives this one. The child Qt makes only forks the
// program's own process and reports whether it started, so Qt never runs an argument list of its
// own; the program is never waited for.
bool SpawnDetached(const QString& path, const QStringList& args, const QString& dir) {
  const ByteCommand command(path, args, dir);
  QProcess starter;
  starter.setProgram(path);
  starter.setProcessChannelMode(QProcess::ForwardedChannels);
  starter.setInputChannelMode(QProcess::ForwardedInputChannel);
  starter.setChildProcessModifier([&command] {
    ::setsid();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) ::_exit(127);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      if (command.dir.isEmpty() || ::chdir(command.dir.constData()) == 0) ::execv(command.argv[0], command.argv.data());
      const int error = errno;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::close(report[1]);
    // The report pipe closes unread when the program has started.
    int error = 0;
    ssize_t n;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::_exit(pid < 0 || n > 0 ? 127 : 0);
  });
  starter.start();
  return starter.waitForFinished(-1) && starter.exitStatus() == QProcess::NormalExit && starter.exitCode() == 0;
}

// A program that cannot be started is said, never passed over in silence.
bool StartDetached(const QString& program, const QStringList& args, const QString& dir = QString()) {
  const QString path = ProgramPath(program);
  if (!path.isEmpty() && SpawnDetached(path, args, dir)) return true;
  SayNotStarted(program);
  return false;
}

// xdg-open runs while it looks for a program and, on some desktops, while the program it found
// runs. It is watched, not waited for: when it ends having found nothing (a status other than
// 0), the user is told that the file could not be opened.
bool OpenWatched(const QString& file, const QString& dir) {
  const QString path = ProgramPath("xdg-open");
  if (path.isEmpty()) {
    SayNotStarted("xdg-open");
    return false;
  }
  auto command = std::make_shared<ByteCommand>(path, QStringList{file}, dir);
  // Owned by the application, so that what still runs when it ends is let go with it.
  auto* open = new QProcess(QCoreApplication::instance());
  open->setProgram(path);
  open->setProcessChannelMode(QProcess::ForwardedChannels);
  open->setInputChannelMode(QProcess::ForwardedInputChannel);
  open->setChildProcessModifier([command] { ExecOrEnd(*command); });
  QObject::connect(open, &QProcess::finished, open, [open, command, file](int status, QProcess::ExitStatus how) {
    open->deleteLater();
    if (how == QProcess::NormalExit && status != 0)
      Ui().MessageBox(nullptr, "Parcelon", "\"" + ShownPathText(QFileInfo(file).fileName()) + "\" could not be opened.",
                      MsgIcon::Error, mbOK);
  });
  open->start();
  return true;
}

// The desktop entry of the default application for exactly this MIME type (from mimeapps.list,
// else the first application that says it handles the type); "" when there is none.
QString ExactApplicationFile(const QString& mimeType) {
  QStringList lists;
  for (const QString& d : ConfigDirs()) lists << d + "/mimeapps.list";
  for (const QString& d : DataDirs()) lists << d + "/applications/mimeapps.list";
  for (const QString& list : lists) {
    for (const QString& id : ReadEntry(list, "Default Applications", mimeType).split(';', Qt::SkipEmptyParts)) {
      const QString desktop = FindDesktopFile(id);
      if (!desktop.isEmpty()) return desktop;
    }
  }
  for (const QString& d : DataDirs()) {
    for (const QString& id :
         ReadEntry(d + "/applications/mimeinfo.cache", "MIME Cache", mimeType).split(';', Qt::SkipEmptyParts)) {
      const QString desktop = FindDesktopFile(id);
      if (!desktop.isEmpty()) return desktop;
    }
  }
  return QString();
}

// The application for a file's type: the type's own, else that of its nearest parent type
// (README is text/x-readme, a child of text/plain). Every file is application/octet-stream at
// the last: that catch-all is not asked.
QString DefaultApplicationFile(const QString& mimeType) {
  QStringList types{mimeType};
  const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
  if (type.isValid()) {
    types << type.name() << type.allAncestors();
    types.removeAll("application/octet-stream");
    types.removeDuplicates();
  }
  for (const QString& t : types) {
    const QString desktop = ExactApplicationFile(t);
    if (!desktop.isEmpty()) return desktop;
  }
  return QString();
}

}  // namespace

Launcher& Launch() {
  static ProcessLauncher real;
  Launcher* l = Current();
  return l ? *l : real;
}

ScopedLauncher::ScopedLauncher(Launcher& launcher) : previous_(Current()) { Current() = &launcher; }
ScopedLauncher::~ScopedLauncher() { Current() = previous_; }

QStringList DesktopExecArguments(const QString& exec, const QString& file) {
  const QString line = UnescapeValue(exec);
  QStringList args;
  QString cur;
  bool inQuotes = false, any = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (inQuotes) {
      if (c == '"') inQuotes = false;
      else if (c == '\\' && i + 1 < line.size() && QString("\"`$\\").contains(line[i + 1])) cur += line[++i];
      else cur += c;
    } else if (c == '"') {
      inQuotes = any = true;
    } else if (c == ' ' || c == '\t') {
      if (any) args << cur;
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) args << cur;

  QStringList out;
  bool usedFile = false;
  for (const QString& a : args) {
    if (a == "%f" || a == "%F" || a == "%u" || a == "%U") {
      out << file;
      usedFile = true;
      continue;
    }
    QString t;
    for (qsizetype i = 0; i < a.size(); ++i) {
      if (a[i] == '%' && i + 1 < a.size()) {
        const QChar code = a[++i];
        if (code == '%') t += '%';
        else if (QString("fFuU").contains(code)) {
          t += file;
          usedFile = true;
        }
        // %i %c %k and the deprecated codes are dropped
      } else {
        t += a[i];
      }
    }
    if (!t.isEmpty()) out << t;
  }
  if (!usedFile && !out.isEmpty()) out << file;
  return out;
}

QString DefaultApplicationExec(const QString& mimeType) {
  const QString desktop = ExactApplicationFile(mimeType);
  return desktop.isEmpty() ? QString() : ReadEntry(desktop, "Desktop Entry", "Exec");
}

QStringList TerminalCommand(const QStringList& argv) {
  const QString terminal = QStandardPaths::findExecutable("x-terminal-emulator");
  if (terminal.isEmpty() || argv.isEmpty()) return {};
  return QStringList{terminal, "-e"} + argv;
}

void ShowTextViewer(const QString& path) {
  auto* dlg = new QDialog;
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setObjectName("TextViewer");
  dlg->setWindowTitle(ShownPathText(QFileInfo(path).fileName()));
  auto* layout = new QVBoxLayout(dlg);
  auto* text = new QPlainTextEdit(dlg);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // By the name's bytes: a name that is not UTF-8 is read too.
  std::ifstream f(PathStdString(path), std::ios::binary | std::ios::ate);
  std::string bytes(size_t(std::clamp<std::streamoff>(f ? std::streamoff(f.tellg()) : 0, 0, 16 * 1024 * 1024)), '\0');
  f.seekg(0);
  f.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(size_t(std::max<std::streamsize>(f.gcount(), 0)));
  text->setPlainText(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
  layout->addWidget(text);
  dlg->resize(700, 500);
  dlg->show();
}

namespace {

// The default application of a MIME type for one file: its command (in the desktop's terminal
// when its entry asks for one), and whether it is a terminal program with no terminal to run it
// in (started without one it would show nothing; the command is empty then).
struct DefaultCommand {
  QStringList argv;
  bool terminalMissing = false;
};

DefaultCommand DefaultApplicationCommand(const QString& mimeType, const QString& file) {
  const QString desktop = DefaultApplicationFile(mimeType);
  if (desktop.isEmpty()) return {};
  DefaultCommand command{DesktopExecArguments(ReadEntry(desktop, "Desktop Entry", "Exec"), file)};
  if (!command.argv.isEmpty() && ReadEntry(desktop, "Desktop Entry", "Terminal").compare("true", Qt::CaseInsensitive) == 0) {
    command.argv = TerminalCommand(command.argv);
    command.terminalMissing = command.argv.isEmpty();
  }
  return command;
}

// xdg-open (said when it finds nothing), unless the file's application runs in a terminal and
// there is none: then a text file shows in the built-in viewer, and anything else is said.
bool OpenWithDefault(const QString& path, const QString& dir) {
  const QString file = Absolute(path);
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
  if (!DefaultApplicationCommand(type.name(), file).terminalMissing) return OpenWatched(file, dir);
  if (type.inherits("text/plain")) {
    ShowTextViewer(file);
    return true;
  }
  Ui().MessageBox(nullptr, "Parcelon",
                  "\"" + QFileInfo(file).fileName() + "\" could not be opened: its application runs in a terminal, and there is none.",
                  MsgIcon::Error, mbOK);
  return false;
}

}  // namespace

bool ProcessLauncher::Open(const QString& path) { return OpenWithDefault(path, QString()); }

bool ProcessLauncher::OpenAsText(const QString& path) {
  const QStringList argv = DefaultApplicationCommand("text/plain", Absolute(path)).argv;
  if (!argv.isEmpty() && StartDetached(argv.first(), argv.mid(1))) return true;
  ShowTextViewer(path);
  return true;
}

bool ProcessLauncher::Print(const QString& path) { return StartDetached("lp", {"--", Absolute(path)}); }

bool IsWebAddress(const QString& url) {
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    const QString prefix = QString::fromLatin1(scheme);
    if (url.startsWith(prefix, Qt::CaseInsensitive) && url.size() > prefix.size()) return true;
  }
  return false;
}

bool ProcessLauncher::OpenUrl(const QString& url) {
  // The address goes to xdg-open as one argument; being a URL with a web scheme, it can never
  // be taken for an option or a local file.
  return IsWebAddress(url) && StartDetached("xdg-open", {url});
}

bool ProcessLauncher::OpenIn(const QString& path, const QString& workingDir) { return OpenWithDefault(path, workingDir); }

bool ProcessLauncher::OpenAt(const QString& path, const QString& section) {
  // xdg-open drops the section of a file address: the browser is asked directly instead.
  const QString file = Absolute(path);
  const QString exec = DefaultApplicationExec("text/html");
  if (exec.contains("%u") || exec.contains("%U")) {
    QUrl address = QUrl::fromLocalFile(file);
    if (!section.isEmpty()) address.setFragment(section);
    const QStringList argv = DesktopExecArguments(exec, address.toString(QUrl::FullyEncoded));
    if (!argv.isEmpty() && StartDetached(argv.first(), argv.mid(1))) return true;
  }
  return Open(file);
}

bool ProcessLauncher::Run(const QString& program, const QStringList& args, const QString& workingDir) {
  return StartDetached(program, args, workingDir);
}

bool RecordingLauncher::Open(const QString& path) {
  calls.push_back({Kind::Open, path, {}, {}});
  return Result;
}

bool RecordingLauncher::OpenAsText(const QString& path) {
  calls.push_back({Kind::OpenAsText, path, {}, {}});
  return Result;
}

bool RecordingLauncher::Print(const QString& path) {
  calls.push_back({Kind::Print, path, {}, {}});
  return Result;
}

bool RecordingLauncher::OpenUrl(const QString& url) {
  calls.push_back({Kind::OpenUrl, url, {}, {}});
  return IsWebAddress(url) && Result;
}

bool RecordingLauncher::OpenIn(const QString& path, const QString& workingDir) {
  calls.push_back({Kind::Open, path, {}, workingDir});
  return Result;
}

bool RecordingLauncher::OpenAt(const QString& path, const QString& section) {
  calls.push_back({Kind::Open, path, {section}, {}});
  return Result;
}

bool RecordingLauncher::Run(const QString& program, const QStringList& args, const QString& workingDir) {
  calls.push_back({Kind::Run, program, args, workingDir});
  return Result;
}

}  // namespace platform
