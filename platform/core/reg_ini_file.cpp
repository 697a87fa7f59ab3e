/*
 * Maps INI-style calls onto the registry through TRegistry. Each call opens its own TRegistry on
 * root_, with a key path built from key_ and the section, so no handle outlives a call. Integers
 * and Booleans are written as strings and read back by parsing their text.
 */
#include "platform/core/reg_ini_file.h"

namespace platform {

TRegIniFile::TRegIniFile(const QString& key, HKEY root) : key_(key), root_(root) {}

QString TRegIniFile::Path(const QString& section) const {
  QString base = key_;
  // A leading backslash makes the path start from the root: key "Software\App" and section
  // "Recent" give "\Software\App\Recent", and an empty section names the key itself.
  if (!base.startsWith('\\') && !base.startsWith('/')) base.prepend('\\');
  return section.isEmpty() ? base : base + "\\" + section;
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
  TRegistry reg(root_);
  if (!reg.OpenKeyReadOnly(Path(section)) || !reg.ValueExists(ident)) return def;
  switch (reg.GetDataType(ident)) {
    case TRegDataType::rdString: return reg.ReadString(ident);
    // A value stored as an integer reads as its decimal text, so ReadInteger works on either type.
    case TRegDataType::rdInteger: return QString::number(reg.ReadInteger(ident));
    default: return def;
  }
}

int TRegIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
  bool ok = false;
  // The empty default makes a missing or binary value fail toInt and give def; blanks around the
  // number are trimmed first.
  const int v = ReadString(section, ident, QString()).trimmed().toInt(&ok);
  return ok ? v : def;
}

bool TRegIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
  // A missing value gives back def as 1 or 0; a stored "2" reads as true.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  TRegistry reg(root_);
  // Unlike the reads, a write whose key cannot be created throws instead of falling back.
  if (!reg.OpenKey(Path(section), true)) throw ERegistryException("Failed to create key " + Path(section));
  reg.WriteString(ident, value);
}

void TRegIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TRegIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TRegIniFile::SectionExists(const QString& section) const { return TRegistry(root_).KeyExists(Path(section)); }

QStringList TRegIniFile::ReadSections() const {
  TRegistry reg(root_);
  return reg.OpenKeyReadOnly(Path(QString())) ? reg.GetKeyNames() : QStringList();
}

QStringList TRegIniFile::ReadSection(const QString& section) const {
  TRegistry reg(root_);
  return reg.OpenKeyReadOnly(Path(section)) ? reg.GetValueNames() : QStringList();
}

void TRegIniFile::EraseSection(const QString& section) { TRegistry(root_).DeleteKey(Path(section)); }

void TRegIniFile::DeleteKey(const QString& section, const QString& ident) {
  TRegistry reg(root_);
  // The key is opened without creating it, so deleting from a missing section creates nothing.
  if (reg.OpenKey(Path(section), false)) reg.DeleteValue(ident);
}

}  // namespace platform
