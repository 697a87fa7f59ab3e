// Lists a ZIP of 100,000 stored entries with `arcprobe list`, `zipinfo` and `7zz l` and prints the
// whole-process wall times (best of three) and our time as a ratio of each peer's.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/list/stored_zip.h"

namespace {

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
    std::vector<uint8_t> bytes = StoredZip(kEntries);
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
