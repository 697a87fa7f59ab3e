#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// Failures of the writers' file streams, standing in for the class library's stream errors.
// A stream that refused to write (the file took fewer bytes than given, or could not be flushed).
class EWriteError : public std::runtime_error {
 public:
  explicit EWriteError(const std::string& message) : std::runtime_error(message) {}
};

// A stream that could not be read, positioned or opened.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
