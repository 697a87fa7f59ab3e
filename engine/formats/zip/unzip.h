#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/formats/zip/zip_records.h"
#include "engine/formats/zip/zip_crypt.h"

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
  struct Entry {
    ZipCentralHeader header;
    std::string name;  // as stored, up to its first zero byte
  };
  struct RunState;

  void Walk(RunState& run);
  // Checks the end record and returns where the directory's first record lies.
  int64_t FindCentralDirectory(RunState& run);
  // Reads the directory record at pos; false at the end of the directory.
  bool ReadCentralRecord(int64_t pos, Entry& e);
  // One pass over the directory that notes the entries sharing bytes with another.
  void FindOverlaps(int64_t pos, RunState& run);
  void ExtractEntry(const Entry& e, RunState& run);
  // Decodes the entry's data into its output (nowhere when testing), checks it, fires OnEnd.
  void UnzipEntry(const Entry& e, const MethodEntry& method, int64_t dataPos, uint64_t packedSize, ZipKeys* keys,
                  DecoderCache& decoders);
};

}  // namespace engine
