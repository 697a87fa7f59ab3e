#include "engine/formats/zoo/unzoo.h"

#include <set>

#include "engine/core/path_parts.h"
#include "engine/core/dos_time.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zoo/zoo_methods.h"
#include "engine/formats/zoo/zoo_records.h"

namespace engine {

void TUnZOO::ExtractEntries() {
  ExtractedCount = 0;
  Run run(*this, false);
  if (ArcType != TArcType::ZOO) RaiseArchiveError(ArchiveFile, msg::InvalidArchive);
  const int64_t base = ArchiveStart > 1 ? ArchiveStart - 1 : 0;
  uint32_t start = 0;
  bool cut = false;
  if (!ReadZooArchiveHeader(Input, base, start, cut))
    RaiseArchiveError(ArchiveFile, cut ? msg::ReadError : msg::BadFileHeader);
  run.Activate();

  DecoderCache decoders;
  std::set<int64_t> visited;  // a chain that comes back to an entry would never end
  int64_t pos = start;
  const bool storedDirs = UseStoredDirs;
  while (!StopRequested()) {
    HeaderPos = pos;
    ZooDirEntry e;
    if (!visited.insert(pos).second || !ReadZooEntry(Input, pos, e) || !e.TagValid())
      RaiseArchiveError(ArchiveFile, msg::BadFileHeader);
    if (e.next == 0) break;
    pos = e.next;
    if (e.deleted) continue;  // deleted entries stay in the chain, unlisted and unextracted
    // The name alone, whatever separators it holds: nothing lands outside ExtractDir.
    UseStoredDirs = false;
    // ZOO entries are extracted without folders.
    const bool named = BuildOutputName(StoredNameOutput(StoredNamePart(e.Name()), NameCodePage::Cp437));
    UseStoredDirs = storedDirs;
    if (named) StoredPath = ConfineStoredName(StoredNameOutput(e.Name(), NameCodePage::Cp437));
    if (!named) {
      ReportArchiveWarning(e.Name(), "0", msg::InvalidFileName);
      continue;
    }
    if (!MatchFileSpec(OutputPath, FileSpec)) continue;
    if (!AskOwner(true, ExtractedCount + 1)) continue;
    ExtractEntry(e, decoders);
  }
}

void TUnZOO::ExtractEntry(const ZooDirEntry& e, DecoderCache& decoders) {
  Crc16Entry data{e.dataPos, e.packed, e.original, e.crc, e.method == 0, std::nullopt};
  if (GetSetDateTo() == TSetDate::OrigDate) data.mtime = DosDateTimeToUnix(e.dosDateTime);
  // An entry counts once it was decoded, whether its CRC then matched or not.
  if (ExtractCrc16Entry(FindMethod(ZooMethods(), e.method), data, decoders) != EntryOutcome::NotDecoded)
    ++ExtractedCount;
}

}  // namespace engine
