#pragma once
#include <zip.h>

#include <string>

#include "platform/ziplib/zip_library.h"

// What every operation of TZipLibrary shares: the busy guard that clears the abort flag, the
// event firing that answers the abort flag, and the per-entry record.

namespace ziplib {

class Run {
 public:
  explicit Run(TZipLibrary& lib) : lib_(lib), nested_(lib.busy_) {
    if (nested_) return;
    lib.busy_ = true;
    lib.AbortRequested = false;
  }
  ~Run() {
    if (!nested_) lib_.busy_ = false;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  // An operation started from one of the component's own handlers is refused.
  bool Nested() const { return nested_; }

 private:
  TZipLibrary& lib_;
  bool nested_;
};

// Calls the handler when set; false when the abort flag is up afterwards.
template <class Event, class Record>
bool Fire(TZipLibrary& lib, const Event& event, Record& record) {
  if (event) event(record);
  return !lib.AbortRequested;
}

TZipLibFileStats StatsOf(zip_t* za, zip_uint64_t index);
std::string EntryName(zip_t* za, zip_uint64_t index);
// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutText(const std::string& text, size_t limit);
// OnStatus while libzip writes the archive, and AbortRequested as libzip's cancel request.
void WatchClose(TZipLibrary& lib, zip_t* za);

}  // namespace ziplib
