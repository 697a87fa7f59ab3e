#include "engine/core/detection_hook.h"

#include <stdexcept>

namespace engine {

namespace {
// Constant-initialised: set before, or by, any dynamic initialisation that could read it.
DetectionHook g_detection = nullptr;
}  // namespace

void InstallDetection(DetectionHook hook) { g_detection = hook; }

DetectResult DetectInstalled(const std::string& path) {
  if (!g_detection) throw std::logic_error("the engine's type detection is not linked in");
  return g_detection(path);
}

}  // namespace engine
