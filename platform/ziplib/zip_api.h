#pragma once
#include <zip.h>

#include <string>
#include <thread>

// libzip reached through a table of its functions, filled when a job first needs libzip. The
// jobs the one-pass rewrite does alone (deleting entries, for one) never load it, nor the
// libraries it pulls in (libcrypto among them), whose loading costs more than such a job.

namespace ziplib {

#define ZIPLIB_LIBZIP_FUNCTIONS(X)                                                               \
  X(zip_close) X(zip_delete) X(zip_dir_add) X(zip_discard) X(zip_error_clear)                    \
  X(zip_error_code_system) X(zip_error_code_zip) X(zip_error_fini) X(zip_error_init)             \
  X(zip_error_set) X(zip_error_to_data) X(zip_fclose) X(zip_file_add) X(zip_file_get_comment)    \
  X(zip_file_get_error) X(zip_file_get_external_attributes) X(zip_file_set_comment)              \
  X(zip_file_set_encryption) X(zip_file_set_external_attributes) X(zip_file_set_mtime)           \
  X(zip_fopen_index_encrypted) X(zip_fread) X(zip_get_archive_comment) X(zip_get_error)          \
  X(zip_get_name) X(zip_get_num_entries) X(zip_name_locate) X(zip_open) X(zip_open_from_source)  \
  X(zip_register_cancel_callback_with_state) X(zip_register_progress_callback_with_state)        \
  X(zip_set_archive_comment) X(zip_set_file_compression) X(zip_source_file) X(zip_source_free)   \
  X(zip_source_function) X(zip_source_function_create) X(zip_source_make_command_bitmap)         \
  X(zip_source_seek_compute_offset) X(zip_stat_index) X(zip_stat_init)

struct ZipApi {
#define ZIPLIB_LIBZIP_MEMBER(name) decltype(&::name) name = nullptr;
  ZIPLIB_LIBZIP_FUNCTIONS(ZIPLIB_LIBZIP_MEMBER)
#undef ZIPLIB_LIBZIP_MEMBER
};

// The shared object loaded (its SONAME, as found when building).
extern const char* const kLibZipName;

// Loads libzip on the first call (from any thread; later calls wait for the first); nullptr
// when it cannot be loaded or lacks a function.
const ZipApi* LoadZipApi();
// Why LoadZipApi failed ("" when it did not).
std::string ZipApiError();
// The table, for code that runs only once a libzip handle exists (so LoadZipApi succeeded).
const ZipApi& Zip();

// Loads libzip on a helper thread while a job that will need it reads what it works on (the
// archive's directory, the folders it adds from); its first LoadZipApi then waits for the rest
// of the load only. Does nothing once libzip is loaded. The destructor waits for the load.
class ZipApiPreload {
 public:
  ZipApiPreload();
  ~ZipApiPreload();
  ZipApiPreload(const ZipApiPreload&) = delete;
  ZipApiPreload& operator=(const ZipApiPreload&) = delete;

 private:
  std::thread thread_;
};

}  // namespace ziplib
