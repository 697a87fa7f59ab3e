#pragma once
// The peers' own listings of an archive (arj, nomarch, tar, lsar, zipinfo) as rows, and the
// comparisons of our rows with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/builders/sample_archives.h"
#include "tests/engine/lister_support.h"

namespace lister_test {

inline std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes a hand-made sample archive into dir under its format's extension, for the peers to read.
inline std::string WriteSample(const TempDir& dir, const std::string& format, const std::string& name = "") {
  const std::string path = dir / (name.empty() ? "sample." + format : name);
  WriteFile(path, Bytes(testbuild::SampleArchive(format)));
  return path;
}

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// `arj v -v -y`: every volume of a set; the parts of an entry that goes on in the next volume
// are summed, as the lister reports them; folders left out.
inline std::vector<Row> ArjRows(const std::string& arj) {
  std::vector<Row> rows;
  std::istringstream in(Shell("arj v -v -y " + Quote(arj) + " 2>/dev/null"));
  std::string line, name;
  size_t methodColumn = std::string::npos;
  while (std::getline(in, line)) {
    if (auto p = line.find("BPMGS"); p != std::string::npos) methodColumn = p + 2;
    if (line.size() > 5 && line[3] == ')' && line[4] == ' ' && isdigit(line[0])) {
      name = line.substr(5);
      continue;
    }
    if (name.empty()) continue;
    auto w = Words(line);
    // Folder entries are no rows of the lister.
    if (w.size() > 7 && w[7][0] == 'd') {
      name.clear();
      continue;
    }
    // The last column marks parts: ">" goes on, "<" continues, "*" both.
    const auto last = line.find_last_not_of(' ');
    const char mark = last != std::string::npos && std::string("<>*").find(line[last]) != std::string::npos ? line[last] : ' ';
    Row r;
    r.name = name;
    r.unpacked = std::stoll(w[2]);
    r.packed = std::stoll(w[3]);
    r.date = "20" + w[5] + " " + w[6];
    r.methodCode = line[methodColumn] - '0';
    if ((mark == '<' || mark == '*') && !rows.empty() && rows.back().name == name) {
      rows.back().unpacked += r.unpacked;
      rows.back().packed += r.packed;
      rows.back().comment = "split";
    } else {
      rows.push_back(r);
      if (mark == '>') rows.back().comment = "split";
    }
    name.clear();
  }
  return rows;
}

// `nomarch -lv`: name, method number, sizes, CRC-16 (minutes only: seconds come from lsar).
inline std::vector<Row> NomarchRows(const std::string& arc) {
  std::vector<Row> rows;
  std::istringstream in(Shell("nomarch -lv " + Quote(arc) + " 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Row r;
    r.name = Words(line.substr(0, tab))[0];
    auto w = Words(line.substr(tab + 1));
    r.methodCode = std::stoi(w[0]);
    r.packed = std::stoll(w[2]);
    r.unpacked = std::stoll(w[3]);
    r.date = w[4] + " " + w[5];
    r.crc = static_cast<uint32_t>(std::stoul(w[6], nullptr, 16));
    rows.push_back(r);
  }
  return rows;
}

// `tar tvf --full-time` (TZ=UTC): size, date and name of the files and hard links (the rows a
// listing shows), link targets cut off.
inline std::vector<Row> TarRows(const std::string& tar) {
  std::vector<Row> rows;
  std::istringstream in(Shell("tar tvf " + Quote(tar) + " --full-time 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string perm, owner, size, date, time;
    ls >> perm >> owner >> size >> date >> time;
    std::string name;
    std::getline(ls, name);
    // Columns are padded (pax times may carry a fraction): the name starts after the blanks.
    name = name.substr(std::min(name.size(), name.find_first_not_of(' ')));
    if (perm[0] != '-' && perm[0] != 'h') continue;
    if (perm[0] == 'h') name = name.substr(0, name.find(" link to "));
    Row r;
    r.name = name;
    r.unpacked = r.packed = std::stoll(size);
    r.date = date + " " + time.substr(0, 8);
    rows.push_back(r);
  }
  return rows;
}

inline std::vector<std::string> Names(const std::vector<Row>& rows) {
  std::vector<std::string> n;
  for (const auto& r : rows) n.push_back(r.name);
  return n;
}

// `lsar -L` entries as key/value maps (first-level keys only).
inline std::vector<std::map<std::string, std::string>> LsarEntries(const std::string& path) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(Run("TZ=UTC lsar -L " + Quote(path) + " 2>/dev/null"));
  std::string line;
  std::getline(in, line);  // "file: format"
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      out.emplace_back();
      continue;
    }
    if (out.empty() || line.size() < 3 || line[2] == ' ') continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(' ', colon + 1);
    out.back()[line.substr(2, colon - 2)] = value == std::string::npos ? "" : line.substr(value);
  }
  return out;
}

inline bool HaveTool(const std::string& tool) { return !Run("command -v " + tool).empty(); }

// Size in bytes from lsar's "14 bytes" or "13.9 KB (13893 bytes)".
inline int64_t LsarSize(const std::string& v) {
  const auto paren = v.find('(');
  return std::stoll(paren == std::string::npos ? v : v.substr(paren + 1));
}

// The CRC that lsar shows under a format-specific key.
inline uint32_t LsarCrc(const std::map<std::string, std::string>& e) {
  for (const auto& [key, value] : e)
    if (key.size() > 5 && (key.ends_with("CRC16") || key.ends_with("CRC32"))) return std::stoul(value, nullptr, 16);
  return 0;
}

inline bool LsarIsFolder(const std::map<std::string, std::string>& e) {
  auto it = e.find("Is a directory");
  return it != e.end() && it->second == "Yes";
}

// Compares our rows with lsar's, field by field; packed sizes only where the format keeps them.
inline void ExpectSameAsLsar(const std::string& path, const Listing& l, bool comparePacked) {
  std::vector<std::map<std::string, std::string>> entries;
  for (auto& e : LsarEntries(path))
    if (!LsarIsFolder(e)) entries.push_back(e);
  ASSERT_EQ(l.rows.size(), entries.size()) << path;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const Row& r = l.rows[i];
    EXPECT_EQ(r.name, e.at("Name")) << path;
    EXPECT_EQ(r.unpacked, LsarSize(e.at("Size"))) << path << " " << r.name;
    EXPECT_EQ(r.date, e.at("Last modified").substr(0, 19)) << path << " " << r.name;
    if (comparePacked) {
      EXPECT_EQ(r.packed, LsarSize(e.at("Compressed size"))) << path << " " << r.name;
      EXPECT_EQ(r.crc, LsarCrc(e)) << path << " " << r.name;
    }
    if (e.count("Comment")) {
      EXPECT_EQ(r.comment, e.at("Comment")) << path << " " << r.name;
    }
  }
}

// Entries as `zipinfo -v` reports them (the stored DOS time, folder entries left out: the
// lister's file mask never matches a folder name).
inline std::vector<Row> ZipinfoRows(const std::string& zip) {
  static const std::map<std::string, std::string> kMonths = {
      {"Jan", "01"}, {"Feb", "02"}, {"Mar", "03"}, {"Apr", "04"}, {"May", "05"}, {"Jun", "06"},
      {"Jul", "07"}, {"Aug", "08"}, {"Sep", "09"}, {"Oct", "10"}, {"Nov", "11"}, {"Dec", "12"}};
  std::vector<Row> rows;
  std::istringstream in(Shell("zipinfo -v " + Quote(zip) + " 2>/dev/null"));
  std::string line, method, subtype;
  bool expectName = false;
  auto value = [&line] {
    auto c = line.find(':');
    std::string v = line.substr(c + 1);
    return v.substr(v.find_first_not_of(' '));
  };
  auto finish = [&] {
    if (rows.empty()) return;
    Row& r = rows.back();
    if (method == "none (stored)") r.method = "Stored";
    else if (method == "deflated")
      r.method = subtype == "normal" ? "DeflateN" : subtype == "maximum" ? "DeflateX" : subtype == "fast" ? "DeflateF" : "DeflateS";
    else if (method == "shrunk") r.method = "Shrunk";
    else if (method == "imploded") r.method = "Imploded";
    else r.method = "Unknown";
    method.clear(), subtype.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("Central directory entry #", 0) == 0) {
      finish();
      rows.emplace_back();
      expectName = true;
      continue;
    }
    if (rows.empty()) continue;
    Row& r = rows.back();
    // The name is the last line before the local header's offset (notes may come first).
    if (expectName && line.size() > 2 && line.find_first_not_of(' ') == 2 &&
        line.find("offset of local header") == std::string::npos) {
      r.name = line.substr(2);
    } else if (line.find("offset of local header") != std::string::npos) {
      expectName = false;
    } else if (line.find("compression method:") != std::string::npos) {
      method = value();
    } else if (line.find("compression sub-type (deflation):") != std::string::npos) {
      subtype = value();
    } else if (line.find("(DOS date/time):") != std::string::npos) {
      // "2021 Jun 15 10:20:30"
      std::istringstream v(value());
      std::string y, m, d, t;
      v >> y >> m >> d >> t;
      r.date = y + "-" + kMonths.at(m) + "-" + (d.size() == 1 ? "0" + d : d) + " " + t;
    } else if (line.find("32-bit CRC value (hex):") != std::string::npos) {
      r.crc = static_cast<uint32_t>(std::stoul(value(), nullptr, 16));
    } else if (line.find("  compressed size:") != std::string::npos) {
      r.packed = std::stoll(value());
    } else if (line.find("uncompressed size:") != std::string::npos) {
      r.unpacked = std::stoll(value());
    }
  }
  finish();
  std::vector<Row> files;
  for (const Row& r : rows)
    if (!r.name.empty() && r.name.back() != '/') files.push_back(r);
  return files;
}

inline void ExpectSameRows(const std::vector<Row>& ours, const std::vector<Row>& peer, const std::string& what) {
  ASSERT_EQ(ours.size(), peer.size()) << what;
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(what + ": " + peer[i].name);
    EXPECT_EQ(ours[i].name, peer[i].name);
    EXPECT_EQ(ours[i].unpacked, peer[i].unpacked);
    EXPECT_EQ(ours[i].packed, peer[i].packed);
    EXPECT_EQ(ours[i].method, peer[i].method);
    EXPECT_EQ(ours[i].crc, peer[i].crc);
    EXPECT_EQ(ours[i].date, peer[i].date);
  }
}

}  // namespace lister_test
