/*
 * Implements TRegistry over the in-memory tree of the shared settings file. Reads look up the
 * current Snapshot(), finding keys by their path parts and values by case-folded name. Every
 * change goes through Modify, whose lambda alters the freshly reloaded tree and answers whether
 * anything changed and needs saving. A TRegistry keeps only its root, the open key's path relative
 * to that root and a read-only flag, and it resolves relative paths against the open key. The Key
 * and Value entries keep their first spelling, and the listings report that spelling.
 */
#include "platform/core/settings_store.h"

#include "platform/core/settings_file.h"

namespace platform {

using settings::Fold;
using settings::Key;
using settings::SplitKeyPath;
using settings::Tree;
using settings::Value;

namespace {

// A root that the file has never held is searched as a static empty key, so callers still get
// Find's answer instead of following a null root.
const Key* FindKey(HKEY root, const QString& path) {
  static const Key empty;
  const Key* r = settings::Snapshot().Root(root);
  return (r ? r : &empty)->Find(SplitKeyPath(path));
}

const Value* FindValue(HKEY root, const QString& path, const QString& name) {
  const Key* k = FindKey(root, path);
  if (!k) return nullptr;
  // Value names are matched by their folded form, so "ShowDir" and "showdir" reach the same entry.
  auto it = k->values.find(Fold(name));
  return it == k->values.end() ? nullptr : &it->second;
}

}  // namespace

TRegistry::TRegistry() : TRegistry(HKEY_CURRENT_USER) {}

TRegistry::TRegistry(HKEY root) : root_(root) {}

void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

// For example, with current_ "Standard", "Sub/Inner" gives "Standard\Sub\Inner" and "\Run" gives
// "Run"; SplitKeyPath drops empty parts, so repeated separators collapse and the result never has
// a leading "\".
QString TRegistry::Resolve(const QString& key) const {
  QString k = key;
  k.replace('/', '\\');
  if (k.startsWith('\\')) return SplitKeyPath(k).join('\\');
  QStringList parts = SplitKeyPath(current_);
  parts += SplitKeyPath(k);
  return parts.join('\\');
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  const QString path = Resolve(key);
  // The path is already resolved, so a leading "\" is added; without it KeyExists would resolve it
  // against current_ a second time.
  if (!KeyExists("\\" + path)) {
    if (!canCreate) return false;
    settings::Modify([&](Tree& t) {
      t.Root(root_).Make(SplitKeyPath(path));
      return true;
    });
  }
  current_ = path;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
  // The flag is set only after success; a failed open leaves the previous key and flag as they
  // were.
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
  readOnly_ = false;
}

bool TRegistry::KeyExists(const QString& key) const { return FindKey(root_, Resolve(key)) != nullptr; }

// When the key already exists, the lambda answers false and nothing is saved; failures arrive only
// as exceptions from Modify, so the answer is true.
bool TRegistry::CreateKey(const QString& key) {
  const QString path = Resolve(key);
  settings::Modify([&](Tree& t) {
    const QStringList parts = SplitKeyPath(path);
    if (t.Root(root_).Find(parts)) return false;
    t.Root(root_).Make(parts);
    return true;
  });
  return true;
}

// The parent is the path minus its last part, for example "Time" for "Time\EveryDay"; erasing the
// folded last name removes the key with its whole subtree, and nothing is saved when nothing was
// erased.
bool TRegistry::DeleteKey(const QString& key) {
  const QStringList parts = SplitKeyPath(Resolve(key));
  if (parts.isEmpty()) return false;  // a root is never deleted
  bool deleted = false;
  settings::Modify([&](Tree& t) {
    Key* parent = t.Root(root_).Find(parts.mid(0, parts.size() - 1));
    deleted = parent && parent->keys.erase(Fold(parts.last())) > 0;
    return deleted;
  });
  return deleted;
}

bool TRegistry::HasSubKeys() const {
  const Key* k = FindKey(root_, current_);
  return k && !k->keys.empty();
}

// The map is ordered by folded name, so the names come in that order but with their stored
// spelling; GetValueNames works the same way.
QStringList TRegistry::GetKeyNames() const {
  QStringList names;
  if (const Key* k = FindKey(root_, current_))
    for (const auto& [folded, sub] : k->keys) names << sub.name;
  return names;
}

QStringList TRegistry::GetValueNames() const {
  QStringList names;
  if (const Key* k = FindKey(root_, current_))
    for (const auto& [folded, v] : k->values) names << v.name;
  return names;
}

bool TRegistry::ValueExists(const QString& name) const { return FindValue(root_, current_, name) != nullptr; }

TRegDataType TRegistry::GetDataType(const QString& name) const {
  const Value* v = FindValue(root_, current_, name);
  return v ? v->type : TRegDataType::rdUnknown;
}

bool TRegistry::DeleteValue(const QString& name) {
  bool deleted = false;
  settings::Modify([&](Tree& t) {
    Key* k = t.Root(root_).Find(SplitKeyPath(current_));
    deleted = k && k->values.erase(Fold(name)) > 0;
    return deleted;
  });
  return deleted;
}

namespace {

QString InvalidType(const QString& name) { return QString("Invalid data type for '%1'").arg(name); }
QString GetFailed(const QString& name) { return QString("Failed to get data for '%1'").arg(name); }

}  // namespace

// Unlike ReadInteger and ReadBinaryData, a missing value is not an error here and yields an empty
// string; only a value of another type raises.
QString TRegistry::ReadString(const QString& name) const {
  const Value* v = FindValue(root_, current_, name);
  if (!v) return QString();
  if (v->type != TRegDataType::rdString) throw ERegistryException(InvalidType(name));
  return v->text;
}

int TRegistry::ReadInteger(const QString& name) const {
  const Value* v = FindValue(root_, current_, name);
  if (!v) throw ERegistryException(GetFailed(name));
  if (v->type != TRegDataType::rdInteger) throw ERegistryException(InvalidType(name));
  return v->number;
}

// Any nonzero integer reads as true; a string value raises through ReadInteger.
bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QByteArray TRegistry::ReadBinaryData(const QString& name) const {
  const Value* v = FindValue(root_, current_, name);
  if (!v) throw ERegistryException(GetFailed(name));
  if (v->type != TRegDataType::rdBinary) throw ERegistryException(InvalidType(name));
  return v->bytes;
}

namespace {

// The read-only check comes before the lock is taken. Make recreates the open key's path if
// another program deleted it meanwhile, and a new slot starts as rdUnknown.
void Put(HKEY root, const QString& path, bool readOnly, Value v) {
  if (readOnly) throw ERegistryException(QString("Failed to set data for '%1'").arg(v.name));
  settings::Modify([&](Tree& t) {
    Key& k = t.Root(root).Make(SplitKeyPath(path));
    Value& slot = k.values[Fold(v.name)];
    // For example, writing "showdir" over an existing "ShowDir" keeps "ShowDir"; the type may
    // still change with the overwrite.
    if (slot.type != TRegDataType::rdUnknown) v.name = slot.name;  // keeps its first spelling
    slot = v;
    return true;
  });
}

}  // namespace

void TRegistry::WriteString(const QString& name, const QString& value) {
  // Stored texts are single lines: a line break in a path would end up as extra keys where the
  // value is copied into an INI file.
  if (value.contains('\n') || value.contains('\r'))
    throw ERegistryException(QString("Failed to set data for '%1'").arg(name));
  Value v;
  v.name = name;
  v.type = TRegDataType::rdString;
  v.text = value;
  Put(root_, current_, readOnly_, v);
}

void TRegistry::WriteInteger(const QString& name, int value) {
  Value v;
  v.name = name;
  v.type = TRegDataType::rdInteger;
  v.number = value;
  Put(root_, current_, readOnly_, v);
}

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
  Value v;
  v.name = name;
  v.type = TRegDataType::rdBinary;
  v.bytes = value;
  Put(root_, current_, readOnly_, v);
}

}  // namespace platform
