#include "engine/core/admission.h"

namespace engine {

bool ClassTakesType(ComponentClass cls, TArcType t) {
  using T = TArcType;
  switch (cls) {
    case ComponentClass::UnZIP: return t == T::ZIP || t == T::ZipExe || t == T::Zip250 || t == T::Zip250Exe;
    case ComponentClass::UnARC: return t == T::ARC || t == T::ArcExe;
    case ComponentClass::UnARJ: return t == T::ARJ || t == T::ArjExe;
    case ComponentClass::UnGZIP: return t == T::GZip;
    case ComponentClass::UnTAR: return t == T::TAR;
    case ComponentClass::UnLHA: return t == T::LHA || t == T::LZH || t == T::LzhExe;
    case ComponentClass::UnBH: return t == T::BH || t == T::BHExe;
    case ComponentClass::Other: return true;
  }
  return true;
}

}  // namespace engine
