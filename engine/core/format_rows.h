#pragma once
// The engine's one row per archive type, as the layers below the table read it.
//
// The table itself (engine/format_table.cpp) sits above every layer it names: detection's
// signature tests, the walkers and the extractors. So, like detection, it hands itself down:
// it installs its rows here as the program starts, and the components (admission), detection
// (classification) and the lister (its walker) look them up.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/arc_type.h"
#include "engine/core/admission.h"

namespace engine {

class FormatWalker;
class TUnBase;

// What a signature test makes of four bytes read as one little-endian value.
enum class SignatureMatch {
  None,
  Archive,       // the format's archive starts here (plain file, or inside a program)
  KnownProgram,  // a self-extracting program of this format, known by its bytes; start is set
};

struct FormatRow {
  TArcType plain;      // what detection names a plain archive of the type
  TArcType inProgram;  // the same inside a program; NA: named only in plain form
  // Four bytes tested in the rows' order, the first match decides; null: found another way
  // (detection's own rules, or never).
  SignatureMatch (*signature)(uint32_t v, int64_t& start);
  std::unique_ptr<FormatWalker> (*walker)();  // null: the lister cannot walk it
  std::unique_ptr<TUnBase> (*extractor)();    // null: only listed
  ComponentClass admittedBy;                  // Other: only the classes that take every type
};

void InstallFormatRows(std::span<const FormatRow> rows);

// The installed rows, in classification order; std::logic_error when none are installed.
std::span<const FormatRow> FormatRows();

// The row that answers for t (plain or inside a program); null for NA, Unknown, FileError.
const FormatRow* FormatRowOf(TArcType t);

}  // namespace engine
