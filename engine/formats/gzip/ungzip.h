#pragma once
#include "engine/core/components.h"

namespace engine {

// The GZIP extractor: every member of the file (concatenated members make one output), each
// inflated and checked against its own trailer (CRC-32 and size). The output is named by the
// stored name's file part, else by the archive's name less its last extension. compress, pack
// and LZH-compressed files are recognised and refused with "Unsupported compression method".
// Failures reach the caller through OnError only.
class TUnGZIP : public TUnBase {
 public:
  void ExtractEntries() override;

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnGZIP; }

 private:
  bool ExtractMembers(int64_t firstHeader);
  // Whether the bytes at pos, after a member, begin another member.
  bool AnotherMember(int64_t pos);
};

}  // namespace engine
