/*
 * Decides from the format table whether a component class admits a detected type.
 */
#include "engine/core/admission.h"

#include "engine/core/format_rows.h"

namespace engine {

bool ClassTakesType(ComponentClass cls, TArcType t) {
  if (cls == ComponentClass::Other) return true;
  // A type with no row is taken only by Other.
  const FormatRow* row = FormatRowOf(t);
  return row && row->admittedBy == cls;
}

}  // namespace engine
