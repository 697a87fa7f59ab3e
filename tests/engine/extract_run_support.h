#pragma once
// Helpers shared by the ARC, ARJ, BH and TAR extractor tests: running peer tools in a test's own folder,
// reading and writing files, and an extraction run that records every event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"

namespace extract_support {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using test_support::ReadBytes;
using test_support::WriteBytes;

using test_support::Quote;

// Runs a shell command in `dir` with no input; its exit status. The output is kept in memory, not
// in a log file (inside dir an archiver adding "*" would read it; beside a test's own folder it
// would be left in $TMPDIR), and shown when the command fails. A missing tool fails the test
// (exit status 127), it never skips.
inline int Shell(const fs::path& dir, const std::string& cmd) {
  std::string output;
  const int status =
      test_support::RunShell("cd " + Quote(dir.string()) + " && timeout 120 " + cmd + " </dev/null 2>&1", &output);
  if (status != 0) std::cerr << cmd << " (status " << status << "):\n" << output;
  return status;
}

// Reproducible file contents: text-like, random-like and run-heavy.
inline Bytes TextData(size_t n, uint32_t seed) {
  static const char* words[] = {"archive ", "volume ", "header ", "the ", "of ", "crunched ", "\n", "entry "};
  Bytes v;
  uint32_t s = seed;
  while (v.size() < n) {
    s = s * 1103515245 + 12345;
    const char* w = words[(s >> 16) % 8];
    v.insert(v.end(), w, w + std::char_traits<char>::length(w));
  }
  v.resize(n);
  return v;
}
inline Bytes NoiseData(size_t n, uint32_t seed) {
  Bytes v(n);
  uint32_t s = seed;
  for (auto& b : v) s = s * 1103515245 + 12345, b = static_cast<uint8_t>(s >> 16);
  return v;
}

// One recorded event of a run.
struct Event {
  std::string kind;  // "begin", "exists", "end", "error"
  std::string name;  // output path (or file) as the event gave it
  int value = 0;     // begin: record number; end: 1 when the CRC passed; error: the message id
  std::string volume;
};

// Attaches recorders to an extractor's events.
class Recorder {
 public:
  explicit Recorder(engine::TUnBase& x) {
    x.OnBegin = [this](engine::TAwkMain*, const std::string& fn, int rec, bool& extract) {
      events.push_back({"begin", fn, rec, ""});
      if (refuse && refuse(fn)) extract = false;
    };
    x.OnFileExists = [this](engine::TAwkMain*, const std::string& fn, bool& accept) {
      events.push_back({"exists", fn, 0, ""});
      accept = acceptExisting;
    };
    x.OnEnd = [this](engine::TAwkMain*, const std::string& fn, bool ok) { events.push_back({"end", fn, ok, ""}); };
    x.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string& vol, int code) {
      events.push_back({"error", fn, code, vol});
    };
  }
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const auto& e : events)
      if (e.kind == "error") c.push_back(e.value);
    return c;
  }
  int Count(const std::string& kind, int value) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind && e.value == value;
    return n;
  }
  std::vector<Event> events;
  std::function<bool(const std::string&)> refuse;
  bool acceptExisting = true;
};

// Compares every regular file below `want` with the same relative path below `got`.
inline void ExpectSameTree(const fs::path& want, const fs::path& got, const std::string& what) {
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(want)) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), want);
    ++files;
    EXPECT_TRUE(fs::exists(got / rel)) << what << ": " << rel;
    EXPECT_TRUE(ReadBytes(got / rel) == ReadBytes(e.path())) << what << ": " << rel << " differs";
  }
  EXPECT_GT(files, 0) << what;
}

// What one run reported, in order.
struct RunResult {
  std::vector<Event> events;
  std::vector<int> codes;  // the ids of the error events
  bool raised = false;     // an error left ExtractEntries (only when the run allows it)
  int Count(const std::string& kind, int value) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind && e.value == value;
    return n;
  }
};

// Runs extractor X over the archive into `out` with stored folders, recording every event;
// `setup` may change the extractor and the recorder first. An E_RAISE leaving the run fails the
// test unless `errorsMayLeave` (an extractor whose archive-level errors leave the call).
template <class X>
RunResult ExtractWith(const fs::path& archive, const fs::path& out, const std::string& spec,
                      const std::function<void(X&, Recorder&)>& setup, bool errorsMayLeave = false) {
  X x;
  Recorder rec(x);
  x.SetArchiveFile(archive.string());
  x.SetExtractDir(out.string());
  x.UseStoredDirs = true;
  x.SetFileSpec(spec);
  if (setup) setup(x, rec);
  bool raised = false;
  try {
    x.ExtractEntries();
  } catch (const engine::E_RAISE&) {
    if (!errorsMayLeave) throw;
    raised = true;
  }
  return {rec.events, rec.Codes(), raised};
}

inline std::string CodeList(const RunResult& r) {
  std::string s;
  for (const auto& e : r.events)
    if (e.kind == "error") s += std::to_string(e.value) + " " + e.name + "; ";
  return s;
}

}  // namespace extract_support
