// Inflate speed: ours against zlib and libdeflate on ~100 MB of system files, compressed by
// zlib at level 6 as 1 MB streams and as one big stream. Prints MB/s and ratios.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/codec/entry_io.h"
#include "engine/codec/inflate.h"
#include "engine/crc.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr size_t kPartCap = 50u << 20;  // headers (text) and shared libraries (binary), 50 MB each
constexpr size_t kChunk = 1u << 20;
constexpr int kReps = 7;

// Regular files under root in sorted order, appended until cap bytes are gathered.
void Gather(const fs::path& root, bool (*want)(const fs::path&), size_t cap, Bytes& out) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && want(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  const size_t start = out.size();
  for (const auto& f : files) {
    std::ifstream s(f, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    const size_t room = cap - (out.size() - start);
    out.insert(out.end(), b.begin(), b.begin() + static_cast<ptrdiff_t>(std::min(room, b.size())));
    if (out.size() - start >= cap) break;
  }
}

Bytes DeflateRaw(const uint8_t* data, size_t size) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, size));
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = 0;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t left = size;
  int rc;
  do {
    const size_t n = std::min<size_t>(left, 1u << 30);
    z.avail_in = static_cast<uInt>(n);
    left -= n;
    rc = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
  } while (rc == Z_OK);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Stream {
  Bytes packed;
  size_t size;
};

// Counts what arrives (and checks it against the CRC when asked).
class CountingOutput : public engine::EntryOutput {
 public:
  void Write(const uint8_t* src, size_t n) override {
    if (crc) engine::Crc32Buffer(src, static_cast<ptrdiff_t>(n), crcValue);
    count += n;
  }
  bool crc = false;
  uint32_t crcValue = 0xFFFFFFFF;
  uint64_t count = 0;
};

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

uint64_t Ours(engine::Inflater& inf, const std::vector<Stream>& streams, CountingOutput& out) {
  uint64_t total = 0;
  for (const auto& s : streams) {
    engine::MemoryInput in(s.packed);
    total += inf.Inflate(in, out, s.size);
  }
  return total;
}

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

void Libdeflate(libdeflate_decompressor* d, const std::vector<Stream>& streams, Bytes& buf) {
  for (const auto& s : streams) {
    size_t got = 0;
    if (libdeflate_deflate_decompress(d, s.packed.data(), s.packed.size(), buf.data(), s.size, &got) !=
            LIBDEFLATE_SUCCESS ||
        got != s.size)
      std::fprintf(stderr, "libdeflate failed\n");
  }
}

bool Run(const char* name, const std::vector<Stream>& streams, uint32_t wantCrc) {
  uint64_t size = 0, packed = 0, largest = 0;
  for (const auto& s : streams) {
    size += s.size;
    packed += s.packed.size();
    largest = std::max<uint64_t>(largest, s.size);
  }
  engine::Inflater inf;
  CountingOutput check;
  check.crc = true;
  Ours(inf, streams, check);
  const bool ok = check.count == size && ~check.crcValue == wantCrc;

  // The three take turns in every round, so a change in machine load hits them alike; each
  // keeps its best round.
  CountingOutput sink;
  Bytes zbuf(1u << 20);
  Bytes lbuf(largest);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  double ours = 1e99, zlib = 1e99, ldf = 1e99;
  for (int r = 0; r < kReps; ++r) {
    ours = std::min(ours, Seconds([&] { Ours(inf, streams, sink); }));
    zlib = std::min(zlib, Seconds([&] { Zlib(streams, zbuf); }));
    ldf = std::min(ldf, Seconds([&] { Libdeflate(d, streams, lbuf); }));
  }
  libdeflate_free_decompressor(d);

  const double mb = static_cast<double>(size) / 1e6;
  std::printf("%-16s %zu streams, %.1f MB -> %.1f MB packed, output %s\n", name, streams.size(), mb,
              static_cast<double>(packed) / 1e6, ok ? "verified (CRC-32 matches)" : "WRONG");
  std::printf("  ours %8.1f MB/s   zlib %8.1f MB/s   libdeflate %8.1f MB/s\n", mb / ours, mb / zlib,
              mb / ldf);
  std::printf("  ours/zlib %.2f   ours/libdeflate %.2f\n", zlib / ours, ldf / ours);
  return ok;
}

bool TextFile(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".hpp"; }
bool SharedLibrary(const fs::path& p) { return p.filename().string().find(".so") != std::string::npos; }

}  // namespace

int main() {
  Bytes corpus;
  Gather("/usr/include", TextFile, kPartCap, corpus);
  Gather("/usr/lib/x86_64-linux-gnu", SharedLibrary, kPartCap, corpus);
  if (corpus.empty()) {
    std::fprintf(stderr, "no input files found\n");
    return 1;
  }

  std::vector<Stream> chunks, whole;
  for (size_t off = 0; off < corpus.size(); off += kChunk) {
    const size_t n = std::min(kChunk, corpus.size() - off);
    chunks.push_back({DeflateRaw(corpus.data() + off, n), n});
  }
  whole.push_back({DeflateRaw(corpus.data(), corpus.size()), corpus.size()});
  const uint32_t crc = engine::Crc32Of(corpus.data(), corpus.size());

  bool ok = Run("1 MB streams", chunks, crc);
  ok = Run("one stream", whole, crc) && ok;
  return ok ? 0 : 1;
}
