#pragma once
#include <cstdint>
#include <string>

#include "engine/codec/method_table.h"
#include "engine/core/components.h"
#include "engine/formats/bh/bh_header.h"

namespace engine {

struct ZipKeys;

// The BH extractor (plain and self-extracting BH). Walks the 37-byte local headers from the
// archive start, finds the password of each encrypted entry as the ZIP extractor does, copies
// stored entries or decodes Fuse entries, and compares the CRC-32 register with the header's.
// A failed entry is reported (then 26900) and the walk goes on; a password that cannot be found
// ends the walk. Failures reach the caller through OnError only.
class TUnBH : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnBH; }

 private:
  struct RunState;

  void Walk(RunState& run);
  // False when the walk must end (no password was accepted).
  bool ExtractEntry(RunState& run, const BhHeader& h, int64_t dataPos);
  // False when the entry could not be decoded (reported, then 26900).
  bool DecodeEntry(RunState& run, const BhHeader& h, const MethodEntry& method, int64_t dataPos, uint64_t packed,
                   ZipKeys* keys);
  // The entry is passed over: the warning 26900 under its output path.
  void SkipEntry();
};

}  // namespace engine
