#pragma once
#include "engine/core/components.h"

namespace engine {

struct LhaHeader;
class DecoderCache;

// The LHA extractor: walks the level-0 and level-1 headers (also inside a self-extracting
// program), decodes -lh0-, -lh1-, -lh4- and -lh5- and checks each entry's CRC-16. The owner
// is asked OnFileExists before OnBegin. Extracted files keep the time of writing.
class TUnLHA : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnLHA; }

 private:
  void ExtractEntry(const LhaHeader& h, DecoderCache& decoders);
};

}  // namespace engine
