/*
 * Keeps an INI file as raw byte lines grouped into sections, the first holding the lines before
 * any header, so comments, blank lines and key spelling survive a rewrite. Section and key lookups
 * ignore case; each section caches a folded key to line-index map, built on first use and dropped
 * when lines are deleted. Every change calls Save, which rewrites the whole file atomically with
 * the line ending it was read with. While an update is open, Save only marks the file dirty and
 * EndUpdate saves once. For a file refused on reading, the write methods return without changing
 * anything.
 */
#include "platform/core/ini_file.h"

#include "platform/core/raw_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "platform/core/atomic_file.h"

namespace platform {

namespace {

// The name of a "[Name]" line, or a null text when the line is no section header.
QString HeaderName(const QByteArray& line) {
  // Example: "  [ Job ] x" gives "Job"; a line with "[" but no "]" is no header and stays a plain
  // line of the current section.
  const QByteArray t = line.trimmed();
  if (!t.startsWith('[')) return QString();
  const qsizetype close = t.indexOf(']');
  if (close < 0) return QString();
  return PathFromBytes(t.mid(1, close - 1).trimmed());
}

// Blank lines and ";" lines are never keys, even when they hold "=".
bool IsComment(const QByteArray& line) {
  const QByteArray t = line.trimmed();
  return t.isEmpty() || t.startsWith(';');
}

// Key name of a "key=value" line (null when the line holds none).
QString KeyOf(const QByteArray& line) {
  if (IsComment(line)) return QString();
  const qsizetype eq = line.indexOf('=');
  if (eq < 0) return QString();
  return PathFromBytes(line.left(eq).trimmed());
}

// Called only on lines KeyOf accepted; everything after the first "=" is the value, so "a=b=c"
// gives "b=c".
QByteArray ValueOf(const QByteArray& line) { return line.mid(line.indexOf('=') + 1); }

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool HasLineBreak(const QString& text) { return text.contains('\n') || text.contains('\r'); }

enum class Read { Missing, Ok, Refused };

// The file's bytes, from a regular file of a bounded size only, never waiting: a definition
// beside an archive may be a pipe, a link to a device or a file of any size.
Read ReadIniBytes(const QString& path, QByteArray& bytes) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const int fd = ::open(PathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A missing file, or a path through a non-folder, reads as empty and may still be written; any
  // other open failure refuses the file.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Read::Missing : Read::Refused;
  struct stat st{};
  Read result = Read::Refused;
  // Anything that is not a regular file, or that is larger than kMaxIniFileSize, is refused.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= TIniFile::kMaxIniFileSize) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    result = Read::Ok;
    // Reads until the stated size, retrying on EINTR; an early end keeps what was read, while a
    // read error refuses the file.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = Read::Refused;
      if (n <= 0) break;
      got += n;
    }
    bytes.resize(got);
  }
  ::close(fd);
  return result;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
  sections_.push_back({});  // lines before the first header
  QByteArray data;
  const Read read = ReadIniBytes(fileName, data);
  refused_ = read == Read::Refused;
  if (read != Read::Ok) return;
  // One CRLF anywhere makes every saved line end in CRLF.
  crlf_ = data.contains("\r\n");
  QList<QByteArray> lines = data.split('\n');
  // "a\n" splits into ["a", ""]; dropping the empty tail keeps each save from adding a blank line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    // Each header, even a repeated one, opens a new section; Find returns the first one, so later
    // duplicates are kept but never read.
    if (!HeaderName(line).isNull()) sections_.push_back({line, {}, {}});
    else sections_.back().lines.push_back(line);
  }
}

const TIniFile::Section* TIniFile::Find(const QString& section) const {
  for (const Section& s : sections_)
    if (!s.header.isEmpty() && Same(HeaderName(s.header), section)) return &s;
  return nullptr;
}

TIniFile::Section* TIniFile::Find(const QString& section) {
  return const_cast<Section*>(std::as_const(*this).Find(section));
}

qsizetype TIniFile::KeyIndex(const Section& s, const QString& ident) {
  // The map lives in const sections and is filled lazily; for a duplicated key the first line
  // wins, matching what ReadSectionValues lists first.
  if (!s.indexed) {
    s.keys.clear();
    for (qsizetype i = 0; i < qsizetype(s.lines.size()); ++i)
      if (const QString k = KeyOf(s.lines[size_t(i)]); !k.isNull()) {
        const QString folded = k.toCaseFolded();
        if (!s.keys.contains(folded)) s.keys.insert(folded, i);
      }
    s.indexed = true;
  }
  const auto it = s.keys.constFind(ident.toCaseFolded());
  return it == s.keys.cend() ? -1 : it.value();
}

const QByteArray* TIniFile::KeyLine(const Section& s, const QString& ident) {
  const qsizetype i = KeyIndex(s, ident);
  return i < 0 ? nullptr : &s.lines[size_t(i)];
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  if (const Section* s = Find(section))
    if (const QByteArray* line = KeyLine(*s, ident)) return PathFromBytes(ValueOf(*line).trimmed());
  return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  const QString text = ReadString(section, ident, QString()).trimmed();
  bool ok = false;
  // "0x1F" and "$1F" both give 31; empty or non-numeric text gives def.
  const int value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                    : text.startsWith('$')                        ? text.mid(1).toInt(&ok, 16)
                                                                  : text.toInt(&ok, 10);
  return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  // Any nonzero integer is true; text that is no number yields def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  // A line break would split the entry into further lines on the next read.
  if (refused_ || HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value)) {
    lastWriteOk_ = false;
    // The batch's save must not report success.
    refusedInUpdate_ = updating_ > 0;  // the batch's save must not report success
    return false;
  }
  Section* s = Find(section);
  if (!s) {
    // A new section is set apart from the one before it by a blank line.
    Section& last = sections_.back();
    // The blank separator goes in when the previous section ends in a non-blank line, or has a
    // header but no lines; an empty leading part gets none, so the file does not start blank.
    if (!last.lines.empty() ? !last.lines.back().trimmed().isEmpty() : !last.header.isEmpty())
      last.lines.push_back(QByteArray());
    sections_.push_back({"[" + PathBytes(section) + "]", {}, {}});
    s = &sections_.back();
  }
  const QByteArray line = PathBytes(ident) + "=" + PathBytes(value);
  if (const qsizetype at = KeyIndex(*s, ident); at >= 0) {
    QByteArray& l = s->lines[size_t(at)];
    // The text before "=" stays as written, spaces included; only the value changes.
    l = l.left(l.indexOf('=')) + "=" + PathBytes(value);  // keeps the key's spelling
  } else {
    // After the section's last key, before blank lines that separate it from the next one
    // (only blank lines follow, so no indexed key moves).
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && (pos - 1)->trimmed().isEmpty()) --pos;
    // The map was built by the lookup above, so the new key's index can be added directly.
    const qsizetype index = pos - s->lines.begin();
    s->lines.insert(pos, line);
    s->keys.insert(ident.toCaseFolded(), index);
  }
  Save();
  // Within an update a deferred write counts as done.
  return updating_ > 0 || lastWriteOk_;  // within an update the save comes at its end
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TIniFile::SectionExists(const QString& section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  const Section* s = Find(section);
  return s && KeyIndex(*s, ident) >= 0;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : sections_)
    if (!s.header.isEmpty()) names << HeaderName(s.header);
  return names;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const Section* s = Find(section))
    for (const QByteArray& line : s->lines)
      if (const QString k = KeyOf(line); !k.isNull()) keys << k;
  return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList out;
  if (const Section* s = Find(section))
    for (const QByteArray& line : s->lines)
      if (!KeyOf(line).isNull()) out << KeyOf(line) + "=" + PathFromBytes(ValueOf(line));
  return out;
}

void TIniFile::EraseSection(const QString& section) {
  if (refused_) return;
  const size_t before = sections_.size();
  // Every section of that name goes, duplicates included.
  std::erase_if(sections_, [&](const Section& s) { return !s.header.isEmpty() && Same(HeaderName(s.header), section); });
  if (sections_.size() != before) Save();
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  Section* s = Find(section);
  if (!s || refused_) return;
  const size_t before = s->lines.size();
  // Removes every line of that key; the later lines shift, so the index is rebuilt on next use.
  std::erase_if(s->lines, [&](const QByteArray& l) { return Same(KeyOf(l), ident); });
  if (s->lines.size() != before) {
    s->indexed = false;
    Save();
  }
}

void TIniFile::EndUpdate() {
  // Nested updates count down, and only the outermost end saves, and only when something changed.
  if (updating_ > 0 && --updating_ == 0 && dirty_) Save();
}

void TIniFile::Save() {
  if (updating_ > 0) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  const QByteArray eol = crlf_ ? "\r\n" : "\n";
  QByteArray data;
  for (const Section& s : sections_) {
    if (!s.header.isEmpty()) {
      data += s.header + eol;
    }
    for (const QByteArray& l : s.lines) data += l + eol;
  }
  // Reports failure when any write in the batch was refused, even though the file itself was
  // written.
  lastWriteOk_ = WriteFileAtomically(fileName_, data) && !refusedInUpdate_;
  refusedInUpdate_ = false;
}

}  // namespace platform
