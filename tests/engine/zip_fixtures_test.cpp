// Extraction of the ZIP archives the peer tools made (the fixtures).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/core/archive_input.h"
#include "engine/core/pending_file.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zip/zip_records.h"
#include "engine/messages.h"
#include "legacy_zip_writer.h"
#include "tests/builders/temp_folder.h"
#include "tests/engine/pe_test_builder.h"
#include "tests/engine/zip_test_support.h"

using namespace engine;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using namespace zip_test;

namespace {

TEST(ZipFixtures, ExtractByteIdenticalWithTimesAndModes) {
  // The existing comment gives TZ=UTC; tzset makes the C library reread TZ now, so stored DOS
  // times turn into the same st_mtime values the fixtures were made with, and the mtime checks
  // below do not depend on the host zone.
  setenv("TZ", "UTC", 1);  // the fixtures were made with TZ=UTC
  tzset();
  const fs::path fixtures = PARCELON_FIXTURES_DIR;
  const fs::path srcDir = fixtures / "src";
  std::vector<std::string> all;
  // The expected list for archives that hold the whole tree: every regular file under src, as a
  // path relative to src such as docs/notes.txt.
  for (auto& f : fs::recursive_directory_iterator(srcDir))
    if (f.is_regular_file()) all.push_back(fs::relative(f.path(), srcDir).string());
  const std::vector<std::string> two = {"hello.txt", "big.txt"};
  struct Case {
    const char* archive;
    std::vector<std::string> files;  // relative to src; "-" is big.txt read from a pipe
    // These are handed to the extractor as they are; an empty list means the archive is read with
    // no password.
    std::vector<std::string> passwords;
  } cases[] = {
      {"zip/stored.zip", all, {}},
      {"zip/7z-copy.zip", all, {}},
      {"zip/fast.zip", all, {}},
      {"zip/normal.zip", all, {}},
      {"zip/best.zip", all, {}},
      {"zip/nodirs.zip", all, {}},
      {"zip/noextra.zip", all, {}},
      {"zip/password.zip", all, {"secret"}},
      {"zip/7z-zipcrypto.zip", all, {"secret"}},
      {"zip/7z-deflate-max.zip", all, {}},
      {"zip/streamed.zip", {"hello.txt", "big.txt", "docs/notes.txt", "empty.txt"}, {}},
      {"zip/stdin.zip", {"-"}, {}},
      {"zip/stdin-nozip64.zip", {"-"}, {}},
      {"zip/comments.zip", {"hello.txt", "readme.txt"}, {}},
      {"zip/long-comment.zip", two, {}},
      {"zip/one-byte-comment.zip", {"hello.txt"}, {}},
      {"zip/sfx.exe", {"hello.txt", "big.txt", "docs/notes.txt", "docs/list.txt"}, {}},
      {"zip/sfx-unadjusted.exe", {"hello.txt", "big.txt", "docs/notes.txt", "docs/list.txt"}, {}},
  };
  test_support::TempFolder outFolder("zip_fixtures");
  const fs::path out = outFolder.path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    // Emptying and recreating the folder for each case keeps files from the case before out of the
    // listing that is compared below.
    fs::remove_all(out);
    fs::create_directories(out);
    TUnZIP z;
    Recorder r;
    r.Attach(z);
    z.SetArchiveFile((fixtures / c.archive).string());
    // An ASSERT inside the loop ends the whole test, not just this case, because nothing after it
    // means anything if the archive type is not recognised.
    ASSERT_NE(z.ArcType, TArcType::NA);
    z.SetExtractDir(out.string());
    // The expected lists contain subfolder paths such as docs/notes.txt, so extraction has to keep
    // the folders of the entries.
    z.UseStoredDirs = true;
    z.Passwords = c.passwords;
    z.ExtractEntries();
    // On failure only the first recorded error is shown, as its file name and message id.
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0].first + " " + std::to_string(r.errors[0].second));
    std::vector<std::string> got;
    for (auto& f : fs::recursive_directory_iterator(out))
      if (f.is_regular_file()) got.push_back(fs::relative(f.path(), out).string());
    std::vector<std::string> want = c.files;
    // Directory iteration order is unspecified, so both lists are sorted before they are compared.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (const auto& name : c.files) {
      // For "-" the extracted file is named "-" under out, while its bytes are checked against
      // big.txt.
      fs::path original = srcDir / (name == "-" ? "big.txt" : name);
      EXPECT_EQ(ReadBytes(out / name), ReadBytes(original)) << name;
      if (name == "-") continue;  // a pipe has no time or mode of its own
      struct stat a, b;
      ASSERT_EQ(stat((out / name).c_str(), &a), 0) << name;
      ASSERT_EQ(stat(original.c_str(), &b), 0) << name;
      EXPECT_EQ(a.st_mtime, b.st_mtime) << name;
      // Masking with 0777 keeps just the permission bits, so the file type bits in st_mode do not
      // take part in the comparison.
      EXPECT_EQ(a.st_mode & 0777, b.st_mode & 0777) << name;
    }
  }
  fs::remove_all(out);
}

// arcprobe's exit status: 0 only when every entry succeeded, 1 on any failure, 2 for types
// without an extractor; what it writes equals what unzip -p gives.
TEST(ZipFixtures, ArcprobeExtractAndTest) {
  const std::string fixtures = PARCELON_FIXTURES_DIR;
  const std::string arcprobe = PARCELON_ARCPROBE;
  // Returns the command's exit status, or -1 when the shell did not exit normally, for example
  // when it was killed by a signal; all output is discarded.
  auto status = [](const std::string& cmd) {
    int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  struct Case {
    std::string args;
    int exit;
  } cases[] = {
      {"test " + fixtures + "/zip/stored.zip", 0},
      {"test " + fixtures + "/zip/7z-copy.zip '*.bin'", 0},
      {"test " + fixtures + "/zip/7z-bzip2.zip", 1},
      {"test " + fixtures + "/zip/password.zip", 1},
      {"test --password=x --password=secret " + fixtures + "/zip/password.zip", 0},
      {"test " + fixtures + "/cab/stored.cab", 2},
      {"test", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(status(arcprobe + " " + c.args), c.exit) << c.args;

  test_support::TempFolder topFolder("arcprobe_zip");
  const fs::path top = topFolder.path();
  const fs::path out = top / "out";
  // The single quotes keep the shell from expanding the pattern, so arcprobe itself receives
  // '*.txt' and extracts only matching entries.
  ASSERT_EQ(status(arcprobe + " extract " + fixtures + "/zip/stored.zip " + out.string() + " '*.txt'"), 0);
  size_t compared = 0;
  for (auto& f : fs::recursive_directory_iterator(out)) {
    if (!f.is_regular_file()) continue;
    std::string rel = fs::relative(f.path(), out).string();
    EXPECT_EQ(rel.substr(rel.size() - 4), ".txt");
    fs::path peer = top / "peer";
    // unzip -p writes the entry to standard output, which is redirected into one scratch file that
    // is reused and removed for each entry.
    ASSERT_EQ(std::system(("unzip -p " + fixtures + "/zip/stored.zip '" + rel + "' > " + peer.string()).c_str()), 0);
    EXPECT_EQ(ReadBytes(f.path()), ReadBytes(peer)) << rel;
    fs::remove(peer);
    ++compared;
  }
  // Requiring at least 10 comparisons keeps the loop from passing with nothing checked when the
  // extraction wrote no files.
  EXPECT_GE(compared, 10u);
  fs::remove_all(top);
}

// Names: UTF-8 bytes stay as they are, with or without the flag; other bytes are code page 437.
TEST(ZipFixtures, NonAsciiNames) {
  const fs::path fixtures = PARCELON_FIXTURES_DIR;
  test_support::TempFolder outFolder("zip_names");
  const fs::path out = outFolder.path();
  struct Case {
    const char* archive;
    const char* written;  // UTF-8
    const char* source;   // the name in fixtures/names
  } cases[] = {
      {"zip/utf8-noflag.zip", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"zip/utf8-flag.zip", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"zip/cp437.zip", "r\xC3\xA9sum\xC3\xA9.txt", "r\x82sum\x82.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(out);
    Recorder r;
    TUnZIP z;
    r.Attach(z);
    z.SetArchiveFile((fixtures / c.archive).string());
    z.SetExtractDir(out.string());
    z.ExtractEntries();
    EXPECT_TRUE(r.errors.empty());
    // Looking the output up by its UTF-8 name checks two things at once: that the name was
    // translated as expected and that the contents stayed the same. The source file under names
    // keeps the raw bytes of the name.
    EXPECT_EQ(ReadBytes(out / c.written), ReadBytes(fixtures / "names" / c.source));
  }
  fs::remove_all(out);
}

// Methods without a decoder fail one by one with 25200; the entries that 7-Zip kept stored
// (too small to pack) still come out right.
TEST(ZipFixtures, UnsupportedMethodsAreReported) {
  const fs::path fixtures = PARCELON_FIXTURES_DIR;
  test_support::TempFolder outFolder("zip_unsupported");
  const fs::path out = outFolder.path();
  // Each of these archives uses a method that has no decoder, mixed with entries that are kept
  // stored.
  for (const char* archive : {"zip/7z-deflate64.zip", "zip/7z-bzip2.zip", "zip/7z-lzma.zip"}) {
    SCOPED_TRACE(archive);
    fs::remove_all(out);
    fs::create_directories(out);
    TUnZIP z;
    Recorder r;
    r.Attach(z);
    z.SetArchiveFile((fixtures / archive).string());
    z.SetExtractDir(out.string());
    z.UseStoredDirs = true;
    z.ExtractEntries();
    // Each archive has to report at least one failure; a run with no errors would mean the
    // unsupported method went unnoticed.
    ASSERT_FALSE(r.errors.empty());
    for (auto& e : r.errors) {
      EXPECT_EQ(e.second, msg::UnsupportedMethod) << e.first;
      // A failed entry must leave no file at the name the error reports, not even a partial one.
      EXPECT_FALSE(fs::exists(e.first)) << e.first;
    }
    // Whatever did come out, meaning the stored entries, must match its source file under src byte
    // for byte.
    for (auto& f : fs::recursive_directory_iterator(out)) {
      if (f.is_regular_file()) {
        EXPECT_EQ(ReadBytes(f.path()), ReadBytes(fixtures / "src" / fs::relative(f.path(), out))) << f.path();
      }
    }
  }
  // The output folder is removed at the end so that no extracted files are left behind.
  fs::remove_all(out);
}

}  // namespace
