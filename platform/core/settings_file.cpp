#include "platform/core/settings_file.h"
#include "platform/core/raw_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QThread>
#include <memory>

namespace platform {

namespace {
// Far above what the program ever writes (a few kilobytes); a larger file is no settings file.
constexpr off_t kMaxSettingsFileSize = 4 * 1024 * 1024;
}  // namespace

QString SettingsFolder() {
  QString dir = qEnvironmentVariable("PARCELON_CONFIG");
  if (!dir.isEmpty()) return dir;
  dir = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (dir.isEmpty()) dir = QDir::homePath() + "/.config";
  return dir + "/Parcelon";
}

QString SettingsFilePath() { return SettingsFolder() + "/settings.json"; }

namespace settings {

const Key* Key::Find(const QStringList& path) const {
  const Key* k = this;
  for (const QString& part : path) {
    auto it = k->keys.find(Fold(part));
    if (it == k->keys.end()) return nullptr;
    k = &it->second;
  }
  return k;
}

Key* Key::Find(const QStringList& path) { return const_cast<Key*>(std::as_const(*this).Find(path)); }

Key& Key::Make(const QStringList& path) {
  Key* k = this;
  for (const QString& part : path) {
    Key& sub = k->keys[Fold(part)];
    if (sub.name.isEmpty()) sub.name = part;
    k = &sub;
  }
  return *k;
}

const Key* Tree::Root(HKEY root) const {
  auto it = roots.find(root);
  return it == roots.end() ? nullptr : &it->second;
}

QStringList SplitKeyPath(const QString& path) {
  QString p = path;
  p.replace('/', '\\');
  return p.split('\\', Qt::SkipEmptyParts);
}

namespace {

constexpr std::pair<HKEY, const char*> kRootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

QJsonObject KeyToJson(const Key& key) {
  QJsonObject keys;
  for (const auto& [folded, sub] : key.keys) keys.insert(sub.name, KeyToJson(sub));
  QJsonObject values;
  for (const auto& [folded, v] : key.values) {
    QJsonObject o;
    switch (v.type) {
      case TRegDataType::rdString:
        o.insert("string", v.text);
        break;
      case TRegDataType::rdInteger:
        o.insert("integer", v.number);
        break;
      default:
        o.insert("binary", QString::fromLatin1(v.bytes.toBase64()));
        break;
    }
    values.insert(v.name, o);
  }
  QJsonObject out;
  if (!keys.isEmpty()) out.insert("keys", keys);
  if (!values.isEmpty()) out.insert("values", values);
  return out;
}

void KeyFromJson(const QJsonObject& obj, Key& key) {
  const QJsonObject keys = obj.value("keys").toObject();
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    Key& sub = key.keys[Fold(it.key())];
    sub.name = it.key();
    KeyFromJson(it.value().toObject(), sub);
  }
  const QJsonObject values = obj.value("values").toObject();
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    Value v;
    v.name = it.key();
    if (o.contains("string")) {
      v.type = TRegDataType::rdString;
      v.text = o.value("string").toString();
    } else if (o.contains("integer")) {
      v.type = TRegDataType::rdInteger;
      v.number = static_cast<qint32>(o.value("integer").toInteger());
    } else if (o.contains("binary")) {
      v.type = TRegDataType::rdBinary;
      v.bytes = QByteArray::fromBase64(o.value("binary").toString().toLatin1());
    } else {
      continue;
    }
    key.values[Fold(v.name)] = v;
  }
}

// What identifies one saved version of the file: every save replaces the file by a rename.
struct Stamp {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

Stamp StampOf(const QString& path) {
  Stamp s;
  struct stat st{};
  if (::stat(platform::PathBytes(path).constData(), &st) == 0) {
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

enum class Read { Missing, Ok, Refused };

// The file's bytes, read only from a regular file of a sane size and without ever waiting: a
// settings path that names a device, a pipe or a huge file must not stall the start.
Read ReadSettingsBytes(const QString& path, QByteArray& bytes) {
  const int fd = ::open(platform::PathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Read::Missing : Read::Refused;
  struct stat st{};
  Read result = Read::Refused;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSettingsFileSize) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    bytes.resize(got);
    result = Read::Ok;
  }
  ::close(fd);
  return result;
}

Tree Load(const QString& path, bool* damaged = nullptr) {
  Tree tree;
  QByteArray bytes;
  const Read read = ReadSettingsBytes(path, bytes);
  if (damaged) *damaged = read == Read::Refused;
  if (read != Read::Ok) return tree;
  QJsonParseError error{};
  const QJsonObject doc = QJsonDocument::fromJson(bytes, &error).object();
  if (damaged) *damaged = error.error != QJsonParseError::NoError;
  for (const auto& [root, name] : kRootNames) {
    if (doc.contains(QLatin1String(name))) KeyFromJson(doc.value(QLatin1String(name)).toObject(), tree.Root(root));
  }
  return tree;
}

bool Save(const QString& path, const Tree& tree) {
  QJsonObject doc;
  for (const auto& [root, name] : kRootNames) {
    if (const Key* k = tree.Root(root)) doc.insert(QLatin1String(name), KeyToJson(*k));
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QJsonDocument(doc).toJson(QJsonDocument::Indented));
  return f.commit();
}

// The process's copy of the file, with the stamp of the version it was read from.
struct Cache {
  QString path;
  Stamp stamp;
  Tree tree;
  int batchDepth = 0;
  std::unique_ptr<QLockFile> batchLock;  // held from a batch's first change to its end
  bool batchDirty = false;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// QLockFile's own wait doubles its pauses from 100 ms, which starves a writer among busy ones;
// short pauses with a little spread keep every writer moving. Bounded at 10 s.
bool TakeLock(QLockFile& lock) {
  QElapsedTimer clock;
  clock.start();
  for (unsigned round = 0;; ++round) {
    if (lock.tryLock(0)) return true;
    if (lock.error() == QLockFile::PermissionError || clock.elapsed() > 10000) return false;
    QThread::usleep(1000 + (round * 7919 + ::getpid()) % 4000);
  }
}

}  // namespace

const Tree& Snapshot() {
  Cache& c = TheCache();
  if (c.batchLock) return c.tree;  // our own unsaved changes are the latest
  const QString path = SettingsFilePath();
  const Stamp now = StampOf(path);
  if (path != c.path || !(now == c.stamp)) {
    c.tree = Load(path);
    c.path = path;
    c.stamp = now;
  }
  return c.tree;
}

namespace {

// Takes the file's lock and reads the file afresh into the cache.
std::unique_ptr<QLockFile> LockAndLoad(Cache& c) {
  const QString folder = SettingsFolder();
  const QString path = SettingsFilePath();
  if (!QDir().mkpath(folder)) throw ERegistryException(QString("Failed to create key %1").arg(folder));
  auto lock = std::make_unique<QLockFile>(path + ".lock");
  // A lock left by a killed program is broken by QLockFile itself (its process is gone); the
  // bounded wait covers a live program that hangs while it holds the lock.
  if (!TakeLock(*lock)) throw ERegistryException("Settings file is locked by another program");
  bool damaged = false;
  c.tree = Load(path, &damaged);
  // A damaged file is kept aside for the user rather than silently overwritten: the entry itself
  // is moved (a link stays a link), so nothing behind it is read again or written through.
  if (damaged) {
    QFile::remove(path + ".damaged");
    ::rename(platform::PathBytes(path).constData(), platform::PathBytes(path + ".damaged").constData());
  }
  c.path = path;
  c.stamp = StampOf(path);
  return lock;
}

void SaveCache(Cache& c) {
  if (!Save(c.path, c.tree)) {
    c.stamp = Stamp{};  // the tree holds a change that is not on disk: read the file again
    throw ERegistryException(QString("Failed to save settings to %1").arg(c.path));
  }
  c.stamp = StampOf(c.path);
}

}  // namespace

void Modify(const std::function<bool(Tree&)>& change) {
  Cache& c = TheCache();
  if (c.batchDepth > 0) {
    if (!c.batchLock) c.batchLock = LockAndLoad(c);
    if (change(c.tree)) c.batchDirty = true;
    return;
  }
  auto lock = LockAndLoad(c);
  if (change(c.tree)) SaveCache(c);
}

Batch::Batch() { ++TheCache().batchDepth; }

Batch::~Batch() noexcept(false) {
  Cache& c = TheCache();
  if (--c.batchDepth > 0 || !c.batchLock) return;
  std::unique_ptr<QLockFile> lock = std::move(c.batchLock);
  const bool dirty = std::exchange(c.batchDirty, false);
  if (dirty && !std::uncaught_exceptions()) SaveCache(c);
  else if (dirty) c.stamp = Stamp{};  // dropped: read the file again
}

}  // namespace settings
}  // namespace platform
