#pragma once
// The tests' one way to run a peer tool: a command line for /bin/sh, its exit status (-1 when it
// could not run or did not exit), its standard output kept when asked. Words from outside go
// through Quote.
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "tests/builders/shell_quote.h"

namespace test_support {

inline int RunShell(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = pclose(p);
  if (out) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The standard output alone, whatever the status.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  RunShell(command, &out);
  return out;
}

}  // namespace test_support
