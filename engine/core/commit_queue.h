#pragma once
// Small files' last steps (write, time, mode, name) on a few helper threads: creating and
// naming a file is nearly all kernel work, and several files' worth of it overlaps while the
// extractor decodes the next entries. Outcomes are taken in the order the files were queued.
//
// Only the thread that owns the queue pushes and takes. Held files and bytes are capped; the
// owner takes the oldest outcome (waiting for it) while Full(). Destroying the queue finishes
// every file still queued, so each ends up named or dropped, never left behind.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine {

class EntrySink;

class CommitQueue {
 public:
  // Entries larger than this keep the direct path.
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  explicit CommitQueue(unsigned threads);
  ~CommitQueue();
  CommitQueue(const CommitQueue&) = delete;
  CommitQueue& operator=(const CommitQueue&) = delete;

  // False when no helper thread could be started (the queue is then of no use).
  bool Running() const { return !threads_.empty(); }
  // Whether `sink` can be queued: a file whose bytes are all still in its buffer.
  static bool Takes(const EntrySink& sink);
  // Takes over `sink` (left closed) to be committed with this time and mode.
  void Push(EntrySink& sink, std::optional<int64_t> mtime, std::optional<mode_t> mode);
  // Queues the outcome of a file finished by the owner, to be taken after the earlier ones.
  void PushDone(int outcome);
  // True when the oldest outcome must be taken before another file is pushed.
  bool Full() const;
  bool Empty() const { return order_.empty(); }
  // The oldest queued file's outcome (as EntrySink::Commit returns it) once it is done; with
  // `wait`, waits for it. Nothing when the queue is empty or, without `wait`, not done yet.
  std::optional<int> TakeOldest(bool wait);
  // As TakeOldest(true), but gives up after `patience` (nothing then, the file stays queued), so
  // that an owner with a window to keep alive can tend to it while a slow disk finishes a file.
  std::optional<int> TakeOldestWithin(std::chrono::milliseconds patience);

 private:
  struct Job;
  void Publish();
  int PopOldest();
  void Work();

  std::deque<std::unique_ptr<Job>> order_;  // queued and not taken, oldest first (owner only)
  std::vector<Job*> staged_;                // not yet given to the helpers (owner only)
  size_t bytes_ = 0;                        // held by order_ (owner only)
  std::mutex mu_;
  std::condition_variable work_, done_;
  std::deque<std::vector<Job*>> ready_;  // batches for the helpers (under mu_)
  bool stop_ = false;                    // under mu_
  std::vector<std::thread> threads_;
};

}  // namespace engine
