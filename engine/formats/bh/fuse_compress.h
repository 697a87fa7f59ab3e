#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/codec/zip_crypt.h"

namespace engine {

// Callbacks of one Fuse run, set by the BH writer: where the file's bytes come from and where
// the packed bytes go.
using FuseReadSource = std::function<size_t(uint8_t* buffer, size_t count)>;  // 0: the source is used up
using FuseWriteOutput = std::function<void(const uint8_t* buffer, size_t count)>;

struct FuseRun {
  FuseReadSource read;
  FuseWriteOutput write;
  uint64_t total = 0;  // bytes the source holds (progress only)
  // Progress in percent, reported when ProgressStep says a step of `progressStep` was reached.
  std::function<void(uint8_t)> progress;
  uint8_t progressStep = 10;
  // When set, every packed byte is encrypted with these keys (initialised by the caller).
  ZipKeys* keys = nullptr;
  // Stop as soon as the packed form cannot be smaller. Off when the stream is wanted whatever
  // its size (an encrypted entry, whose data must not be stored in clear).
  bool giveUp = true;
};

struct FuseResult {
  bool notPackable = false;  // the packed form would not have been smaller: store the file
  uint64_t produced = 0;     // packed bytes handed to the write callback
};

// Packs the source as a BH "Fuse" entry: the -lh5- stream (8 KB dictionary, static Huffman
// blocks), so the shared LZH decoder reads it back with 13 dictionary bits. With `giveUp` the
// run stops as soon as the packed bytes reach the bytes read so far; the result says whether
// the packed form came out smaller than the source, and after a stop the bytes already handed
// on are the caller's to discard. Failures of the callbacks (read or write errors) pass on.
FuseResult FuseCompress(FuseRun& run);

}  // namespace engine
