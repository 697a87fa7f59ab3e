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
// bounded number of bytes ahead of the writer. A file no helper has taken yet when libzip needs it
// is deflated on the caller's thread, and so are all files of an add too small to be worth a
// helper. The deflated bytes are the ones libzip would have made itself (the same zlib
// settings), so the archive does not depend on the number of helpers.

namespace ziplib {

class DeflateAhead {
 public:
  // `level` 1-9; `helpers` 0 picks one per processor, at most four (and one per kPerHelper
  // bytes to deflate). The helpers start when libzip first asks for a file's data.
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
  // The first file that was not as found (its size or time) when it was read; its source failed
  // with ZIP_ER_CHANGED. Empty when there was none.
  const std::string& Changed() const { return changedFile_; }

  static constexpr uint64_t kLargest = 16u << 20;   // larger files stream through libzip
  static constexpr uint64_t kBudget = 64u << 20;    // source bytes read ahead of the writer
  static constexpr uint64_t kPerHelper = 1u << 20;  // source bytes that make a helper worth starting

 private:
  struct Job;
  class Deflater;
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
  void Work();
  bool NextMayGo() const;
  // Takes the next job and deflates it; called and returns with `lock` held.
  void RunNext(std::unique_lock<std::mutex>& lock, Deflater& deflater);
  void Deflate(Job& job, Deflater& deflater) const;
  // Returns once `job` is deflated, by a helper or here.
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
  bool started_ = false;
  std::unique_ptr<Deflater> own_;  // the writer's, for the jobs it deflates itself
  std::string changedFile_;         // set on the caller's thread only
};

}  // namespace ziplib
