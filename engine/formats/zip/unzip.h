#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/core/components.h"
#include "engine/formats/zip/zip_central_reader.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

class DecoderCache;
struct MethodEntry;

// The ZIP extractor: walks the central directory, checks each matching entry's local header,
// decrypts, decodes with the entry's method, checks the CRC-32 and gives the output file its
// stored date and mode. Failures reach the caller through OnError only.
class TUnZIP : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnZIP; }

 private:
  struct RunState;

  void Walk(RunState& run, Run& active);
  // Checks the end record and the whole directory (every record parses, the count is the end
  // record's); notes where each entry's local header lies.
  void CheckCentralDirectory(RunState& run);
  void ExtractEntry(const ZipCentralEntry& e, RunState& run);
  // Decodes the entry's data into its output (nowhere when testing), checks it, fires OnEnd.
  void UnzipEntry(const ZipCentralEntry& e, const MethodEntry& method, int64_t dataPos, uint64_t packedSize,
                  ZipKeys* keys, DecoderCache& decoders);
};

}  // namespace engine
