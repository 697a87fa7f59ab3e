// A component's detection step: writing ArchiveFile or ArcType runs the engine's detection.
#include "engine/core/components.h"
#include "engine/detect/detect.h"

namespace engine {

void TZipCommon::DetectArcType() {
  if (ArchiveFile.empty()) {
    ArcType = TArcType::NA;
    return;
  }
  EngineRunGuard guard;
  DetectResult r = DetectArchive(ArchiveFile);
  ArcType = r.type;
  ArchiveStart = r.archiveStart;
  ArchiveSize = r.archiveSize;
  SfxArchiveOffset = r.sfxArchiveOffset;
}

}  // namespace engine
