#pragma once
#include <QString>
#include <QStringList>

#include "platform/core/settings_store.h"

namespace platform {

// The registry seen as an INI file: a key whose subkeys are the sections and whose values are
// the keys. The recent-file lists and the toolbar layout keep themselves this way. Integers and
// Booleans are stored as text, as the class library's registry-INI object does; reads of a
// missing or unreadable value give the default.
class TRegIniFile {
 public:
  explicit TRegIniFile(const QString& key, HKEY root = HKEY_CURRENT_USER);
  const QString& FileName() const { return key_; }

  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  int ReadInteger(const QString& section, const QString& ident, int def) const;
  bool ReadBool(const QString& section, const QString& ident, bool def) const;
  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);

  bool SectionExists(const QString& section) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;  // value names
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& ident);

 private:
  QString Path(const QString& section) const;
  QString key_;
  HKEY root_;
};

}  // namespace platform
