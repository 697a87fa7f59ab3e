// Inflate speed: ours against zlib and libdeflate on three kinds of data (C headers, shared
// libraries, generated log lines; 32 MB each), compressed by zlib at level 6 as one stream and
// as 64 KB streams. The three take turns round by round; prints medians with min-max, MB/s and
// the time ratios of the medians (ours/peer, below 1 is faster).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "engine/codec/inflate.h"
#include "engine/core/entry_io.h"
#include "engine/crc.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// At 32 MB per corpus and 64 KB per small stream, each corpus yields 512 small streams and one
// whole stream.
constexpr size_t kPartCap = 32u << 20;
constexpr size_t kSmallStream = 64u << 10;
constexpr int kRounds = 9;

// Regular files under root in sorted order, appended until cap bytes are gathered.
void Gather(const fs::path& root, bool (*want)(const fs::path&), size_t cap, Bytes& out) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads turn a failed step into the end of the walk instead of an exception,
  // so an unreadable tree just yields fewer files.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && want(it->path())) files.push_back(it->path());
  }
  // Sorting makes the gathered bytes independent of directory order, so repeated runs on one
  // machine get the same input.
  std::sort(files.begin(), files.end());
  const size_t start = out.size();
  for (const auto& f : files) {
    std::ifstream s(f, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    // Room is counted from where this call began, so earlier contents of out do not count; with
    // 31.9 MB gathered, a 1 MB file adds only 0.1 MB.
    const size_t room = cap - (out.size() - start);
    out.insert(out.end(), b.begin(), b.begin() + static_cast<ptrdiff_t>(std::min(room, b.size())));
    if (out.size() - start >= cap) break;
  }
}

Bytes DeflateRaw(const uint8_t* data, size_t size) {
  z_stream z{};
  // Window bits of -15 give a raw deflate stream with no header or trailer, at level 6;
  // deflateBound sizes the output so that it never needs to grow.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, size));
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = 0;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t left = size;
  int rc;
  do {
    // avail_in is a uInt, so the input is fed in pieces of at most 1 GiB, and Z_FINISH is passed
    // only with the last piece; deflate advances next_in itself.
    const size_t n = std::min<size_t>(left, 1u << 30);
    z.avail_in = static_cast<uInt>(n);
    left -= n;
    rc = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
  } while (rc == Z_OK);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The raw deflate bytes and the size they must inflate to.
struct Stream {
  Bytes packed;
  size_t size;
};

// Counts what arrives (and checks it against the CRC when asked).
class CountingOutput : public engine::EntryOutput {
 public:
  // The CRC is kept in running form, starting from 0xFFFFFFFF; Run complements it at the end
  // before comparing.
  void Write(const uint8_t* src, size_t n) override {
    if (crc) engine::Crc32Buffer(src, static_cast<ptrdiff_t>(n), crcValue);
    count += n;
  }
  bool crc = false;
  uint32_t crcValue = 0xFFFFFFFF;
  uint64_t count = 0;
};

// One Inflater is reused across all streams, each read from its own MemoryInput and given its
// expected size.
uint64_t Ours(engine::Inflater& inf, const std::vector<Stream>& streams, CountingOutput& out) {
  uint64_t total = 0;
  for (const auto& s : streams) {
    engine::MemoryInput in(s.packed);
    total += inf.Inflate(in, out, s.size);
  }
  return total;
}

// A fresh z_stream per stream; each pass overwrites the same 1 MB buffer, so the output is decoded
// but not kept. A failure is only printed and does not change Run's result.
void Zlib(const std::vector<Stream>& streams, Bytes& buf) {
  for (const auto& s : streams) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<uint8_t*>(s.packed.data());
    z.avail_in = static_cast<uInt>(s.packed.size());
    int rc;
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      rc = inflate(&z, Z_NO_FLUSH);
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END || z.total_out != s.size) std::fprintf(stderr, "zlib failed\n");
    inflateEnd(&z);
  }
}

// libdeflate needs the whole output at once, so the buffer must hold the largest stream, and the
// exact size is passed.
void Libdeflate(libdeflate_decompressor* d, const std::vector<Stream>& streams, Bytes& buf) {
  for (const auto& s : streams) {
    size_t got = 0;
    if (libdeflate_deflate_decompress(d, s.packed.data(), s.packed.size(), buf.data(), s.size, &got) !=
            LIBDEFLATE_SUCCESS ||
        got != s.size)
      std::fprintf(stderr, "libdeflate failed\n");
  }
}

bool Run(const std::string& name, const std::vector<Stream>& streams, uint32_t wantCrc) {
  uint64_t size = 0, packed = 0, largest = 0;
  for (const auto& s : streams) {
    size += s.size;
    packed += s.packed.size();
    largest = std::max<uint64_t>(largest, s.size);
  }
  engine::Inflater inf;
  CountingOutput check;
  check.crc = true;
  // Only our output is checked for size and CRC before timing, so ok reflects ours alone.
  Ours(inf, streams, check);
  const bool ok = check.count == size && ~check.crcValue == wantCrc;

  CountingOutput sink;
  Bytes zbuf(1u << 20);
  Bytes lbuf(largest);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  bench::Samples ours, zlib, ldf;
  // The order within a round is always ours, then zlib, then libdeflate.
  for (int r = 0; r < kRounds; ++r) {
    ours.seconds.push_back(bench::Time([&] { Ours(inf, streams, sink); }));
    zlib.seconds.push_back(bench::Time([&] { Zlib(streams, zbuf); }));
    ldf.seconds.push_back(bench::Time([&] { Libdeflate(d, streams, lbuf); }));
  }
  libdeflate_free_decompressor(d);

  const double bytes = static_cast<double>(size);
  std::printf("%-26s %zu streams, %.1f MB -> %.1f MB packed, output %s\n", name.c_str(), streams.size(), bytes / 1e6,
              static_cast<double>(packed) / 1e6, ok ? "verified (CRC-32 matches)" : "WRONG");
  bench::PrintRow("ours", ours, bytes);
  bench::PrintRow("zlib", zlib, bytes);
  bench::PrintRow("libdeflate", ldf, bytes);
  std::printf("  time ours/zlib %.2f   ours/libdeflate %.2f\n", ours.Median() / zlib.Median(),
              ours.Median() / ldf.Median());
  return ok;
}

bool TextFile(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".hpp"; }
// A match on ".so" anywhere in the name also takes versioned names such as libc.so.6.
bool SharedLibrary(const fs::path& p) { return p.filename().string().find(".so") != std::string::npos; }

// Log lines as services write them: time stamps, hosts, levels, repeated phrases, numbers.
Bytes Logs(size_t size) {
  // INFO fills three of the six slots, so about half of the lines are INFO.
  static const char* const kLevels[] = {"INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"};
  static const char* const kServices[] = {"sshd", "cron", "kernel", "nginx", "postgres", "systemd", "dockerd"};
  static const char* const kWords[] = {"connection", "accepted", "closed", "from", "user", "request", "GET",
                                       "POST", "/api/v1/items", "status", "took", "ms", "session", "opened",
                                       "timeout", "retrying", "checkpoint", "complete", "bytes", "sent"};
  std::mt19937 gen(42);
  std::string out;
  out.reserve(size + 256);
  // A fixed start time and the fixed seed make the log identical on every run; each line moves t
  // forward by 0 to 899 ms.
  unsigned long long t = 1797292800000ull;
  char line[512];
  while (out.size() < size) {
    t += gen() % 900;
    const time_t sec = static_cast<time_t>(t / 1000);
    std::tm tm{};
    gmtime_r(&sec, &tm);
    int n = std::snprintf(line, sizeof line, "%04d-%02d-%02dT%02d:%02d:%02d.%03lluZ web-%02u %s[%u]: %s", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, t % 1000, static_cast<unsigned>(gen() % 12),
                          kServices[gen() % 7], static_cast<unsigned>(1000 + gen() % 30000), kLevels[gen() % 6]);
    out.append(line, static_cast<size_t>(n));
    // Each line gets 3 to 11 words, about a quarter of them numbers.
    for (unsigned w = 3 + gen() % 9; w; --w) {
      out += ' ';
      if (gen() % 4 == 0)
        out += std::to_string(gen() % 100000);
      else
        out += kWords[gen() % 20];
    }
    out += '\n';
  }
  // The last line overshoots the target size, so it is cut to leave exactly `size` bytes.
  out.resize(size);
  return Bytes(out.begin(), out.end());
}

}  // namespace

// An optional argument picks the rows whose name contains it (e.g. "binaries, 64"); all by default.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  auto wanted = [&](const std::string& row) { return only.empty() || row.find(only) != std::string::npos; };
  struct Corpus {
    std::string name;
    Bytes bytes;
  } corpora[3] = {{"text", {}}, {"binaries", {}}, {"logs", Logs(kPartCap)}};
  Gather("/usr/include", TextFile, kPartCap, corpora[0].bytes);
  Gather("/usr/lib/x86_64-linux-gnu", SharedLibrary, kPartCap, corpora[1].bytes);
  bool ok = true;
  for (const auto& c : corpora) {
    // A corpus is skipped only when neither of its rows is wanted; "logs" runs both log rows,
    // while "64" runs the 64 KB rows of all three corpora.
    if (!wanted(c.name + ", one stream") && !wanted(c.name + ", 64 KB streams")) continue;
    // An empty corpus, for example from a missing directory, ends the benchmark with status 1.
    if (c.bytes.empty()) {
      std::fprintf(stderr, "bench_inflate: no input for %s\n", c.name.c_str());
      return 1;
    }
    std::vector<Stream> small, whole;
    for (size_t off = 0; off < c.bytes.size(); off += kSmallStream) {
      const size_t n = std::min(kSmallStream, c.bytes.size() - off);
      small.push_back({DeflateRaw(c.bytes.data() + off, n), n});
    }
    whole.push_back({DeflateRaw(c.bytes.data(), c.bytes.size()), c.bytes.size()});
    // Both layouts hold the same bytes in the same order, so one CRC serves both rows.
    const uint32_t crc = engine::Crc32Of(c.bytes.data(), c.bytes.size());
    // Run is called before `&& ok` is evaluated, so an earlier failure does not skip the later
    // rows.
    if (wanted(c.name + ", one stream")) ok = Run(c.name + ", one stream", whole, crc) && ok;
    if (wanted(c.name + ", 64 KB streams")) ok = Run(c.name + ", 64 KB streams", small, crc) && ok;
  }
  return ok ? 0 : 1;
}
