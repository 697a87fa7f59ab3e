// CRC-32 speed: ours (each routine this processor runs, and the one Crc32Buffer picks) against
// zlib's crc32 and libdeflate's, on one 64 MB buffer and on the same bytes in 32 KB pieces, as
// the extractors feed it. Rounds interleave the contenders; medians with min-max, ratios of the
// medians. Every result is checked against zlib's before anything is timed.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "engine/crc.h"
#include "engine/crc_fold.h"

namespace {

constexpr size_t kSize = 64u << 20;
constexpr int kRounds = 15;

struct Contender {
  std::string name;
  std::function<uint32_t(const uint8_t*, size_t)> crc;  // standard CRC-32 of a buffer
  bench::Samples samples;
};

uint32_t InPieces(const std::function<uint32_t(const uint8_t*, size_t, uint32_t)>& step, const uint8_t* p,
                  size_t n, size_t piece) {
  uint32_t c = 0;
  for (size_t off = 0; off < n; off += piece) c = step(p + off, std::min(piece, n - off), c);
  return c;
}

bool Compare(const char* title, const std::vector<uint8_t>& data, size_t piece) {
  std::vector<Contender> all;
  // Every step below takes and gives the finished CRC (zlib's convention).
  std::vector<std::pair<std::string, std::function<uint32_t(const uint8_t*, size_t, uint32_t)>>> steps;
  steps.emplace_back("Crc32Buffer", [](const uint8_t* p, size_t n, uint32_t c) {
    uint32_t r = ~c;
    engine::Crc32Buffer(p, static_cast<ptrdiff_t>(n), r);
    return ~r;
  });
  for (const auto& v : engine::CrcVariants())
    if (v.supported())
      steps.emplace_back(std::string("  ") + v.name,
                         [f = v.crc32](const uint8_t* p, size_t n, uint32_t c) { return ~f(p, n, ~c); });
  steps.emplace_back("zlib", [](const uint8_t* p, size_t n, uint32_t c) {
    return static_cast<uint32_t>(crc32(c, p, static_cast<uInt>(n)));
  });
  steps.emplace_back("libdeflate", [](const uint8_t* p, size_t n, uint32_t c) { return libdeflate_crc32(c, p, n); });
  for (auto& [name, step] : steps)
    all.push_back({name, [step, piece](const uint8_t* p, size_t n) { return InPieces(step, p, n, piece); }, {}});

  const uint32_t want = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  bool ok = true;
  for (auto& c : all)
    if (c.crc(data.data(), data.size()) != want) {
      std::fprintf(stderr, "bench_crc: %s gives a wrong CRC\n", c.name.c_str());
      ok = false;
    }
  if (!ok) return false;
  volatile uint32_t sinkhole = 0;
  for (int r = 0; r < kRounds; ++r)
    for (auto& c : all) c.samples.seconds.push_back(bench::Time([&] { sinkhole = c.crc(data.data(), data.size()); }));

  std::printf("%s: %zu MB, %d rounds, median (min-max)\n", title, data.size() >> 20, kRounds);
  const bench::Samples& ours = all[0].samples;
  for (auto& c : all) bench::PrintRow(c.name.c_str(), c.samples, static_cast<double>(data.size()));
  for (auto& c : all)
    if (c.name == "zlib" || c.name == "libdeflate")
      std::printf("  ours/%s %.2f\n", c.name.c_str(), ours.Median() / c.samples.Median());
  return true;
}

}  // namespace

int main() {
  std::vector<uint8_t> data(kSize);
  std::mt19937_64 gen(7);
  for (size_t i = 0; i < kSize; i += 8) {
    const uint64_t v = gen();
    std::memcpy(data.data() + i, &v, 8);
  }
  bool ok = Compare("CRC-32, one buffer", data, kSize);
  ok = Compare("CRC-32, 32 KB pieces", data, 32 * 1024) && ok;
  return ok ? 0 : 1;
}
