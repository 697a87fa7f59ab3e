#include "platform/ziplib/zip_api.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <system_error>

namespace ziplib {

const char* const kLibZipName = PARCELON_LIBZIP_SONAME;

namespace {

std::atomic<bool> tried{false};  // the load is over, one way or the other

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
  tried.store(true, std::memory_order_release);
  return loaded;
}

}  // namespace

const ZipApi* LoadZipApi() {
  const Loaded& l = Load();
  return l.ok ? &l.api : nullptr;
}

std::string ZipApiError() { return Load().error; }

const ZipApi& Zip() { return Load().api; }

ZipApiPreload::ZipApiPreload() {
  if (tried.load(std::memory_order_acquire)) return;
  try {
    thread_ = std::thread([] {
      ::pthread_setname_np(::pthread_self(), "libzip-load");
      Load();
    });
  } catch (const std::system_error&) {
    // No thread to spare: libzip loads when first used.
  }
}

ZipApiPreload::~ZipApiPreload() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace ziplib
