#include "engine/codec/arc_output.h"

#include <cstring>

namespace engine {

void ArcOutput::Append(const uint8_t* data, uint8_t b, size_t n) {
  if (n > limit_ - written_) n = static_cast<size_t>(limit_ - written_);
  while (n > 0) {
    if (used_ == buf_.size()) Emit();
    const size_t k = n < buf_.size() - used_ ? n : buf_.size() - used_;
    if (data) {
      std::memcpy(buf_.data() + used_, data, k);
      data += k;
    } else {
      std::memset(buf_.data() + used_, b, k);
    }
    used_ += k;
    written_ += k;
    n -= k;
  }
}

void ArcOutput::ExpandFrom(const uint8_t* p, const uint8_t* const end) {
  // Once the output is full the rest is dropped, runs and all.
  while (p < end && !Full()) {
    if (repeat_) {
      repeat_ = false;
      const uint8_t count = *p++;
      if (count == 0)
        Append(nullptr, kRunMarker, 1);  // the literal marker does not start a run
      else if (count > 1)
        Append(nullptr, last_, count - 1u);
      continue;
    }
    // Plain bytes up to the next marker go over as one copy.
    const auto* marker = static_cast<const uint8_t*>(std::memchr(p, kRunMarker, static_cast<size_t>(end - p)));
    const uint8_t* const stop = marker ? marker : end;
    if (stop > p) {
      last_ = stop[-1];
      Append(p, 0, static_cast<size_t>(stop - p));
    }
    if (!marker) break;
    repeat_ = true;
    p = marker + 1;
  }
}

}  // namespace engine
