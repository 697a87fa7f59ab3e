#pragma once
// Inputs and helpers shared by the legacy ZIP codec tests.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/entry_io.h"

namespace legacytest {

// Hands out its bytes a few at a time, so decoders see many short reads.
class TrickleInput : public engine::EntryInput {
 public:
  explicit TrickleInput(const std::vector<uint8_t>& v) : v_(v) {}
  size_t Read(uint8_t* dst, size_t n) override {
    size_t k = std::min({n, v_.size() - pos_, size_t{1} + (pos_ % 7)});
    std::copy(v_.begin() + pos_, v_.begin() + pos_ + k, dst);
    pos_ += k;
    return k;
  }

 private:
  const std::vector<uint8_t>& v_;
  size_t pos_ = 0;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Text-like data: words from a small vocabulary, so LZ coders find matches at all distances.
inline std::vector<uint8_t> WordSoup(size_t n, uint32_t seed) {
  static const char* words[] = {"archive ", "entry ", "window ", "the ", "of ", "code ", "\x90", "tree ",
                                "match ", "literal\n", "zzzzzzzzzzzz", "shrink ", "reduce ", "implode "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    v.insert(v.end(), w, w + std::char_traits<char>::length(w));
  }
  v.resize(n);
  return v;
}

struct Sample {
  std::string name;
  std::vector<uint8_t> data;
};

// The data every round-trip test runs: edge sizes, runs, the marker byte, text, noise.
inline std::vector<Sample> Samples() {
  std::vector<Sample> s;
  s.push_back({"empty", {}});
  s.push_back({"one byte", {0x41}});
  s.push_back({"one marker byte", {0x90}});
  s.push_back({"run of 70000", std::vector<uint8_t>(70000, 'a')});
  std::vector<uint8_t> markers;
  for (int i = 0; i < 3000; ++i) markers.push_back(i % 5 ? 0x90 : static_cast<uint8_t>(i));
  s.push_back({"marker heavy", markers});
  s.push_back({"zeros then text", [] {
                 std::vector<uint8_t> v(300, 0);
                 auto t = WordSoup(5000, 3);
                 v.insert(v.end(), t.begin(), t.end());
                 return v;
               }()});
  s.push_back({"text 120k", WordSoup(120000, 1)});
  s.push_back({"noise 40k", RandomBytes(40000, 2)});
  std::vector<uint8_t> far;  // repeats at distances just under and over 4096 and 8192
  auto block = RandomBytes(10100, 4);
  for (int i = 0; i < 4; ++i) far.insert(far.end(), block.begin(), block.begin() + 4100 + i * 2000);
  s.push_back({"far repeats", far});
  return s;
}

}  // namespace legacytest
