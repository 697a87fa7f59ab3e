#pragma once
// How the lister walks one archive format.
//
// TArcLister::ListArchive runs one loop for every format:
//
//   walker.ReadFirstHeader(L)      sets L.HeaderSize (the fixed part), may read archive headers
//                                  and comments, and sets L.ArchiveStart so that the first
//                                  fixed part lies at L.ArchiveStart - 1.
//   HeaderPos := ArchiveStart - 1
//   while HeaderPos + HeaderSize < ArchiveEnd:
//     the fixed part (HeaderSize bytes) is read at HeaderPos; HeaderPos moves past it
//     walker.ParseEntryHeader(L, fixed part)
//         reads the name (L.ReadName / L.SetEntryName), and, when L.NameMatches(), fills the
//         entry fields and calls L.ReportEntry(packed, unpacked); then names the next header
//         with L.SetNextHeader(from, skip) or ends the walk with L.EndWalk().
//   when the loop stops without EndWalk: walker.CheckEnd(L)
//
// Rules every walker keeps (hostile archives must not hang or crash the lister):
//  - Read only through L.ReadExactAt / L.TryReadAt / L.ReadName / L.ReadComment or
//    L.Archive(); every length taken from the archive is checked against what is there.
//  - Name the next header with L.SetNextHeader: a header past the end of the file is a
//    truncated archive (25135). The loop refuses a next header that does not lie strictly after
//    the current one, unless StepsForwardOnly() is false (then the walker itself must make sure
//    the walk ends, e.g. by remembering the offsets it has visited).
//  - Continue in another file of a set only through L.OpenNextPart (it refuses a part that was
//    already walked, so a set cannot loop).
//  - Report errors with L.Fail(id) (fires OnError and ends the walk), warnings with
//    L.ReportArchiveWarning.
//
// Adding a format: write engine/lister/walk_<format>.cpp with a class derived from FormatWalker
// and a factory `std::unique_ptr<FormatWalker> New<Format>Walker()`, declare the factory below
// and name it in the type's row of the format table (engine/format_table.cpp).
#include <cstdint>
#include <memory>

#include "engine/arc_type.h"
#include "engine/lister/arc_lister.h"

namespace engine {

class FormatWalker {
 public:
  virtual ~FormatWalker() = default;
  // Sets HeaderSize and positions the walk at the format's first header (ArchiveStart).
  virtual void ReadFirstHeader(TArcLister& L) = 0;
  // Interprets the fixed part just read (L.HeaderSize bytes, read at L.ArchiveStart - 1).
  virtual void ParseEntryHeader(TArcLister& L, const uint8_t* header) = 0;
  // False for formats whose headers chain by stored offsets in any order.
  virtual bool StepsForwardOnly() const { return true; }
  // The loop stopped because no further fixed part fits before ArchiveEnd. By default a next
  // header beyond the end is a truncated archive; a format with an end mark may check it.
  virtual void CheckEnd(TArcLister& L);
};

// Walker of an archive type, from its row of the format table; null when no walker takes it.
std::unique_ptr<FormatWalker> MakeWalker(TArcType type);

// Factories, one per walk_<format>.cpp.
std::unique_ptr<FormatWalker> NewZipWalker();
std::unique_ptr<FormatWalker> NewBhWalker();
std::unique_ptr<FormatWalker> NewCabWalker();
std::unique_ptr<FormatWalker> NewHaWalker();
std::unique_ptr<FormatWalker> NewLhaWalker();
std::unique_ptr<FormatWalker> NewRarWalker();
std::unique_ptr<FormatWalker> NewZooWalker();
std::unique_ptr<FormatWalker> NewArjWalker();
std::unique_ptr<FormatWalker> NewArcWalker();
std::unique_ptr<FormatWalker> NewGzipWalker();
std::unique_ptr<FormatWalker> NewTarWalker();

}  // namespace engine
