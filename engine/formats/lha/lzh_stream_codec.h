#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/entry_io.h"
#include "engine/core/file_stream.h"

namespace engine {

// Methods of the LHA writer, in the order of their ids "-lh0-", "-lh1-", "-lh5-", "-rle-".
enum class TCompLHAMethod : uint8_t { colh0, colh1, colh5, coTCR };
const char* MethodId(TCompLHAMethod method);

enum class LzhDirection { Compress, Expand };

// What a codec run needs from the component.
struct LzhCodecRun {
  uint32_t key = 0;          // password key (0: no scrambling)
  bool scrambledInput = false;  // expand: the entry's data is scrambled
  bool tcompressSum = false;    // expand: check value is the 16-bit byte sum (TCompress)
  std::function<void(int32_t&)> onProgress;  // percent done; leaving -1 cancels
  const bool* cancel = nullptr;
};

// Moves one entry's bytes from input to output.
// Compress: reads inputLimit bytes of the source; returns the packed size; check = CRC-16 of the
//   bytes read. Raises EUnableToCompress as soon as the packed data would be longer than the
//   input (the caller then stores the entry).
// Expand: reads at most inputLimit packed bytes; writes originalSize bytes; check = CRC-16 (or
//   byte sum) of the bytes written.
// Cancellation (flag or -1 from the progress handler, checked per 8 KB block read) raises
// ECompLHAOperationAborted.
uint64_t LzhStreamCodec(const LzhCodecRun& run, EntryOutput& output, FileStream& input,
                        LzhDirection direction, uint16_t& check, TCompLHAMethod method,
                        uint64_t originalSize, uint64_t inputLimit);

// The password key: the product of the password's bytes (32-bit), a fixed value when that is 0,
// and 0 for no password.
uint32_t PasswordKey(const std::string& password);

// a * 100 / b in the writer's integer arithmetic; 100 when b is 0.
int32_t PercentOf(uint64_t a, uint64_t b);

}  // namespace engine
