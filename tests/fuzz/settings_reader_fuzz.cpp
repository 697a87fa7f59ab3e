// Fuzz target: the settings file reader over arbitrary bytes. Whatever the file holds, reading
// it gives a tree (empty when it is no settings file) whose keys and values are all found again
// by their names through the registry interface.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QFile>

#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"

using namespace platform;

namespace {
std::string g_folder;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
}

// A folder of the run's own in the temporary folder, gone when the run ends.
QString Folder() {
  static const QString folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    g_folder = pattern;
    std::atexit(RemoveFolder);
    ::setenv("PARCELON_CONFIG", pattern.c_str(), 1);
    return QString::fromStdString(pattern);
  }();
  return folder;
}

void Walk(HKEY root, const settings::Key& key, const QString& path, int depth) {
  if (depth > 64) return;
  TRegistry reg(root);
  if (!path.isEmpty() && !reg.OpenKeyReadOnly(path)) __builtin_trap();
  for (const auto& [folded, value] : key.values)
    if (!path.isEmpty() && !reg.ValueExists(value.name)) __builtin_trap();
  for (const auto& [folded, sub] : key.keys)
    if (!sub.name.contains('\\') && !sub.name.contains('/') && !sub.name.isEmpty())
      Walk(root, sub, path + "\\" + sub.name, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = Folder() + "/settings.json";
  QFile::remove(path);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) __builtin_trap();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const settings::Tree& tree = settings::Snapshot();
  for (const auto& [root, key] : tree.roots) Walk(root, key, QString(), 0);
  return 0;
}
