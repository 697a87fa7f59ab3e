#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// The compressed bytes of one entry, already limited to the entry and decrypted where needed.
// Every decoder pulls its input through this and nothing else.
class EntryInput {
 public:
  virtual ~EntryInput() = default;
  // Copies up to n bytes into dst; returns how many came. 0 means the entry's data is used up.
  virtual size_t Read(uint8_t* dst, size_t n) = 0;
  // All the remaining bytes at once, where the input holds them in memory already, so that a
  // decoder can read them in place instead of copying them out. They count as read and stay
  // valid while the input lives. Empty when the input has no such block (the default).
  virtual std::span<const uint8_t> ReadInPlace() { return {}; }
};

// Where a decoder puts the bytes it produced. Implementations count, check sizes, update CRCs
// and write files; a decoder only calls Write.
class EntryOutput {
 public:
  virtual ~EntryOutput() = default;
  virtual void Write(const uint8_t* src, size_t n) = 0;
};

// In-memory input, for tests, fuzzing and the stored-data fast paths.
class MemoryInput : public EntryInput {
 public:
  MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemoryInput(const std::vector<uint8_t>& v) : MemoryInput(v.data(), v.size()) {}
  size_t Read(uint8_t* dst, size_t n) override;
  std::span<const uint8_t> ReadInPlace() override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// In-memory output with an optional byte limit (exceeding it throws E_RAISE(BadBlock)).
class MemoryOutput : public EntryOutput {
 public:
  explicit MemoryOutput(size_t limit = SIZE_MAX) : limit_(limit) {}
  void Write(const uint8_t* src, size_t n) override;
  std::vector<uint8_t> bytes;

 private:
  size_t limit_;
};

}  // namespace engine
