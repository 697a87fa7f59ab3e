#pragma once
#include "tests/builders/file_bytes.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
// Helpers shared by the lister tests: run a listing and keep what it reported.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/date_time.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/arc_lister.h"

namespace lister_test {

struct Row {
  std::string name;  // with "/" separators
  int64_t unpacked = 0, packed = 0;
  std::string method;
  int methodCode = -1;
  uint32_t crc = 0;
  std::string date;
  int ratio = 0;
  std::string comment;
  bool hasComment = false;
};

struct Listing {
  std::vector<Row> rows;
  std::vector<int> filenums;
  std::vector<int> errors;  // every OnError id, warnings included
  std::optional<std::string> archiveComment;
  int totalsCount = -1;
  int64_t totalPacked = 0, totalUnpacked = 0;
  int activations = 0, deactivations = 0;
  engine::TArcType type = engine::TArcType::NA;
};

inline Listing List(const std::string& path, const std::string& spec = "*.*",
                    engine::TOnError extraOnError = {}) {
  Listing out;
  engine::TArcLister L;
  L.FileSpec = spec;
  L.OnRead = [&](engine::TAwkMain*, int n) {
    Row r;
    r.name = engine::ConvertSlashes(L.FileName);
    r.unpacked = L.UnpackedSize;
    r.packed = L.PackedSize;
    r.method = L.MethodName;
    r.methodCode = L.MethodCode;
    r.crc = L.CRC;
    r.date = engine::FormatDateTime(L.FileDate);
    r.ratio = L.Ratio;
    if (L.FileComment) r.comment = *L.FileComment, r.hasComment = true;
    if (L.ArchiveComment) out.archiveComment = *L.ArchiveComment;
    out.rows.push_back(r);
    out.filenums.push_back(n);
  };
  L.OnTotals = [&](engine::TAwkMain*, int n) {
    out.totalsCount = n;
    out.totalPacked = L.PackedSize;
    out.totalUnpacked = L.UnpackedSize;
  };
  L.OnActivate = [&](engine::TAwkMain*) { ++out.activations; };
  L.OnDeactivate = [&](engine::TAwkMain*) { ++out.deactivations; };
  L.OnError = [&](engine::TAwkMain* s, const std::string& fn, const std::string& vol, int id) {
    out.errors.push_back(id);
    if (extraOnError) extraOnError(s, fn, vol, id);
  };
  L.SetArchiveFile(path);
  out.type = L.ArcType;
  L.ListArchive();
  return out;
}

// Output of a shell command (the peer tools).
inline std::string Shell(const std::string& cmd) { return test_support::ShellOutput(cmd); }

// Same name as before (inside TEST bodies write lister_test::Run or Shell: gtest has a Run too).
inline std::string Run(const std::string& cmd) { return Shell(cmd); }

using test_support::Quote;

inline std::vector<char> ReadFile(const std::string& path) {
  const std::string text = test_support::ReadText(path);
  return {text.begin(), text.end()};
}

inline void WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using TempDir = test_support::TempFolder;

// Peers print local times; both sides read dates in UTC.
inline void UseUtc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

// Entries as `lsar -L` describes them: name, sizes, date (seconds, UTC) and the format's CRC.
inline std::vector<Row> LsarRows(const std::string& archive) {
  std::vector<Row> rows;
  std::istringstream in(Shell("lsar -L " + Quote(archive) + " 2>/dev/null"));
  std::string line;
  bool first = true;
  auto value = [&line] {
    auto c = line.find(':');
    auto v = line.find_first_not_of(' ', c + 1);
    return v == std::string::npos ? std::string() : line.substr(v);
  };
  // "205 KB (204831 bytes)" or "17 bytes"
  auto bytes = [](const std::string& v) -> int64_t {
    auto p = v.find('(');
    return std::stoll(p == std::string::npos ? v : v.substr(p + 1));
  };
  while (std::getline(in, line)) {
    if (first) {  // "archive: FORMAT"
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] != ' ') {
      rows.emplace_back();
      continue;
    }
    if (rows.empty()) continue;
    Row& r = rows.back();
    std::string key = line.substr(0, line.find(':'));
    key = key.substr(key.find_first_not_of(' '));
    if (key == "Name") r.name = value();
    else if (key == "Size") r.unpacked = bytes(value());
    else if (key == "Compressed size") r.packed = bytes(value());
    else if (key == "Last modified") r.date = value().substr(0, 19);
    else if (key == "Compression type") r.method = value();
    else if (key.find("CRC") != std::string::npos) r.crc = static_cast<uint32_t>(std::stoul(value(), nullptr, 16));
    else if (key == "Is a directory") r.comment = "dir";
  }
  return rows;
}

// One damaged copy of an archive: cut to `at` bytes (mask 0), or the byte at `at` changed by
// xor with mask.
struct Damage {
  size_t at = 0;
  uint8_t mask = 0;
  bool IsCut() const { return mask == 0; }
  std::string What() const {
    return (IsCut() ? "cut at " : "byte flipped at ") + std::to_string(at);
  }
};

inline std::vector<Damage> Cuts(const std::vector<size_t>& lengths) {
  std::vector<Damage> out;
  for (size_t n : lengths) out.push_back({n, 0});
  return out;
}

// Lists each damaged copy of `bytes`, written to `copy` (its name gives the type and volume
// names). Every walk must end as it began (OnDeactivate after OnActivate); check judges the rest.
inline void ListDamagedCopies(const std::string& copy, const std::vector<char>& bytes,
                              const std::vector<Damage>& damages,
                              const std::function<void(const Listing&, const Damage&)>& check = {}) {
  for (const Damage& d : damages) {
    std::vector<char> b = bytes;
    if (d.IsCut()) b.resize(std::min(d.at, b.size()));
    else b.at(d.at) = static_cast<char>(b.at(d.at) ^ d.mask);
    WriteFile(copy, b);
    SCOPED_TRACE(copy + " " + d.What());
    const Listing l = List(copy);
    EXPECT_EQ(l.activations, l.deactivations);
    if (check) check(l, d);
  }
}

}  // namespace lister_test
