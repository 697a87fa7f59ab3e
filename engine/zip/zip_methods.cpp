/*
 * Sends each ZIP entry to the decoder for its method: stored data is copied, methods 1 to 6 and 8
 * go to their codecs, and any other method raises UnsupportedMethod.
 */
#include "engine/zip/zip_methods.h"

#include "engine/codec/explode.h"
#include "engine/codec/inflate.h"
#include "engine/codec/unreduce.h"
#include "engine/codec/unshrink.h"
#include "engine/messages.h"

namespace engine {

namespace {
enum : uint16_t { kStored = 0, kShrunk = 1, kReduced1 = 2, kReduced4 = 5, kImploded = 6, kDeflated = 8 };
}

// Accepts methods 0 to 6 and 8; method 7 and every method above 8 are refused.
bool ZipMethodSupported(uint16_t method) { return method <= kImploded || method == kDeflated; }

ZipDecoder::ZipDecoder() = default;
ZipDecoder::~ZipDecoder() = default;

void ZipDecoder::CopyStored(EntryInput& in, EntryOutput& out) {
  // The buffer is made on the first stored entry and reused for later ones.
  if (copyBuffer_.empty()) copyBuffer_.resize(64 * 1024);
  for (;;) {
    size_t n = in.Read(copyBuffer_.data(), copyBuffer_.size());
    if (n == 0) break;
    out.Write(copyBuffer_.data(), n);
  }
}

void ZipDecoder::Decode(const ZipMethodParams& p, EntryInput& in, EntryOutput& out) {
  switch (p.method) {
    case kStored:
      CopyStored(in, out);
      return;
    case kShrunk:
      Unshrink(in, out, p.unpackedSize);
      return;
    case kReduced1:
    case kReduced1 + 1:
    case kReduced1 + 2:
    case kReduced4:
      // Methods 2 to 5 map to factors 1 to 4; for example, method 4 gives 4 - 2 + 1 = 3.
      Unreduce(in, out, p.unpackedSize, p.method - kReduced1 + 1);
      return;
    case kImploded:
      Explode(in, out, p.unpackedSize, p.flags);
      return;
    case kDeflated:
      // The inflater is made on the first deflated entry and kept for the decoder's lifetime.
      if (!inflater_) inflater_ = std::make_unique<Inflater>();
      inflater_->Inflate(in, out, p.unpackedSize);
      return;
    default:
      throw E_RAISE(msg::UnsupportedMethod);
  }
}

}  // namespace engine
