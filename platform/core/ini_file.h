#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// A Windows INI file: "[Section]" lines and "key=value" lines. Section and key names match
// without regard to case; values are kept byte for byte (no escapes, backslashes and commas as
// written). Every write saves the file at once (atomically, by a rename); the object reads the
// file when it is created. A new file is created readable by its owner only, since definition
// files may hold a scrambled password.
//
// Only a regular file of at most kMaxIniFileSize bytes is read, opened without waiting: a name
// that is a pipe, a device or a huge file reads as empty, is Refused(), and is never written
// over. Look-ups go through an index of each section's keys, so reading or adding every key of
// a section with many thousands of them stays linear.
class TIniFile {
 public:
  static constexpr qint64 kMaxIniFileSize = 64 * 1024 * 1024;

  explicit TIniFile(const QString& fileName);
  const QString& FileName() const { return fileName_; }
  // The file exists but could not be read as an INI file (not a regular file, too large,
  // unreadable). Such a file keeps its bytes: every write is refused.
  bool Refused() const { return refused_; }

  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  int ReadInteger(const QString& section, const QString& ident, int def) const;  // def when not a number
  bool ReadBool(const QString& section, const QString& ident, bool def) const;     // non-zero integer
  // A section, key or value holding a line break is refused: nothing is written, the answer
  // and LastWriteOk() are false. (A name with a newline could add keys such as "Move=1".)
  bool WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);  // "1" or "0"

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;        // its key names, in file order
  QStringList ReadSectionValues(const QString& section) const;  // its "key=value" lines
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& ident);

  // Between BeginUpdate and EndUpdate the writes are kept in memory and saved once at the end
  // (a definition with thousands of File keys is then written once, not once per key).
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  // False when the last write could not be saved or was refused.
  bool LastWriteOk() const { return lastWriteOk_; }

 private:
  struct Section {
    QByteArray header;  // "[Name]" line; empty for lines before the first section
    std::vector<QByteArray> lines;
    // Case-folded key name -> index of its first line; built on first use, kept up to date by
    // writes that add a key, dropped by those that remove lines.
    mutable QHash<QString, qsizetype> keys;
    mutable bool indexed = false;
  };
  const Section* Find(const QString& section) const;
  Section* Find(const QString& section);
  static const QByteArray* KeyLine(const Section& s, const QString& ident);
  static qsizetype KeyIndex(const Section& s, const QString& ident);
  void Save();

  QString fileName_;
  std::vector<Section> sections_;
  bool crlf_ = false;  // the file's own line ends are kept
  bool lastWriteOk_ = true;
  bool refused_ = false;
  int updating_ = 0;
  bool dirty_ = false;
  bool refusedInUpdate_ = false;  // a write of the running update was refused
};

}  // namespace platform
