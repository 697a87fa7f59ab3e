#pragma once
// Helpers shared by the LZH-family tests: a temporary folder, the peer tools, sample data.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/entry_io.h"
#include "engine/crc.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"

namespace lzh_test {

namespace fs = std::filesystem;

using TempDir = test_support::TempFolder;

// Runs a shell command in a folder with TZ=UTC; true when it exits with 0.
inline bool Sh(const fs::path& dir, const std::string& cmd) {
  // Grouped, so the command's own output redirections stay its own.
  const std::string full = "cd '" + dir.string() + "' && export TZ=UTC && { " + cmd + "\n} >/dev/null 2>&1";
  return test_support::RunShell(full) == 0;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Text that compresses like source code: the engine's own sources, repeated to `size`.
inline std::vector<uint8_t> SourceText(size_t size) {
  std::vector<uint8_t> all;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(PARCELON_SOURCE_DIR) / "engine")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::vector<uint8_t> b = ReadBytes(entry.path());
    all.insert(all.end(), b.begin(), b.end());
    if (all.size() >= size) break;
  }
  std::vector<uint8_t> out;
  while (out.size() < size) out.insert(out.end(), all.begin(), all.begin() + static_cast<ptrdiff_t>(std::min(all.size(), size - out.size())));
  return out;
}

// Bytes that do not compress (a fixed pseudo-random sequence).
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 12345) {
  std::vector<uint8_t> out(size);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

// The sample set: name and bytes. Sizes are chosen for the decoders' boundaries (one byte, the
// 26 KB window three and a half times, several output chunks).
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Samples() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> s;
  s.emplace_back("text.txt", SourceText(400000));
  s.emplace_back("window35.txt", SourceText(26624 * 7 / 2));
  std::vector<uint8_t> runs;
  for (int i = 0; i < 5000; ++i)
    for (int k = 0; k < 1 + i % 37; ++k) runs.push_back(static_cast<uint8_t>('a' + i % 5));
  s.emplace_back("runs.txt", runs);
  s.emplace_back("zeros.bin", std::vector<uint8_t>(300000, 0));
  s.emplace_back("noise.bin", Noise(70000));
  std::vector<uint8_t> mixed;
  const std::vector<uint8_t> text = SourceText(60000), noise = Noise(20000, 7);
  for (size_t i = 0; i < 20; ++i) {
    mixed.insert(mixed.end(), text.begin() + static_cast<ptrdiff_t>(i * 3000), text.begin() + static_cast<ptrdiff_t>(i * 3000 + 3000));
    mixed.insert(mixed.end(), noise.begin() + static_cast<ptrdiff_t>(i * 1000), noise.begin() + static_cast<ptrdiff_t>(i * 1000 + 1000));
  }
  s.emplace_back("mixed.bin", mixed);
  s.emplace_back("one.txt", std::vector<uint8_t>{'x'});
  return s;
}

inline uint16_t Crc16(const std::vector<uint8_t>& v) {
  uint32_t crc = 0;
  engine::Crc16Buffer(v.data(), static_cast<ptrdiff_t>(v.size()), crc);
  return static_cast<uint16_t>(crc);
}

// An input that hands out a few bytes per read, so every buffer boundary gets crossed.
class DribbleInput : public engine::EntryInput {
 public:
  explicit DribbleInput(const std::vector<uint8_t>& v) : v_(v) {}
  size_t Read(uint8_t* dst, size_t n) override {
    size_t k = std::min({n, v_.size() - pos_, size_t{1} + (pos_ * 7) % 13});
    std::copy_n(v_.begin() + static_cast<ptrdiff_t>(pos_), k, dst);
    pos_ += k;
    return k;
  }

 private:
  const std::vector<uint8_t>& v_;
  size_t pos_ = 0;
};

// Everything an extractor run reported, in order: "error <id> <name>", "begin <name>",
// "end <name> <pass>", "exists <name>".
struct Recorder {
  std::vector<std::string> events;
  std::vector<int> codes;
  bool declineExisting = false;
  std::function<bool(const std::string&)> acceptBegin;  // default: accept

  void Attach(engine::TUnBase& x) {
    x.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string&, int id) {
      codes.push_back(id);
      events.push_back("error " + std::to_string(id) + " " + fn);
    };
    x.OnBegin = [this](engine::TAwkMain*, const std::string& fn, int, bool& extract) {
      events.push_back("begin " + fn);
      if (acceptBegin) extract = acceptBegin(fn);
    };
    x.OnEnd = [this](engine::TAwkMain*, const std::string& fn, bool pass) {
      events.push_back("end " + fn + (pass ? " pass" : " fail"));
    };
    x.OnFileExists = [this](engine::TAwkMain*, const std::string& fn, bool& accept) {
      events.push_back("exists " + fn);
      if (declineExisting) accept = false;
    };
  }
  size_t Count(const std::string& prefix) const {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
  }
};

// Runs an extractor over `archive` into `target` (test mode when target is empty), stored
// folders kept; exceptions that leave the run are counted as the event "raised <id>".
inline void RunExtractor(engine::TUnBase& x, Recorder& rec, const std::string& archive, const std::string& target,
                         const std::string& spec = "*.*") {
  rec.Attach(x);
  x.SetArchiveFile(archive);
  x.TestOnly = target.empty();
  x.SetExtractDir(target.empty() ? "/" : target);
  x.UseStoredDirs = true;
  x.SetFileSpec(spec);
  try {
    x.ExtractEntries();
  } catch (const engine::E_RAISE& e) {
    rec.events.push_back("raised " + std::to_string(e.Code));
  }
}

// Relative paths of every file and folder below `dir` (folders end in "/"), sorted.
inline std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

// True when both trees hold the same names and the same file bytes.
inline bool SameTree(const fs::path& a, const fs::path& b) {
  if (Tree(a) != Tree(b)) return false;
  for (const std::string& rel : Tree(a))
    if (rel.back() != '/' && ReadBytes(a / rel) != ReadBytes(b / rel)) return false;
  return true;
}

}  // namespace lzh_test
