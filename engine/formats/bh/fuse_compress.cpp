#include "engine/formats/bh/fuse_compress.h"

#include <vector>

#include "engine/codec/lh5_encoder.h"
#include "engine/core/entry_io.h"
#include "engine/core/shared_routines.h"

namespace engine {

namespace {

// Ends the encoder's run when the packed bytes catch up with the bytes read.
struct NotPackable {};

constexpr size_t kReadStep = 4096;  // small reads keep the progress fine-grained

class FuseSource : public EntryInput {
 public:
  explicit FuseSource(FuseRun& run) : run_(run) {}
  size_t Read(uint8_t* dst, size_t n) override {
    size_t got = run_.read(dst, n < kReadStep ? n : kReadStep);
    read_ += got;
    if (got && run_.progress && ProgressStep(false, run_.progressStep, last_, static_cast<int64_t>(run_.total),
                                             static_cast<int64_t>(read_)))
      run_.progress(last_);
    return got;
  }
  uint64_t BytesRead() const { return read_; }

 private:
  FuseRun& run_;
  uint64_t read_ = 0;
  uint8_t last_ = 0;
};

class FuseSink : public EntryOutput {
 public:
  FuseSink(FuseRun& run, const FuseSource& source) : run_(run), source_(source) {}
  void Write(const uint8_t* src, size_t n) override {
    if (run_.giveUp && produced_ + n > source_.BytesRead()) throw NotPackable{};
    if (run_.keys) {
      buffer_.assign(src, src + n);
      run_.keys->EncryptBuffer(buffer_.data(), n);
      src = buffer_.data();
    }
    run_.write(src, n);
    produced_ += n;
  }
  uint64_t Produced() const { return produced_; }

 private:
  FuseRun& run_;
  const FuseSource& source_;
  std::vector<uint8_t> buffer_;
  uint64_t produced_ = 0;
};

}  // namespace

FuseResult FuseCompress(FuseRun& run) {
  FuseSource source(run);
  FuseSink sink(run, source);
  FuseResult result;
  try {
    EncodeLh5(source, sink);
  } catch (const NotPackable&) {
    result.notPackable = true;
  }
  // Equal sizes gain nothing either (an empty source packs to nothing and is not packable).
  if (sink.Produced() >= source.BytesRead()) result.notPackable = true;
  result.produced = sink.Produced();
  return result;
}

}  // namespace engine
