#pragma once
#include "engine/arc_type.h"

namespace engine {

// The component classes that admit types after detection.
enum class ComponentClass { UnZIP, UnARC, UnARJ, UnGZIP, UnTAR, UnLHA, UnBH, Other };

// True when a component of class cls takes the detected type t: the type's row in the format
// table names the one class that admits it; Other takes every type.
bool ClassTakesType(ComponentClass cls, TArcType t);

}  // namespace engine
