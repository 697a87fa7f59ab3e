// Hands the engine's detection down to the components, which sit below it: writing ArchiveFile
// or ArcType runs it through TZipCommon::DetectArcType.
#include "engine/core/detection_hook.h"
#include "engine/detect/detect.h"

// The engine's link options name this object, so every program that links the engine has it;
// nothing else refers to it.
extern "C" {
extern const bool parcelon_detection_installed;
const bool parcelon_detection_installed = (engine::InstallDetection(&engine::DetectArchive), true);
}
