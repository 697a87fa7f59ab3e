#pragma once
#include <cstdint>
#include <string>

#include "engine/core/components.h"
#include "engine/formats/arj/arj_header.h"

namespace engine {

class EntrySink;
struct MethodEntry;

// The ARJ extractor (plain and self-extracting ARJ, volume sets of up to 999 parts). Finds the
// main header, walks the file headers with their CRC-32 checks, decodes each matching entry
// (methods 0 to 4) part by part across volumes and checks every part's CRC-32. An entry that
// cannot be extracted is reported and passed over; failures reach the caller through OnError.
class TUnARJ : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnARJ; }

 private:
  struct Walk;

  void WalkArchive(Walk& w);
  // Reads the header at pos of the current volume; false at the end-of-archive header. Errors
  // raise (25108, 25136, 25135) under `fn`.
  bool ReadHeader(int64_t pos, ArjHeader& h, int64_t& dataPos, const std::string& fn);
  // Opens the next volume of the set and reads its main header and the continuation's header.
  void NextVolume(Walk& w, ArjHeader& h, int64_t& dataPos);
  // True when the entry was extracted. Leaves w.next after the entry's last part.
  bool ExtractEntry(Walk& w, ArjHeader h, int64_t dataPos);
  // Why an entry cannot be extracted (0 when it can).
  int EntryRefusal(const ArjHeader& h) const;
  // Passes over the parts of an entry from the current one on.
  void SkipParts(Walk& w, ArjHeader h, int64_t dataPos);
  void Warn(const Walk& w, const std::string& fn, int code);
};

}  // namespace engine
