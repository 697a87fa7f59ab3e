// Lists a ZIP of 100,000 stored entries with `arcprobe list`, `zipinfo` and `7zz l` and prints the
// whole-process wall times (best of three) and our time as a ratio of each peer's.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/crc.h"

namespace {

constexpr int kEntries = 100000;

struct Writer {
  std::vector<uint8_t> out;
  void U16(uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
  void Bytes(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
};

// A stored zip: local headers and data, the central directory, and (more than 65,535 entries)
// the Zip64 end record and locator before the classic end record.
std::vector<uint8_t> StoredZip() {
  Writer w;
  struct Entry {
    std::string name;
    uint32_t crc, size, offset;
  };
  std::vector<Entry> entries;
  const uint32_t dosTime = (10 << 11) | (20 << 5) | 15, dosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;
  for (int i = 0; i < kEntries; ++i) {
    char name[48], data[48];
    std::snprintf(name, sizeof name, "folder%03d/entry%06d.txt", i / 1000, i);
    int n = std::snprintf(data, sizeof data, "contents of entry %d\n", i);
    Entry e{name, engine::Crc32Of(data, static_cast<size_t>(n)), static_cast<uint32_t>(n),
            static_cast<uint32_t>(w.out.size())};
    w.U32(0x04034B50), w.U16(10), w.U16(0), w.U16(0), w.U16(dosTime), w.U16(dosDate);
    w.U32(e.crc), w.U32(e.size), w.U32(e.size), w.U16(static_cast<uint32_t>(e.name.size())), w.U16(0);
    w.Bytes(e.name), w.Bytes(std::string(data, static_cast<size_t>(n)));
    entries.push_back(e);
  }
  const uint64_t central = w.out.size();
  for (const Entry& e : entries) {
    w.U32(0x02014B50), w.U16(0x031E), w.U16(10), w.U16(0), w.U16(0), w.U16(dosTime), w.U16(dosDate);
    w.U32(e.crc), w.U32(e.size), w.U32(e.size), w.U16(static_cast<uint32_t>(e.name.size()));
    w.U16(0), w.U16(0), w.U16(0), w.U16(0), w.U32(0100644u << 16), w.U32(e.offset);
    w.Bytes(e.name);
  }
  const uint64_t centralSize = w.out.size() - central, zip64End = w.out.size();
  w.U32(0x06064B50), w.U64(44), w.U16(0x031E), w.U16(45), w.U32(0), w.U32(0);
  w.U64(kEntries), w.U64(kEntries), w.U64(centralSize), w.U64(central);
  w.U32(0x07064B50), w.U32(0), w.U64(zip64End), w.U32(1);
  w.U32(0x06054B50), w.U16(0), w.U16(0), w.U16(0xFFFF), w.U16(0xFFFF);
  w.U32(static_cast<uint32_t>(centralSize)), w.U32(static_cast<uint32_t>(central)), w.U16(0);
  return w.out;
}

double Seconds(const std::string& cmd) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
      std::fprintf(stderr, "bench_list: failed: %s\n", cmd.c_str());
      std::exit(1);
    }
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main() {
  const std::string dir = PARCELON_BENCH_DIR, zip = dir + "/entries-100000.zip";
  struct stat st;
  if (::stat(zip.c_str(), &st) != 0) {
    std::system(("mkdir -p '" + dir + "'").c_str());
    std::vector<uint8_t> bytes = StoredZip();
    FILE* f = std::fopen(zip.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    std::fclose(f);
    // Checked once by an independent reader before it is timed.
    if (std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()) != 0) {
      std::fprintf(stderr, "bench_list: unzip -tq rejects %s\n", zip.c_str());
      std::remove(zip.c_str());
      return 1;
    }
  }
  // Our listing must be whole for its time to mean anything.
  std::string count = "test \"$(" + std::string(PARCELON_ARCPROBE) + " list '" + zip + "' | wc -l)\" = " +
                      std::to_string(kEntries);
  if (std::system(count.c_str()) != 0) {
    std::fprintf(stderr, "bench_list: arcprobe list does not show %d entries\n", kEntries);
    return 1;
  }
  const double ours = Seconds(std::string(PARCELON_ARCPROBE) + " list '" + zip + "'");
  const double zipinfo = Seconds("zipinfo '" + zip + "'");
  const double sevenZip = Seconds("7zz l '" + zip + "'");
  std::printf("archive: %s (%d stored entries)\n", zip.c_str(), kEntries);
  std::printf("arcprobe list %8.3f s\n", ours);
  std::printf("zipinfo       %8.3f s   ratio arcprobe/zipinfo %.2f\n", zipinfo, ours / zipinfo);
  std::printf("7zz l         %8.3f s   ratio arcprobe/7zz     %.2f\n", sevenZip, ours / sevenZip);
  return 0;
}
