// The walk-throughs' camera: reads the root window of $DISPLAY straight from the X server and
// saves it as a PNG. With --quiet it first waits until the screen stops changing (two reads
// 100 ms apart alike, at most 5 s by the clock), so that a screenshot shows what the last key
// or click changed. One small process per screenshot, where an image tool started three times
// (twice to compare, once to save) cost the walk-throughs more processor time than the
// programs they drive. It links only xcb and zlib: a process that loads the Qt libraries
// spends more time starting than reading the screen.
// Usage: screen_grab [--quiet] [FILE.png]
#include <xcb/xcb.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

// One read of the whole root window, 32 bits a pixel (the session's Xvfb runs at depth 24),
// kept in the reply the X library allocated.
struct Screen {
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply{nullptr, &std::free};
  const unsigned char* pixels = nullptr;
  int length = 0;

  bool SameAs(const Screen& other) const {
    return length == other.length && std::memcmp(pixels, other.pixels, std::size_t(length)) == 0;
  }
};

bool Read(xcb_connection_t* c, const xcb_screen_t* screen, Screen& out) {
  const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                    screen->width_in_pixels, screen->height_in_pixels, ~0u);
  out.reply.reset(xcb_get_image_reply(c, cookie, nullptr));
  if (!out.reply) return false;
  out.length = xcb_get_image_data_length(out.reply.get());
  out.pixels = xcb_get_image_data(out.reply.get());
  out.width = screen->width_in_pixels;
  out.height = screen->height_in_pixels;
  out.bytesPerLine = out.height ? out.length / out.height : 0;
  return out.bytesPerLine >= out.width * 4;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, std::uint32_t(data.size()));
  const std::string body = type + data;
  png += body;
  Put32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An 8-bit RGB PNG of the read; the pixels come as B, G, R, unused (little-endian 32 bits).
bool SavePng(const Screen& screen, const char* file) {
  std::string raw;
  raw.reserve(std::size_t(screen.height) * (1 + 3 * screen.width));
  for (int y = 0; y < screen.height; ++y) {
    raw.push_back(0);  // no filter
    const unsigned char* p = screen.pixels + std::size_t(y) * screen.bytesPerLine;
    for (int x = 0; x < screen.width; ++x, p += 4) {
      raw.push_back(char(p[2]));
      raw.push_back(char(p[1]));
      raw.push_back(char(p[0]));
    }
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string header;
  Put32(header, std::uint32_t(screen.width));
  Put32(header, std::uint32_t(screen.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  std::ofstream out(file, std::ios::binary);
  out.write(png.data(), std::streamsize(png.size()));
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) quiet = true;
    else if (!file && argv[i][0] != '-') file = argv[i];
    else {
      std::fprintf(stderr, "usage: screen_grab [--quiet] [FILE.png]\n");
      return 2;
    }
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "screen_grab: no X display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  Screen now;
  if (!Read(c, screen, now)) {
    std::fprintf(stderr, "screen_grab: the X server gave no image of the screen\n");
    return 1;
  }
  if (quiet) {
    // By the clock, not in rounds: on a loaded machine a read can take long enough for a
    // blinking text cursor to differ between any two, and the wait must still end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Screen before;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::swap(before, now);
      if (!Read(c, screen, now)) return 1;
      if (now.SameAs(before)) break;
    }
  }
  xcb_disconnect(c);
  if (!file) return 0;
  if (!SavePng(now, file)) {
    std::fprintf(stderr, "screen_grab: could not write %s\n", file);
    return 1;
  }
  return 0;
}
