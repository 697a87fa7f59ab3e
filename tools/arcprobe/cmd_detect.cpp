#include <cstdio>
#include <string>

#include "engine/detect/detect.h"
#include "tools/arcprobe/commands.h"

// arcprobe detect FILE: prints "<type>\t<ArchiveStart>"; exit 0 for an archive type,
// 1 when the file is no archive (NA, Unknown, FileError), 2 for usage errors.
int CmdDetect(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: arcprobe detect FILE\n");
    return 2;
  }
  engine::DetectResult r = engine::DetectArchive(args[0]);
  std::string name(engine::ArcTypeName(r.type));
  std::printf("%s\t%lld\n", name.c_str(), static_cast<long long>(r.archiveStart));
  using engine::TArcType;
  bool archive = r.type != TArcType::NA && r.type != TArcType::Unknown && r.type != TArcType::FileError &&
                 r.type != TArcType::Unsupported;
  return archive ? 0 : 1;
}
