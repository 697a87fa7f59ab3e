#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/components.h"
#include "engine/formats/tar/tar_names.h"

namespace engine {

class EntrySink;

// The TAR extractor. Copies every matching file entry; long names, pax records and the ustar
// prefix name the entries; folders are created. Links, devices and pipes are passed over with
// the warning 26900 (no link is ever made), GNU sparse files are refused with 25200. Extracted
// files keep the time of extraction. Archive-level errors (no archive, wrong type, the archive
// cannot be opened, a damaged header) leave the call as E_RAISE after OnError; an entry's
// failure is reported and the walk goes on.
class TUnTAR : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnTAR; }

 private:
  void Walk();
  // Reads the data of a meta entry; the walk ends with an error when it is too long or cut.
  std::string MetaData(int64_t pos, int64_t size);
  // Extracts one file entry (folders are made, links and devices passed over with a warning).
  void ExtractEntry(const TarEntry& e, int64_t dataPos);
  // Copies size bytes at pos to the sink; a short read raises 25135.
  void CopyData(EntrySink& sink, int64_t pos, uint64_t size);
  std::vector<uint8_t> copyBuffer_;
  bool entryCut_ = false;  // the last entry's copy ran into the end of the file
};

}  // namespace engine
