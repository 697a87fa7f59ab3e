/*
 * Walks central-directory records front to back: Want makes the current record's bytes available
 * at Data(), Header checks the signature and that the whole record fits, and each Next reads the
 * record, advances pos_ and counts it. A record that fails sets broken_, and every later call
 * returns false.
 */
#include "engine/formats/zip/zip_central_reader.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
constexpr size_t kCentralChunk = 64 * 1024;
}

bool ZipCentralReader::Want(size_t n) {
  if (pos_ + static_cast<int64_t>(n) > end_) return false;
  // Already buffered: over records in memory this always holds, because the buffer spans the whole
  // directory.
  if (pos_ >= bufStart_ && pos_ + static_cast<int64_t>(n) <= bufStart_ + static_cast<int64_t>(bufLen_)) return true;
  if (!in_) return false;
  // Reads at least 64 KB but never past end_.
  const size_t want = static_cast<size_t>(std::min<int64_t>(std::max(n, kCentralChunk), end_ - pos_));
  if (buf_.size() < want) buf_.resize(want);
  bufStart_ = pos_;
  bufLen_ = in_->ReadDirect(pos_, buf_.data(), want);
  return bufLen_ >= n;
}

bool ZipCentralReader::Header(ZipCentralHeader& h) {
  if (broken_ || pos_ >= end_) return false;
  if (!Want(kZipCentralHeaderSize)) {
    broken_ = true;
    return false;
  }
  uint8_t fixed[kZipCentralHeaderSize];
  std::memcpy(fixed, Data(), sizeof fixed);
  h = ParseZipCentralHeader(fixed);
  if (!h.SignatureValid() || !Want(static_cast<size_t>(h.RecordLength()))) {
    broken_ = true;
    return false;
  }
  return true;
}

bool ZipCentralReader::Next(ZipCentralEntry& e) {
  if (!Header(e.header)) return false;
  const ZipCentralHeader& h = e.header;
  const uint8_t* name = Data() + kZipCentralHeaderSize;
  e.name.assign(reinterpret_cast<const char*>(name), h.nameLength);
  // When there is no zero byte, find gives npos and min keeps the whole name.
  e.name.resize(std::min(e.name.size(), e.name.find('\0')));
  e.sizes = ZipCentralSizes(h, name + h.nameLength, h.extraLength);
  e.position = pos_;
  pos_ += static_cast<int64_t>(h.RecordLength());
  ++count_;
  return true;
}

bool ZipCentralReader::Next(ZipEntrySizes& sizes) {
  ZipCentralHeader h;
  if (!Header(h)) return false;
  sizes = ZipCentralSizes(h, Data() + kZipCentralHeaderSize + h.nameLength, h.extraLength);
  pos_ += static_cast<int64_t>(h.RecordLength());
  ++count_;
  return true;
}

}  // namespace engine
