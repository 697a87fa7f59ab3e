#pragma once
#include <zip.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Deflates the files of an add on helper threads, ahead of libzip writing them. libzip gets each
// such file as a source of data already deflated (with its CRC and sizes) and copies it into the
// archive as it would an entry of another archive. libzip, the component's events and its abort
// flag stay on the caller's thread: the helpers only read files and deflate them into memory, a
// bounded number of bytes ahead of the writer. The deflated bytes are the ones libzip would have
// made itself (the same zlib settings), so the archive does not depend on the number of helpers.

namespace ziplib {

class DeflateAhead {
 public:
  // `level` 1-9; `helpers` 0 picks one per processor, at most four. The helpers start when
  // libzip first asks for a file's data.
  explicit DeflateAhead(int level, int helpers = 0);
  ~DeflateAhead();
  DeflateAhead(const DeflateAhead&) = delete;
  DeflateAhead& operator=(const DeflateAhead&) = delete;

  // Whether a file of this size goes through the helpers; empty and large files stream through
  // libzip as before.
  static bool Takes(uint64_t size);
  // A libzip source that hands over the deflated data of `path`; nullptr when libzip refuses
  // it (its error is then set on `za`). Files are deflated in the order their sources are made.
  zip_source_t* Source(zip_t* za, const std::string& path, uint64_t size, std::time_t mtime);

  static constexpr uint64_t kLargest = 16u << 20;   // larger files stream through libzip
  static constexpr uint64_t kBudget = 64u << 20;    // source bytes read ahead of the writer

 private:
  struct Job;
  class Deflater;
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
  void Work();
  void Deflate(Job& job, Deflater& deflater) const;
  // Waits until the helpers are done with `job`.
  void WaitFor(const Job& job);
  void Release(Job& job);

  int level_;
  unsigned helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Job>> jobs_;
  size_t next_ = 0;         // the first job no helper has taken
  uint64_t inFlight_ = 0;   // source bytes of jobs taken and not yet released
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ziplib
