#pragma once
#include "engine/core/components.h"

namespace engine {

struct ZooDirEntry;
class DecoderCache;

// The ZOO extractor: follows the chain of directory entries, decodes methods 0, 1 (LZW) and 2
// (LZH), checks each entry's CRC-16 and gives the file its stored date when SetDateTo is
// OrigDate. Every entry goes straight into ExtractDir under its own name (long name when the
// entry has one), stored folders play no part. The owner is asked OnFileExists before OnBegin.
class TUnZOO : public TUnBase {
 public:
  void ExtractEntries() override;

 private:
  void ExtractEntry(const ZooDirEntry& e, DecoderCache& decoders);
};

}  // namespace engine
