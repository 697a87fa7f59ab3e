#pragma once
// Helpers of the BH writer tests: a writer set up for a folder, the archive read back entry by
// entry (headers through the engine's header record, data through the shared LZH decoder and
// the traditional cipher), and a child process for failure injection.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/codec/lzh_decode.h"
#include "engine/codec/zip_crypt.h"
#include "engine/core/byte_source.h"
#include "engine/crc.h"
#include "engine/formats/bh/blak_hole.h"
#include "lha_write_support.h"

namespace bh_test {

using namespace lha_test;

// One entry as read back: its header, and its data decoded (and decrypted) when that worked.
struct ReadEntry {
  engine::BhHeader header;
  int64_t pos = 0;
  std::string cryptHeader;  // the 12 bytes as stored
  std::string data;
  bool decoded = false;
  bool crcOk = false;
  bool passwordOk = false;
};

struct ReadArchive {
  std::vector<ReadEntry> entries;
  uint32_t trailer = 0;
  int64_t entriesEnd = 0;  // where the last entry ends
  int64_t size = 0;
  std::string Names() const {
    std::string s;
    for (const ReadEntry& e : entries) s += (s.empty() ? "" : ",") + e.header.name;
    return s;
  }
  const ReadEntry* Find(const std::string& name) const {
    for (const ReadEntry& e : entries)
      if (e.header.name == name) return &e;
    return nullptr;
  }
};

inline ReadArchive ReadBack(const std::string& bytes, int64_t start = 0, const std::string& password = "") {
  ReadArchive a;
  a.size = static_cast<int64_t>(bytes.size());
  engine::MemorySource src(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int64_t pos = start;
  for (;;) {
    ReadEntry e;
    if (engine::ReadBhHeader(src, pos, e.header) != engine::BhRead::Ok) break;
    e.pos = pos;
    int64_t data = pos + static_cast<int64_t>(e.header.DataOffset());
    uint64_t packed = e.header.packedSize;
    if (static_cast<uint64_t>(data) + packed > bytes.size()) break;
    engine::ZipKeys keys;
    bool readable = true;
    if (e.header.Encrypted()) {
      e.cryptHeader = bytes.substr(static_cast<size_t>(data), 12);
      e.passwordOk = engine::CheckZipCryptHeader(reinterpret_cast<const uint8_t*>(e.cryptHeader.data()), 12,
                                                 e.header.flags, password, e.header.DosTime(), e.header.crc32,
                                                 keys);
      readable = e.passwordOk;
      data += 12;
      packed -= 12;
    }
    std::string raw = bytes.substr(static_cast<size_t>(data), packed);
    if (readable) {
      try {
        if (e.header.method == 0) {
          e.data = raw;
        } else {
          if (e.header.Encrypted()) {
            keys.Init(password);  // the data's key stream restarts from the password
            keys.DecryptBuffer(reinterpret_cast<uint8_t*>(raw.data()), raw.size());
          }
          engine::MemoryInput in(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
          engine::MemoryOutput out;
          engine::LzhDecode(in, out, e.header.originalSize, engine::kLzhBh);
          e.data.assign(out.bytes.begin(), out.bytes.end());
        }
        e.decoded = e.data.size() == e.header.originalSize;
        uint32_t crc = 0xFFFFFFFF;
        engine::Crc32Buffer(e.data.data(), static_cast<ptrdiff_t>(e.data.size()), crc);
        e.crcOk = crc == e.header.crc32;
      } catch (const std::exception&) {
      }
    }
    a.entries.push_back(e);
    pos = data + static_cast<int64_t>(packed);
    a.entriesEnd = pos;
  }
  if (pos + 4 <= a.size) a.trailer = engine::Get32(reinterpret_cast<const uint8_t*>(bytes.data()) + pos);
  return a;
}

// A folder of sources and an archive beside them, with a writer that records what it reports.
struct Workspace {
  // TMPDIR is pointed at a folder of the test's own while it runs, and put back afterwards.
  struct SavedTmpDir {
    bool had;
    std::string value;
    SavedTmpDir() : had(getenv("TMPDIR") != nullptr), value(had ? getenv("TMPDIR") : "") {}
    ~SavedTmpDir() {
      if (had)
        setenv("TMPDIR", value.c_str(), 1);
      else
        unsetenv("TMPDIR");
    }
  } savedTmpDir;
  TempDir dir;
  std::string src;
  std::string archive;
  std::vector<int> codes;  // OnError ids in order
  std::string tmp;         // TMPDIR for the run, checked empty afterwards

  Workspace() : src(dir / "src"), archive(dir / "out.bh"), tmp(dir / "tmp") {
    fs::create_directories(src);
    fs::create_directories(tmp);
  }
  std::string Src(const std::string& name) const { return src + "/" + name; }

  void Setup(engine::TBlakHole& bh, const std::vector<std::string>& spec,
             engine::TSwitch sw = engine::TSwitch::swAdd) {
    setenv("TMPDIR", tmp.c_str(), 1);
    bh.OnError = [this](engine::TAwkMain*, const std::string&, const std::string&, int code) {
      codes.push_back(code);
    };
    bh.SetArchiveFile(archive);
    bh.SetDefaultDir(src);
    bh.FileSpec = spec;
    bh.Switch = sw;
  }
  // Runs one writer and returns its OnError ids.
  std::vector<int> Run(engine::TBlakHole& bh) {
    codes.clear();
    bh.ProcessArchive();
    return codes;
  }
  std::vector<std::string> TempLeftovers() const {
    std::vector<std::string> left;
    for (const std::string& folder : {tmp, dir.path().string()})
      for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("BH", 0) == 0) left.push_back(e.path().string());
    return left;
  }
};

// Runs `op` in a child process whose files may not grow past `limit` bytes (0: no limit) and
// returns the OnError ids it reported, written back through a pipe.
inline std::vector<int> ReportedInChild(rlim_t limit, const std::function<std::vector<int>()>& op) {
  int fds[2];
  if (pipe(fds) != 0) return {-1};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    if (limit) {
      struct rlimit rl = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    std::vector<int> codes = op();
    for (int c : codes) (void)!write(fds[1], &c, sizeof c);
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::vector<int> codes;
  int c;
  while (read(fds[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c)) codes.push_back(c);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) codes.push_back(-1);
  return codes;
}

// Sets a file's modification time (seconds since 1970).
inline void SetMtime(const std::string& path, int64_t seconds) {
  struct timespec t[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  utimensat(AT_FDCWD, path.c_str(), t, 0);
}

}  // namespace bh_test
