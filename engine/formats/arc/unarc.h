#pragma once
#include <cstdint>

#include "engine/core/components.h"
#include "engine/formats/arc/arc_header.h"

namespace engine {

// The ARC extractor (plain and self-extracting ARC; PAK is refused by the type check). Walks
// the headers, decodes each matching entry with methods 1 to 9, checks the CRC-16 and dates
// the output. A failed entry is reported and the walk goes on with the next; failures reach
// the caller through OnError only.
class TUnARC : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnARC; }

 private:
  // Position of the next header's marker at or after pos (at most 10 stray bytes before it),
  // or -1 after the warning 25138.
  int64_t FindMarker(int64_t pos);
  void Walk();
  void ExtractEntry(const ArcHeader& h, int64_t dataPos);
  // The entry is passed over: the warning 26900 under its output path.
  void SkipEntry();
};

}  // namespace engine
