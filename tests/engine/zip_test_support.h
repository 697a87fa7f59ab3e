#pragma once
// Helpers shared by the extraction tests: file bytes, record layout of a test zip for patching
// single fields, the peer-tool runner and a recorder of everything a run reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/core/components.h"
#include "engine/formats/zip/zip_records.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/little_endian.h"
#include "tests/builders/shell.h"

namespace zip_test {

using namespace engine;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using test_support::ReadBytes;
using test_support::WriteBytes;

inline std::string ReadText(const fs::path& p) {
  Bytes b = ReadBytes(p);
  return {b.begin(), b.end()};
}

using testbuild::Put16;
using testbuild::Put32;
inline uint32_t Read32(const Bytes& b, size_t at) { return Get32(b.data() + at); }

// Where the records of a test archive lie, for patching single fields.
struct Layout {
  size_t end = 0;
  std::vector<size_t> central;  // one per entry, in directory order
  std::vector<size_t> local;
};

inline Layout Parse(const Bytes& z) {
  Layout l;
  for (size_t k = z.size() - kZipEndRecordSize + 1; k-- > 0;)
    if (Read32(z, k) == kZipEndSignature) {
      l.end = k;
      break;
    }
  size_t pos = Read32(z, l.end + 16);
  while (pos + kZipCentralHeaderSize <= z.size() && Read32(z, pos) == kZipCentralSignature) {
    l.central.push_back(pos);
    l.local.push_back(Read32(z, pos + 42));
    pos += kZipCentralHeaderSize + Get16(z.data() + pos + 28) + Get16(z.data() + pos + 30) +
           Get16(z.data() + pos + 32);
  }
  return l;
}

// The same archive with its central records in reverse order (the data stays in place).
inline Bytes ReverseDirectory(const Bytes& z, const Layout& l) {
  Bytes r(z.begin(), z.begin() + static_cast<ptrdiff_t>(l.central[0]));
  for (size_t k = l.central.size(); k-- > 0;) {
    const size_t end = k + 1 < l.central.size() ? l.central[k + 1] : l.end;
    r.insert(r.end(), z.begin() + static_cast<ptrdiff_t>(l.central[k]), z.begin() + static_cast<ptrdiff_t>(end));
  }
  r.insert(r.end(), z.begin() + static_cast<ptrdiff_t>(l.end), z.end());
  return r;
}

// Wrong passwords pass the one-byte check of a random encryption header now and then; these
// are candidates that every entry of the archive refuses.
inline std::vector<std::string> RefusedPasswords(const Bytes& z, size_t count) {
  Layout l = Parse(z);
  std::vector<std::string> found;
  for (int i = 0; found.size() < count; ++i) {
    std::string candidate = "wrong" + std::to_string(i);
    bool refused = true;
    for (size_t e = 0; e < l.local.size(); ++e) {
      const uint8_t* h = z.data() + l.local[e];
      ZipKeys keys;
      const uint8_t* crypt = h + kZipLocalHeaderSize + Get16(h + 26) + Get16(h + 28);
      if (CheckZipCryptHeader(crypt, 12, Get16(h + 6), candidate, Get16(h + 10), Get32(h + 14), keys))
        refused = false;
    }
    if (refused) found.push_back(candidate);
  }
  return found;
}

// Runs the peer tool in a folder; TZ=UTC so DOS times are predictable.
inline void Sh(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && TZ=UTC " + cmd + " >/dev/null 2>&1";
  ASSERT_EQ(test_support::RunShell(full), 0) << cmd;
}

// Everything a run reported.
struct Recorder {
  std::vector<std::pair<std::string, int>> errors;  // file name, id
  std::vector<std::pair<std::string, bool>> ends;   // output path, CRC passed
  std::vector<std::string> prompts;
  std::vector<std::string> answers;  // given in order by OnGetPassword; "" = stop asking

  std::vector<int> Codes() const {
    std::vector<int> c;
    for (auto& e : errors) c.push_back(e.second);
    return c;
  }
  void Attach(TUnBase& z) {
    z.OnError = [this](TAwkMain*, const std::string& fn, const std::string&, int code) {
      errors.emplace_back(fn, code);
    };
    z.OnEnd = [this](TAwkMain*, const std::string& fn, bool ok) { ends.emplace_back(fn, ok); };
    if (!answers.empty())
      z.OnGetPassword = [this](TAwkMain*, const std::string& fn, std::string& pw, bool& again) {
        prompts.push_back(fn);
        size_t i = prompts.size() - 1;
        if (i >= answers.size() || answers[i].empty())
          again = false;
        else
          pw = answers[i];
      };
  }
};

}  // namespace zip_test
