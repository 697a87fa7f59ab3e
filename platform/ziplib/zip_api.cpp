#include "platform/ziplib/zip_api.h"

#include <dlfcn.h>

namespace ziplib {

namespace {

struct Loaded {
  ZipApi api;
  std::string error;
  bool ok = false;
};

const Loaded& Load() {
  static const Loaded loaded = [] {
    Loaded l;
    // RTLD_LOCAL: libzip's names stay out of the process's global scope.
    void* handle = ::dlopen(PARCELON_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      l.error = why ? why : "cannot load " PARCELON_LIBZIP_SONAME;
      return l;
    }
#define ZIPLIB_LIBZIP_FIND(name)                                                  \
  l.api.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));       \
  if (!l.api.name) {                                                              \
    l.error = PARCELON_LIBZIP_SONAME " has no " #name;                            \
    return l;                                                                     \
  }
    ZIPLIB_LIBZIP_FUNCTIONS(ZIPLIB_LIBZIP_FIND)
#undef ZIPLIB_LIBZIP_FIND
    // The handle stays open for the life of the process.
    l.ok = true;
    return l;
  }();
  return loaded;
}

}  // namespace

const ZipApi* LoadZipApi() {
  const Loaded& l = Load();
  return l.ok ? &l.api : nullptr;
}

std::string ZipApiError() { return Load().error; }

const ZipApi& Zip() { return Load().api; }

}  // namespace ziplib
