#include "engine/zip/zip_methods.h"

#include <vector>

#include "engine/messages.h"

namespace engine {

namespace {

enum : uint16_t { kStored = 0 };

void CopyStored(EntryInput& in, EntryOutput& out) {
  std::vector<uint8_t> buf(64 * 1024);
  for (;;) {
    size_t n = in.Read(buf.data(), buf.size());
    if (n == 0) break;
    out.Write(buf.data(), n);
  }
}

}  // namespace

bool ZipMethodSupported(uint16_t method) { return method == kStored; }

void DecodeZipEntry(const ZipMethodParams& p, EntryInput& in, EntryOutput& out) {
  switch (p.method) {
    case kStored:
      CopyStored(in, out);
      return;
    default:
      throw E_RAISE(msg::UnsupportedMethod);
  }
}

}  // namespace engine
