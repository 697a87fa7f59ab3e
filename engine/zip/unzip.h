#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/zip/zip_records.h"
#include "engine/zip_crypt.h"

namespace engine {

class ZipDecoder;

// The ZIP extractor: walks the central directory, checks each matching entry's local header,
// decrypts, decodes with the entry's method, checks the CRC-32 and gives the output file its
// stored date and mode. Failures reach the caller through OnError only.
class TUnZIP : public TUnBase {
 public:
  void ExtractEntries() override;

  // Decode and check every matching entry without writing any file (archive test, fuzzing).
  // The events fire as in extraction, except OnFileExists.
  bool TestOnly = false;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnZIP; }

 private:
  struct Entry {
    ZipCentralHeader header;
    std::string name;      // as stored, up to its first zero byte
    bool overlaps = false;  // its local header and data share bytes with another entry
  };
  struct RunState;

  void Walk(RunState& run);
  std::vector<Entry> ReadCentralDirectory(RunState& run);
  void ExtractEntry(const Entry& e, RunState& run);
  // Decodes the entry's data into a file (or nowhere when testing); true when it checked out.
  bool UnzipEntry(const Entry& e, int64_t dataPos, uint64_t packedSize, ZipKeys* keys, ZipDecoder& decoder);
};

}  // namespace engine
