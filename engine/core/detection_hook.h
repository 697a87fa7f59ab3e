#pragma once
#include <cstdint>
#include <string>

#include "engine/arc_type.h"

namespace engine {

// What detection learns about a file.
struct DetectResult {
  TArcType type = TArcType::NA;
  int64_t archiveStart = 1;      // one-based position of the archive's first byte
  int64_t archiveSize = 0;       // size of the whole file
  int64_t sfxArchiveOffset = 0;  // offset named by a program's string resource 2, else 0
};

// Detection sits above the components that run it when their archive is named, so it hands
// itself down: engine/detect/component_detect.cpp installs it as the program starts (the
// engine's link options keep that object in every program that links the engine).
using DetectionHook = DetectResult (*)(const std::string& path);
void InstallDetection(DetectionHook hook);

// Detects the file with the installed detection; std::logic_error when none is installed.
DetectResult DetectInstalled(const std::string& path);

}  // namespace engine
