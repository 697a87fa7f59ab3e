#include "engine/core/commit_queue.h"

#include "engine/core/entry_sink.h"
#include "engine/messages.h"

namespace engine {

namespace {
// Files are handed to the helpers in batches: waking a thread per tiny file costs about as
// much as the file itself.
constexpr size_t kBatch = 16;
// What may be held at once: open descriptors and buffered bytes.
constexpr size_t kMaxFiles = 128;
constexpr size_t kMaxBytes = 512 << 10;
}  // namespace

struct CommitQueue::Job {
  EntrySink sink;
  std::optional<int64_t> mtime;
  std::optional<mode_t> mode;
  size_t bytes = 0;
  int outcome = 0;    // written by the helper before `done`
  bool done = false;  // under mu_
};

CommitQueue::CommitQueue(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (...) {
      break;  // fewer helpers; none makes the queue unused
    }
  }
}

CommitQueue::~CommitQueue() {
  Publish();
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  work_.notify_all();
  for (auto& t : threads_) t.join();
}

bool CommitQueue::Takes(const EntrySink& sink) { return sink.HeldWhole(kMaxFileBytes); }

void CommitQueue::Push(EntrySink& sink, std::optional<int64_t> mtime, std::optional<mode_t> mode) {
  auto job = std::make_unique<Job>();
  job->bytes = static_cast<size_t>(sink.BytesWritten());
  sink.HandOverTo(job->sink);
  job->mtime = mtime;
  job->mode = mode;
  bytes_ += job->bytes;
  staged_.push_back(job.get());
  order_.push_back(std::move(job));
  if (staged_.size() >= kBatch) Publish();
}

void CommitQueue::PushDone(int outcome) {
  auto job = std::make_unique<Job>();
  job->outcome = outcome;
  job->done = true;  // no helper ever sees it
  order_.push_back(std::move(job));
}

bool CommitQueue::Full() const { return order_.size() >= kMaxFiles || bytes_ >= kMaxBytes; }

void CommitQueue::Publish() {
  if (staged_.empty()) return;
  {
    std::lock_guard lock(mu_);
    ready_.push_back(std::move(staged_));
  }
  staged_.clear();
  work_.notify_one();
}

std::optional<int> CommitQueue::TakeOldest(bool wait) {
  if (order_.empty()) return std::nullopt;
  Job* oldest = order_.front().get();
  if (wait) Publish();
  {
    std::unique_lock lock(mu_);
    if (!oldest->done && !wait) return std::nullopt;
    done_.wait(lock, [oldest] { return oldest->done; });
  }
  return PopOldest();
}

std::optional<int> CommitQueue::TakeOldestWithin(std::chrono::milliseconds patience) {
  if (order_.empty()) return std::nullopt;
  Job* oldest = order_.front().get();
  Publish();
  {
    std::unique_lock lock(mu_);
    if (!done_.wait_for(lock, patience, [oldest] { return oldest->done; })) return std::nullopt;
  }
  return PopOldest();
}

int CommitQueue::PopOldest() {
  Job* oldest = order_.front().get();
  const int outcome = oldest->outcome;
  bytes_ -= oldest->bytes;
  order_.pop_front();
  return outcome;
}

void CommitQueue::Work() {
  for (;;) {
    std::vector<Job*> batch;
    {
      std::unique_lock lock(mu_);
      work_.wait(lock, [this] { return stop_ || !ready_.empty(); });
      if (ready_.empty()) return;
      batch = std::move(ready_.front());
      ready_.pop_front();
    }
    for (Job* job : batch) {
      try {
        job->outcome = job->sink.Commit(job->mtime, job->mode);
      } catch (...) {
        job->sink.Drop();  // out of memory naming it: the entry fails, nothing stays
        job->outcome = msg::WriteError;
      }
    }
    {
      std::lock_guard lock(mu_);
      for (Job* job : batch) job->done = true;
    }
    done_.notify_all();
  }
}

}  // namespace engine
