/*
 * Keeps the span of format rows installed at start-up and answers lookups by archive type,
 * refusing any lookup made before the rows are installed.
 */
#include "engine/core/format_rows.h"

#include <stdexcept>

namespace engine {

namespace {
// Constant-initialised: empty until the table installs itself during start-up.
std::span<const FormatRow> g_rows;
}  // namespace

void InstallFormatRows(std::span<const FormatRow> rows) { g_rows = rows; }

std::span<const FormatRow> FormatRows() {
  if (g_rows.empty()) throw std::logic_error("the engine's format table is not linked in");
  return g_rows;
}

const FormatRow* FormatRowOf(TArcType t) {
  if (t == TArcType::NA) return nullptr;
  // The first row that names t, plain or inside a program, wins.
  for (const FormatRow& row : FormatRows())
    if (row.plain == t || row.inProgram == t) return &row;
  return nullptr;
}

}  // namespace engine
