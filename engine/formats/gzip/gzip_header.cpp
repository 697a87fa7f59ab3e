/*
 * Reads one gzip-family member header from a byte source, skipping the optional fields the flags
 * announce and keeping the stored name.
 */
#include "engine/formats/gzip/gzip_header.h"

namespace engine {

namespace {
constexpr size_t kMaxText = 255;  // longest stored name taken (what a file name can hold)

// Skips a zero-terminated text at pos; returns the position after its zero, or -1.
int64_t ReadText(ByteSource& src, int64_t pos, std::string* text) {
  char buf[256];
  size_t total = 0;
  for (;;) {
    const size_t n = src.ReadAt(pos, buf, sizeof buf);
    if (n == 0) return -1;
    for (size_t i = 0; i < n; ++i) {
      if (buf[i] == '\0') {
        if (text) text->append(buf, i);
        return pos + static_cast<int64_t>(i) + 1;
      }
    }
    if (text && total < kMaxText) text->append(buf, n);
    total += n;
    pos += static_cast<int64_t>(n);
  }
}
}  // namespace

bool ReadGzipMemberHeader(ByteSource& src, int64_t pos, GzipMemberHeader& h) {
  h = GzipMemberHeader{};
  uint8_t f[kGzipHeaderSize];
  if (!src.ReadExact(pos, f, sizeof f)) return false;
  h.signature = Get16(f);
  h.method = f[2];
  h.flags = f[3];
  h.mtime = Get32(f + 4);
  pos += kGzipHeaderSize;
  // A recognised non-gzip signature reports success with its data right behind the 10 fixed bytes.
  if (!h.IsGzip()) {
    h.dataPos = pos;
    return h.IsOtherFamily();
  }
  if (h.flags & kGzipFlagExtra) {
    uint8_t len[2];
    if (!src.ReadExact(pos, len, 2)) return false;
    // The extra field and header CRC are skipped unread, so a header reaching past the source is
    // caught only by the final position check.
    pos += 2 + Get16(len);
  }
  if ((h.flags & kGzipFlagName) && (pos = ReadText(src, pos, &h.name)) < 0) return false;
  if ((h.flags & kGzipFlagComment) && (pos = ReadText(src, pos, nullptr)) < 0) return false;
  if (h.flags & kGzipFlagHeaderCrc) pos += 2;
  // ReadText keeps whole 256-byte chunks plus the piece before the zero, so a 600-byte name
  // arrives as 344 bytes and keeps its first 255.
  if (h.name.size() > kMaxText) h.name.resize(kMaxText);
  h.dataPos = pos;
  return pos <= src.Size();
}

}  // namespace engine
