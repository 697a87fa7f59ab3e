/*
 * Helpers shared by the ziplib tests: they run shell commands, write and read files, set and read
 * modification times, and have unzip, 7-Zip and the project's own prober each test an archive.
 * Tests use them to build sources, make peer archives with zip, and compare the results byte for
 * byte.
 */
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/ziplib/zip_library.h"
#include "tests/builders/shell_quote.h"
#include "tests/builders/shell.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace ziptest {

using TempDir = test_support::TempFolder;

using test_support::Quote;

// Runs a shell command; its exit status, with its standard output in `out` when asked.
inline int Shell(const std::string& cmd, std::string* out = nullptr) { return test_support::RunShell(cmd, out); }

inline std::string ShellOut(const std::string& cmd) { return test_support::ShellOutput(cmd); }

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so no folder is made for it.
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

inline std::string ReadFile(const std::string& path) { return test_support::ReadText(path); }

inline void SetTime(const std::string& path, std::time_t t) {
  // Access and modification times both become t.
  struct utimbuf u{t, t};
  ::utime(path.c_str(), &u);
}

inline std::time_t FileTime(const std::string& path) {
  // Zero-initialised, so a failed stat reports time 0.
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mtime;
}

// Every independent reader accepts the archive: unzip, 7-Zip and our own engine.
inline std::string CheckWithReaders(const std::string& archive, const std::string& password = "") {
  std::string problems;
  std::string p = password.empty() ? "" : " -P " + Quote(password);
  // Each failing reader adds its own note, so an empty result means all three passed, and
  // comparing two results compares which readers failed.
  if (Shell("unzip -t" + p + " " + Quote(archive) + " >/dev/null 2>&1") != 0) problems += "unzip -t failed; ";
  // 7-Zip takes the password joined to "-p" with no space.
  p = password.empty() ? "" : " -p" + Quote(password);
  if (Shell("7zz t" + p + " " + Quote(archive) + " >/dev/null 2>&1") != 0) problems += "7zz t failed; ";
  p = password.empty() ? "" : " --password=" + Quote(password);
  if (Shell(std::string(PARCELON_ARCPROBE) + " test" + p + " " + Quote(archive) + " >/dev/null 2>&1") != 0)
    problems += "arcprobe test failed; ";
  return problems;
}

// The entry names as `zipinfo -1` gives them, one per line.
inline std::string ZipNames(const std::string& archive) { return ShellOut("zipinfo -1 " + Quote(archive)); }

// The whole file as a string, so archives compare byte for byte.
inline std::string Bytes(const std::string& path) { return ReadFile(path); }

}  // namespace ziptest
