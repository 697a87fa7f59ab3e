#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

// The settings store that stands in for the registry. Every program shares one file (see
// SettingsFilePath); each change takes the file's lock, reloads it, applies the change and saves
// the file atomically, so two programs writing different values at once lose nothing.
// Key and value names match without regard to case and keep the spelling they were created with.

enum class HKEY { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::HKEY_CLASSES_ROOT;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::HKEY_LOCAL_MACHINE;
inline constexpr HKEY HKEY_USERS = HKEY::HKEY_USERS;

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// Raised by reads of a missing or mistyped value and by failed writes, as the class library's
// registry object does.
class ERegistryException : public std::runtime_error {
 public:
  explicit ERegistryException(const QString& message) : std::runtime_error(message.toStdString()) {}  // not a path
};

// Where the settings file lives: $PARCELON_CONFIG, else $XDG_CONFIG_HOME/Parcelon, else
// ~/.config/Parcelon; the file is "settings.json" in that folder.
QString SettingsFolder();
QString SettingsFilePath();

class TRegistry {
 public:
  TRegistry();  // root HKEY_CURRENT_USER, no key open
  explicit TRegistry(HKEY root);
  ~TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY GetRootKey() const { return root_; }
  void SetRootKey(HKEY root);  // closes the open key

  // A key path with a leading "\" starts at the root, otherwise at the open key; "\" and "/"
  // both separate. OpenKey creates the missing part of the path when canCreate is set.
  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  void CloseKey();
  QString CurrentPath() const { return current_; }  // "" when only the root is open

  bool KeyExists(const QString& key) const;
  bool CreateKey(const QString& key);
  bool DeleteKey(const QString& key);  // with its subkeys; false when it did not exist
  bool HasSubKeys() const;
  QStringList GetKeyNames() const;
  QStringList GetValueNames() const;

  bool ValueExists(const QString& name) const;
  TRegDataType GetDataType(const QString& name) const;
  bool DeleteValue(const QString& name);

  QString ReadString(const QString& name) const;  // "" when missing; raises when not a string
  int ReadInteger(const QString& name) const;     // raises when missing or not an integer
  bool ReadBool(const QString& name) const;       // an integer; raises like ReadInteger
  QByteArray ReadBinaryData(const QString& name) const;

  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);  // stored as the integer 0 or 1
  void WriteBinaryData(const QString& name, const QByteArray& value);

 private:
  QString Resolve(const QString& key) const;
  HKEY root_;
  QString current_;  // open key path below the root, "\"-separated, no leading "\"
  bool readOnly_ = false;
};

}  // namespace platform
