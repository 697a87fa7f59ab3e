#include "platform/ziplib/zip_deflate_ahead.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ziplib/zip_api.h"
#include "platform/ziplib/zip_checked_source.h"

namespace ziplib {

namespace {
// The argument block of a source command, as libzip's ZIP_SOURCE_GET_ARGS checks it.
template <class T>
T* SourceArgs(void* data, zip_uint64_t len, zip_error_t& error) {
  if (len < sizeof(T)) {
    Zip().zip_error_set(&error, ZIP_ER_INVAL, 0);
    return nullptr;
  }
  return static_cast<T*>(data);
}
}  // namespace

struct DeflateAhead::Job {
  DeflateAhead* owner = nullptr;
  std::string path;
  uint64_t size = 0;        // as the file was found; the budget counts it
  std::time_t mtime = 0;
  bool taken = false;     // a helper has started on it
  bool done = false;      // the helper is done with it
  bool released = false;  // libzip has no more use for it
  int zipError = ZIP_ER_OK;  // set when the file could not be read or deflated
  int systemError = 0;
  uint64_t plainSize = 0;    // as read
  uint32_t crc = 0;
  uint64_t deflatedSize = 0;
  std::vector<unsigned char> deflated;  // let go of once written out
  size_t readAt = 0;
  zip_error_t error;
};

// One deflate state per helper, reset between files: setting one up costs more than deflating
// a small file.
class DeflateAhead::Deflater {
 public:
  explicit Deflater(int level) {
    std::memset(&z_, 0, sizeof z_);
    // libzip's own deflate settings: raw stream, 32 KB window, largest memory level, default
    // strategy.
    ready_ = deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // The stream ready for a new file; nullptr when zlib could not be set up.
  z_stream* Fresh() {
    if (!ready_ || deflateReset(&z_) != Z_OK) return nullptr;
    return &z_;
  }

 private:
  z_stream z_;
  bool ready_ = false;
};

DeflateAhead::DeflateAhead(int level, int helpers) : level_(level), helpers_(static_cast<unsigned>(helpers)) {
  if (helpers <= 0) helpers_ = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

DeflateAhead::~DeflateAhead() {
  own_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (auto& job : jobs_) Zip().zip_error_fini(&job->error);
}

bool DeflateAhead::Takes(uint64_t size) { return size > 0 && size <= kLargest; }

zip_source_t* DeflateAhead::Source(zip_t* za, const std::string& path, uint64_t size, std::time_t mtime) {
  auto job = std::make_unique<Job>();
  job->owner = this;
  job->path = path;
  job->size = size;
  job->mtime = mtime;
  Zip().zip_error_init(&job->error);
  Job* raw = job.get();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  zip_source_t* src = Zip().zip_source_function(za, Callback, raw);
  if (!src) {
    Release(*raw);
    return nullptr;
  }
  return src;
}

bool DeflateAhead::NextMayGo() const {
  // The next job in order, while the bytes read ahead stay within the budget (the oldest job
  // the writer waits for always goes).
  return next_ < jobs_.size() && (inFlight_ == 0 || inFlight_ + jobs_[next_]->size <= kBudget);
}

void DeflateAhead::RunNext(std::unique_lock<std::mutex>& lock, Deflater& deflater) {
  Job& job = *jobs_[next_++];
  job.taken = true;
  if (job.released) {
    job.done = true;
    return;
  }
  inFlight_ += job.size;
  lock.unlock();
  Deflate(job, deflater);
  lock.lock();
  job.done = true;
  if (job.released) {
    // libzip let go of it while it was being deflated.
    std::vector<unsigned char>().swap(job.deflated);
    inFlight_ -= job.size;
  }
  changed_.notify_all();
}

void DeflateAhead::Work() {
  Deflater deflater(level_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || NextMayGo(); });
    if (stop_) return;
    RunNext(lock, deflater);
  }
}

void DeflateAhead::Deflate(Job& job, Deflater& deflater) const {
  int fd = ::open(job.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    job.zipError = ZIP_ER_OPEN;
    job.systemError = errno;
    return;
  }
  // Read to the end, one byte past the size found, so that a file that grew since is seen as
  // well as one that shrank: either would be stored torn.
  size_t room = static_cast<size_t>(job.size) + 1;
  auto plain = std::make_unique_for_overwrite<unsigned char[]>(room);
  size_t have = 0;
  for (;;) {
    if (have == room) break;
    ssize_t n = ::read(fd, plain.get() + have, room - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      job.zipError = ZIP_ER_READ;
      job.systemError = errno;
      ::close(fd);
      return;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  const bool asFound = have == job.size && StillAsFound(fd, job.size, job.mtime);
  ::close(fd);
  if (!asFound) {
    job.zipError = ZIP_ER_CHANGED;
    return;
  }
  job.plainSize = have;
  job.crc = static_cast<uint32_t>(crc32_z(0, plain.get(), have));

  z_stream* z = deflater.Fresh();
  if (!z) {
    job.zipError = ZIP_ER_ZLIB;
    return;
  }
  const size_t bound = deflateBound(z, have);
  auto out = std::make_unique_for_overwrite<unsigned char[]>(bound);
  z->next_in = plain.get();
  z->avail_in = static_cast<uInt>(have);
  z->next_out = out.get();
  z->avail_out = static_cast<uInt>(bound);
  if (deflate(z, Z_FINISH) != Z_STREAM_END) {
    job.zipError = ZIP_ER_ZLIB;
    return;
  }
  plain.reset();
  job.deflated.assign(out.get(), out.get() + z->total_out);
  job.deflatedSize = z->total_out;
}

void DeflateAhead::WaitFor(const Job& job) {
  // The helpers start when libzip starts writing: every file is read after the add has
  // collected and checked them all, as libzip's own file sources are.
  if (!started_) {
    started_ = true;
    // A helper for every MB to deflate, at most as many as asked for: starting a thread and
    // handing files over to it costs more than deflating a few small files here.
    uint64_t bytes = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& j : jobs_) bytes += j->size;
    }
    const size_t count = std::min<size_t>(helpers_, bytes / kPerHelper);
    for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  while (!job.done && !stop_) {
    // Rather than wait for a job no helper has taken yet, the writer deflates the jobs up to it
    // itself.
    if (!job.taken && next_ < jobs_.size()) {
      if (!own_) own_ = std::make_unique<Deflater>(level_);
      RunNext(lock, *own_);
    } else {
      changed_.wait(lock);
    }
  }
}

void DeflateAhead::Release(Job& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (job.released) return;
  job.released = true;
  // A job a helper is still working on is let go by that helper when it is done.
  if (job.taken && job.done) {
    std::vector<unsigned char>().swap(job.deflated);
    inFlight_ -= job.size;
  }
  changed_.notify_all();
}

zip_int64_t DeflateAhead::Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  Job& job = *static_cast<Job*>(state);
  DeflateAhead& owner = *job.owner;
  auto failed = [&]() -> bool {
    if (job.zipError == ZIP_ER_OK) return false;
    if (job.zipError == ZIP_ER_CHANGED && owner.changedFile_.empty()) owner.changedFile_ = job.path;
    Zip().zip_error_set(&job.error, job.zipError, job.systemError);
    return true;
  };
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return Zip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      // The level marks of the entry's flags, as libzip's own deflate sets them: 1-2 fast,
      // 3-7 normal, 8-9 maximum.
      auto* attributes = SourceArgs<zip_file_attributes_t>(data, len, job.error);
      if (!attributes) return -1;
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->general_purpose_bit_flags = owner.level_ < 3 ? 4 : owner.level_ > 7 ? 2 : 0;
      attributes->general_purpose_bit_mask = 0x0006;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_STAT: {
      owner.WaitFor(job);
      if (failed()) return -1;
      auto* st = SourceArgs<zip_stat_t>(data, len, job.error);
      if (!st) return -1;
      Zip().zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                  ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
      st->size = job.plainSize;
      st->comp_size = job.deflatedSize;
      st->crc = job.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->mtime = job.mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      owner.WaitFor(job);
      if (failed()) return -1;
      if (job.deflated.size() != job.deflatedSize) {
        // Opened again after its data was written out and let go of.
        Zip().zip_error_set(&job.error, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      job.readAt = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      if (failed()) return -1;
      if (job.deflated.size() != job.deflatedSize) {
        Zip().zip_error_set(&job.error, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      size_t n = std::min<size_t>(len, job.deflated.size() - job.readAt);
      std::memcpy(data, job.deflated.data() + job.readAt, n);
      job.readAt += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      // Written out: the memory goes back to the helpers' budget (libzip still asks for the
      // sizes and CRC afterwards).
      if (job.done && job.readAt == job.deflatedSize && job.zipError == ZIP_ER_OK) owner.Release(job);
      return 0;
    case ZIP_SOURCE_ERROR:
      return Zip().zip_error_to_data(&job.error, data, len);
    case ZIP_SOURCE_FREE:
      owner.Release(job);
      return 0;
    default:
      Zip().zip_error_set(&job.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace ziplib
