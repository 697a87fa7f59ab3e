/*
 * Writes and removes the per-user freedesktop files that hook Parcelon into the desktop: a menu
 * entry, icons, a MIME package, default-application lines in mimeapps.list, file-manager service
 * menus and an autostart entry. Every path derives from the XDG data or config folder, and every
 * write goes through Write, which first creates the parent folder. Exec lines point into
 * ProgramFolder, quoted by QuoteExecArgument. Whether an executable parcelpeek sits there decides
 * which entry handles archives and verbs. The register functions keep going after a failure and
 * report it in their answer, except RegisterVerbs, which stops at the first failed file.
 */
#include "explorer/host/shell_integration.h"
#include "platform/core/raw_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/core/atomic_file.h"
#include "platform/desktop/help_file.h"

// The bundled pictures live in this static library; Qt needs them registered by name.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace shell {

namespace {

// An unset or empty XDG_DATA_HOME falls back to ~/.local/share, as XDG_CONFIG_HOME falls back to
// ~/.config below.
QString DataHome() {
  QString d = qEnvironmentVariable("XDG_DATA_HOME");
  return d.isEmpty() ? QDir::homePath() + "/.local/share" : d;
}

QString ConfigHome() {
  QString d = qEnvironmentVariable("XDG_CONFIG_HOME");
  return d.isEmpty() ? QDir::homePath() + "/.config" : d;
}

// A fresh home may lack folders such as applications or icons/hicolor/48x48/apps, so they are made
// first; only the write's result is answered, not mkpath's.
bool Write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  return platform::WriteFileAtomically(path, text, 0644);
}

// With /opt/my apps as program folder, Exec("parcelon", "%F") gives "/opt/my apps/parcelon" %F,
// the path quoted because of its space.
QByteArray Exec(const QString& program, const QString& fieldCode) {
  return platform::PathBytes(QuoteExecArgument(QDir(ProgramFolder()).filePath(program)) + " " + fieldCode);
}

// FileTypes order, without the encoded types and repeats: .Lzh and .Lha share application/x-lha,
// so twelve archive entries give eleven types.
QStringList ArchiveMimeTypes() {
  QStringList types;
  for (const FileType& t : FileTypes())
    if (!t.encoded && !types.contains(t.mimeType)) types << t.mimeType;
  return types;
}


// Our MIME types the shared database does not have.
const char* const kOwnTypes[][3] = {
    {"application/x-parcelon-arc", "ARC archive", "arc"},
    {"application/x-parcelon-ha", "HA archive", "ha"},
    {"application/x-parcelon-bh", "BH archive", "bh"},
    {"application/x-parcelon-base64", "Email ready (Base64)", "b64"},
    {"application/x-parcelon-quoted-printable", "Email ready (quoted-printable)", "q_p"},
};

// QProcess::execute waits for the tool; when update-mime-database is not on PATH nothing runs and
// no failure is reported.
void UpdateMimeDatabase() {
  const QString tool = QStandardPaths::findExecutable("update-mime-database");
  if (!tool.isEmpty()) QProcess::execute(tool, {DataHome() + "/mime"});
}

// mimeapps.list with its [Default Applications] lines for types set or cleared. set: each type
// gets desktop as its default; !set: entries naming desktop are removed.
bool EditMimeapps(const QStringList& types, const QString& desktop, bool set) {
  QFile f(MimeappsList());
  QList<QByteArray> lines;
  // A missing or unreadable file leaves lines empty, treated as a file without the section.
  if (f.open(QIODevice::ReadOnly)) lines = f.readAll().split('\n');
  f.close();
  // Text ending in a newline splits into one empty last piece; dropping it keeps each rewrite from
  // adding a blank line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  qsizetype start = -1, end = lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray t = lines[i].trimmed();
    if (t == "[Default Applications]") start = i;
    else if (start >= 0 && i > start && t.startsWith('[')) {
      end = i;
      break;
    }
  }
  // No section: clearing has nothing to remove and succeeds without writing; setting appends one,
  // after a blank line when the file has content.
  if (start < 0) {
    if (!set) return true;
    if (!lines.isEmpty()) lines << QByteArray();
    lines << "[Default Applications]";
    start = lines.size() - 1;
    end = lines.size();
  }
  QList<QByteArray> section;
  QStringList seen;
  for (qsizetype i = start + 1; i < end; ++i) {
    const QByteArray& l = lines[i];
    const qsizetype eq = l.indexOf('=');
    // A line without '=', or starting with it, gets an empty type, which is never in types, so it
    // is kept as it stands.
    const QString type = eq > 0 ? QString::fromUtf8(l.left(eq).trimmed()) : QString();
    if (!types.contains(type)) {
      section << l;
      continue;
    }
    // Ours goes first when setting and out when clearing; the others stay behind it, so
    // undoing gives the former default back.
    QList<QByteArray> apps = l.mid(eq + 1).split(';');
    // Setting parcelpeek.desktop on application/zip=other.desktop; leaves other.desktop after both
    // removals, then gives application/zip=parcelpeek.desktop;other.desktop;. Clearing that line
    // gives application/zip=other.desktop; back.
    apps.removeAll(desktop.toUtf8());  // not a path
    apps.removeAll(QByteArray());
    if (set) apps.prepend(desktop.toUtf8());  // not a path
    // When clearing leaves no application, the whole line is dropped rather than kept as an empty
    // type=.
    if (!apps.isEmpty()) section << type.toUtf8() + "=" + apps.join(';') + ";";  // not a path
    seen << type;
  }
  while (!section.isEmpty() && section.last().trimmed().isEmpty()) section.removeLast();
  if (set)
    for (const QString& t : types)
      if (!seen.contains(t)) section << t.toUtf8() + "=" + desktop.toUtf8() + ";";  // not a path
  QList<QByteArray> out = lines.mid(0, start + 1);
  out += section;
  // Later sections come back after one blank line; everything before the section, and its header,
  // stays as read.
  if (end < lines.size()) {
    out << QByteArray();
    out += lines.mid(end);
  }
  QByteArray text = out.join('\n') + "\n";
  return Write(MimeappsList(), text);
}

}  // namespace

QString ApplicationsFolder() { return DataHome() + "/applications"; }
QString AutostartFile() { return ConfigHome() + "/autostart/parcelon.desktop"; }
QString MimeappsList() { return ConfigHome() + "/mimeapps.list"; }
QString MimePackageFile() { return DataHome() + "/mime/packages/parcelon.xml"; }
QStringList ServiceMenuFiles() {
  const QString folder = DataHome() + "/kio/servicemenus/";
  return {folder + "parcelon-compress.desktop", folder + "parcelon-archive.desktop", folder + "parcelon-extract.desktop"};
}
QString ServiceMenuFile() { return ServiceMenuFiles().first(); }

QString ProgramFolder() { return platform::ProgramFolder(); }

bool ViewerInstalled() { return QFileInfo(QDir(ProgramFolder()).filePath("parcelpeek")).isExecutable(); }

QString ArchiveHandler() { return ViewerInstalled() ? "parcelpeek.desktop" : "parcelon.desktop"; }

// An argument without reserved characters is returned unchanged; otherwise it is double-quoted,
// and every backslash is then doubled once more.
QString QuoteExecArgument(const QString& arg) {
  static const QString reserved = " \t\n\"'\\><~|&;$*?#()`";
  if (std::none_of(arg.begin(), arg.end(), [](QChar c) { return reserved.contains(c); })) return arg;
  QString out = "\"";
  for (QChar c : arg) {
    // For example a\b becomes "a\\b" here and "a\\\\b" after the doubling below.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  // The value itself escapes backslashes once more.
  out.replace("\\", "\\\\");
  return out;
}

const std::vector<FileType>& FileTypes() {
  static const std::vector<FileType> types = {
      {".Zip", "application/zip", false},
      {".Lzh", "application/x-lha", false},
      {".Lha", "application/x-lha", false},
      {".Arc", "application/x-parcelon-arc", false},
      {".Arj", "application/x-arj", false},
      {".Ha", "application/x-parcelon-ha", false},
      {".Pak", "application/x-pak", false},
      {".Rar", "application/vnd.rar", false},
      {".Tar", "application/x-tar", false},
      {".Zoo", "application/x-zoo", false},
      {".Cab", "application/vnd.ms-cab-compressed", false},
      {".Bh", "application/x-parcelon-bh", false},
      {".Uue", "text/x-uuencode", true},
      {".B64", "application/x-parcelon-base64", true},
      {".Q_p", "application/x-parcelon-quoted-printable", true},
  };
  return types;
}

// %2 appears twice so one size fills both dimensions: 48 gives <data
// home>/icons/hicolor/48x48/apps/parcelon.png.
QString IconFile(int size) {
  return QString("%1/icons/hicolor/%2x%2/apps/parcelon.png").arg(DataHome()).arg(size);
}

const std::vector<int>& IconSizes() {
  static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64};
  return sizes;
}

bool InstallIcon() {
  // The icon that the menu entry, the file-manager actions and the autostart entry name.
  InitIconResources();
  bool ok = true;
  for (int size : IconSizes()) {
    // The 22-pixel picture sits at the resource root; the others under a hicolor path, e.g.
    // :/icons/hicolor/48x48/parcelon.png.
    const QString bundled =
        size == 22 ? QString(":/icons/parcelon.png") : QString(":/icons/hicolor/%1x%1/parcelon.png").arg(size);
    QFile picture(bundled);
    // A missing bundled size makes the answer false, but the other sizes are still installed.
    if (!picture.open(QIODevice::ReadOnly)) {
      ok = false;
      continue;
    }
    const QByteArray bytes = picture.readAll();
    QFile installed(IconFile(size));
    // An installed file with the same bytes is left untouched, so repeated calls write nothing
    // once the icons are in place.
    if (installed.open(QIODevice::ReadOnly) && installed.readAll() == bytes) continue;
    ok = Write(IconFile(size), bytes) && ok;
  }
  return ok;
}

bool WriteStartMenuEntry() {
  const QString path = ApplicationsFolder() + "/parcelon.desktop";
  // The icon goes in at every start, so an entry written by an earlier version finds it too.
  InstallIcon();
  // QFileInfo::exists follows links, so a dangling symlink reads as absent; isSymLink keeps such a
  // link from being replaced too, and the answer is true.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) return true;
  return Write(path,
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Parcelon\n"
               "GenericName=Archive Manager\n"
               "Comment=Browse folders and archives, extract and build archives\n"
               "Exec=" + Exec("parcelon", "%F") + "\n"
               "Icon=parcelon\n"
               "Terminal=false\n"
               "Categories=Utility;Archiving;Compression;\n"
               "MimeType=" + ArchiveMimeTypes().join(';').toUtf8() + ";\n");  // not a path
}

bool RegisterFileTypes() {
  // Without the viewer beside it, Parcelon itself opens the archive types (it lists an archive
  // named on its command line); no entry is written for a program that is not there.
  bool ok = true;
  if (ViewerInstalled())
    ok = Write(ApplicationsFolder() + "/parcelpeek.desktop",
                  "[Desktop Entry]\n"
                  "Type=Application\n"
                  "Name=Parcelpeek\n"
                  "GenericName=Archive Viewer\n"
                  "Comment=Look into an archive and extract from it\n"
                  "Exec=" + Exec("parcelpeek", "%f") + "\n"
                  "Icon=parcelon\n"
                  "Terminal=false\n"
                  "Categories=Utility;Archiving;Compression;\n"
                  "MimeType=" + ArchiveMimeTypes().join(';').toUtf8() + ";\n");  // not a path
  // Each own type gets a case-insensitive glob on its extension, so FOO.ARC matches *.arc; only
  // the base64 and quoted-printable types also name the parcelon icon.
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const auto& own : kOwnTypes) {
    xml += QByteArray("  <mime-type type=\"") + own[0] + "\">\n    <comment>" + own[1] + "</comment>\n";
    if (QByteArray(own[0]).contains("base64") || QByteArray(own[0]).contains("quoted")) xml += "    <icon name=\"parcelon\"/>\n";
    xml += QByteArray("    <glob pattern=\"*.") + own[2] + "\" case-sensitive=\"false\"/>\n  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  ok = Write(MimePackageFile(), xml) && ok;
  // The cache is rebuilt before mimeapps.list is edited; the tool's outcome does not enter the
  // answer.
  UpdateMimeDatabase();
  ok = EditMimeapps(ArchiveMimeTypes(), ArchiveHandler(), true) && ok;
  return ok;
}

bool UnregisterFileTypes() {
  // Both handlers are cleared, since RegisterFileTypes chose between them by ViewerInstalled when
  // it ran.
  bool ok = EditMimeapps(ArchiveMimeTypes(), "parcelpeek.desktop", false);
  ok = EditMimeapps(ArchiveMimeTypes(), "parcelon.desktop", false) && ok;
  // parcelon.desktop stays, being the start-menu entry; neither removal here enters the answer.
  QFile::remove(ApplicationsFolder() + "/parcelpeek.desktop");
  if (QFile::exists(MimePackageFile())) {
    QFile::remove(MimePackageFile());
    UpdateMimeDatabase();
  }
  return ok;
}

namespace {

// The file written by versions that offered all three verbs on everything.
QString OldServiceMenuFile() { return DataHome() + "/kio/servicemenus/parcelon.desktop"; }

// One verb: a service menu of its own, since the file types it is offered on belong to the
// whole file. `%f` takes one item, so the file manager starts the program once per item.
bool WriteVerb(const QString& path, const QByteArray& types, const char* action, const char* name,
               const QString& handler) {
  // The action name heads both the Actions list and the action's group, keeping the two matched.
  return Write(path,
               "[Desktop Entry]\n"
               "Type=Service\n"
               "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
               "MimeType=" + types + "\n"
               "Actions=" + QByteArray(action) + ";\n"
               "\n"
               "[Desktop Action " + QByteArray(action) + "]\n"
               "Name=" + QByteArray(name) + "\n"
               "Icon=parcelon\n"
               "Exec=" + Exec(handler, "%f") + "\n");
}

}  // namespace

bool RegisterVerbs() {
  const QString handler = ViewerInstalled() ? "parcelpeek" : "parcelon";
  const QStringList files = ServiceMenuFiles();
  // Removing the combined file keeps its verbs from showing twice beside the three separate ones.
  QFile::remove(OldServiceMenuFile());
  // The && chain stops at the first failed write, leaving later files unwritten; SetShellVerbs
  // then removes all of them.
  return WriteVerb(files[0], "inode/directory;", "Compress", "Compress with Parcelon", handler) &&
         WriteVerb(files[1], "all/allfiles;", "Archive", "Add to archive file", handler) &&
         WriteVerb(files[2], ArchiveMimeTypes().join(';').toUtf8() + ";", "Extract", "Extract with Parcelon", handler);  // not a path
}

bool UnregisterVerbs() {
  QStringList files = ServiceMenuFiles();
  files << OldServiceMenuFile();
  bool ok = true;
  // Every file is tried even after a failure; a file that is not there counts as removed.
  for (const QString& file : files) ok = (!QFile::exists(file) || QFile::remove(file)) && ok;
  return ok;
}

bool SetAutostart(bool on) {
  if (!on) return !QFile::exists(AutostartFile()) || QFile::remove(AutostartFile());
  // Exec without a field code ends in a space, which trimmed removes.
  return Write(AutostartFile(),
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Parcelon\n"
               "Comment=Parcelon in the notification area\n"
               "Exec=" + Exec("parcelon", "") .trimmed() + "\n"
               "Icon=parcelon\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartOn() { return QFile::exists(AutostartFile()); }

}  // namespace shell
