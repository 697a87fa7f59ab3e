// Lists stored ZIPs of 10,000, 100,000 and 1,000,000 entries with `arcprobe list` (mask "*.*",
// as the explorer lists) and with `unzip -l`, `zipinfo` and `7zz l`, rounds interleaved; prints
// each whole-process wall time as the median with min-max, and ours as a ratio of each peer's.
//   bench_list [ROUNDS]
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/list/stored_zip.h"

namespace {

double Seconds(const std::string& cmd) {
  int rc = 0;
  const double s = bench::Time([&] { rc = std::system((cmd + " >/dev/null 2>&1").c_str()); });
  if (rc != 0) {
    std::fprintf(stderr, "bench_list: failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  return s;
}

// The archive of `entries` stored entries, written once and checked by an independent reader.
std::string Archive(int entries) {
  const std::string dir = PARCELON_BENCH_DIR, zip = dir + "/entries-" + std::to_string(entries) + ".zip";
  struct stat st;
  if (::stat(zip.c_str(), &st) == 0) return zip;
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::vector<uint8_t> bytes = StoredZip(entries);
  FILE* f = std::fopen(zip.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
  std::fclose(f);
  if (std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "bench_list: unzip -tq rejects %s\n", zip.c_str());
    std::remove(zip.c_str());
    std::exit(1);
  }
  return zip;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  for (int entries : {10000, 100000, 1000000}) {
    const std::string zip = Archive(entries);
    // Our listing must be whole for its time to mean anything.
    const std::string count = "test \"$(" + std::string(PARCELON_ARCPROBE) + " list '" + zip + "' | wc -l)\" = " +
                              std::to_string(entries);
    if (std::system(count.c_str()) != 0) {
      std::fprintf(stderr, "bench_list: arcprobe list does not show %d entries\n", entries);
      return 1;
    }
    struct Contender {
      const char* name;
      std::string command;
      bench::Samples times;
    } contenders[] = {
        {"arcprobe list", std::string(PARCELON_ARCPROBE) + " list '" + zip + "'", {}},
        {"unzip -l", "unzip -l '" + zip + "'", {}},
        {"zipinfo", "zipinfo '" + zip + "'", {}},
        {"7zz l", "7zz l '" + zip + "'", {}},
    };
    for (int r = 0; r < rounds; ++r)
      for (Contender& c : contenders) c.times.seconds.push_back(Seconds(c.command));
    std::printf("%d stored entries, %d rounds, median (min-max)\n", entries, rounds);
    for (const Contender& c : contenders) {
      bench::PrintRow(c.name, c.times, 0);
      if (&c != &contenders[0])
        std::printf("    ours / %s: %.2fx (%.2f-%.2f)\n", c.name, contenders[0].times.Median() / c.times.Median(),
                    contenders[0].times.Min() / c.times.Max(), contenders[0].times.Max() / c.times.Min());
    }
  }
  return 0;
}
