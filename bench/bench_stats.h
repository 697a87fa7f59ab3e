#pragma once
// Timing helpers shared by the compiled benchmarks: every contender runs once per round, rounds
// interleaved, and the medians with min-max are reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

struct Samples {
  std::vector<double> seconds;
  double Median() const {
    std::vector<double> v = seconds;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Max() const { return *std::max_element(seconds.begin(), seconds.end()); }
};

template <class F>
double Time(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// "name  median ms (min-max)  MB/s"; `bytes` 0 leaves out the rate.
inline void PrintRow(const char* name, const Samples& s, double bytes) {
  std::printf("  %-14s %9.3f ms (%.3f-%.3f)", name, s.Median() * 1e3, s.Min() * 1e3, s.Max() * 1e3);
  if (bytes > 0) std::printf("  %8.0f MB/s", bytes / s.Median() / 1e6);
  std::printf("\n");
}

}  // namespace bench
