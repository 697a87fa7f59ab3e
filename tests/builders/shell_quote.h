#pragma once
// A word for a shell command line: single quotes around it, each quote inside written '\''.
#include <string>

namespace test_support {

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace test_support
