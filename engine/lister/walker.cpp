/*
 * Finds an archive type's walker through its format-table row and supplies the default end check.
 */
#include "engine/lister/walker.h"

#include "engine/core/format_rows.h"

namespace engine {

std::unique_ptr<FormatWalker> MakeWalker(TArcType type) {
  const FormatRow* row = FormatRowOf(type);
  return row && row->walker ? row->walker() : nullptr;
}

void FormatWalker::CheckEnd(TArcLister& L) {
  if (L.HeaderPos > L.ArchiveEnd) L.Fail(msg::ReadError);
}

}  // namespace engine
