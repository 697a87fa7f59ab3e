#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>

#include "platform/core/settings_store.h"

namespace platform::settings {

// One typed value of a key.
struct Value {
  QString name;  // spelling as first written
  TRegDataType type = TRegDataType::rdUnknown;
  QString text;
  qint32 number = 0;
  QByteArray bytes;
};

// One key: subkeys and values, both indexed by their lower-cased names.
struct Key {
  QString name;
  std::map<QString, Key> keys;
  std::map<QString, Value> values;

  const Key* Find(const QStringList& path) const;
  Key* Find(const QStringList& path);
  Key& Make(const QStringList& path);  // creates the missing part
};

struct Tree {
  std::map<HKEY, Key> roots;
  Key& Root(HKEY root) { return roots[root]; }
  const Key* Root(HKEY root) const;
};

// Splits a "\"- or "/"-separated key path into its non-empty parts.
QStringList SplitKeyPath(const QString& path);
inline QString Fold(const QString& name) { return name.toCaseFolded(); }

// The current contents of the settings file, reloaded when another program has replaced it.
const Tree& Snapshot();

// Takes the file's lock, reloads the file, lets change() alter the tree and saves the result
// atomically. change() returns false when it changed nothing (nothing is saved then).
// Raises ERegistryException when the lock cannot be had or the file cannot be written.
void Modify(const std::function<bool(Tree&)>& change);

// Gathers the changes made while it lives into one locked save (the first-run defaults, a
// recent list rewriting its section): the lock is taken at the first change and the file saved
// and unlocked when the batch ends. Batches nest; the outermost one saves.
class Batch {
 public:
  Batch();
  ~Batch() noexcept(false);
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

}  // namespace platform::settings
