// Deletes, freshens and updates of existing archives, which copy the entries they keep as they
// are: every shape of archive zip makes (ZIP64 ones too), checked by the independent readers,
// and failures (a file-size limit, as on a full disk, a cancel, a signal) that must leave the old
// archive as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "engine/core/entry_sink.h"
#include "tests/platform/ziplib/ziplib_support.h"

using namespace ziptest;
using ziplib::TZipLibrary;

namespace {

class ZipRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  // The sources, all dated an hour ago, so that a rewritten file is newer than its entry.
  static void MakeSources() {
    WriteFile("src/a.txt", std::string(4000, 'a'));
    WriteFile("src/b.txt", "bee");
    WriteFile("src/sub/c.txt", std::string(3000, 'c'));
    WriteFile("src/d.bin", ShellOut("head -c 70000 /dev/zero | tr '\\0' 'd'"));
    // Even seconds, which DOS times keep exactly.
    for (const char* f : {"src/a.txt", "src/b.txt", "src/sub/c.txt", "src/d.bin"}) SetTime(f, HourAgo());
  }

  static std::time_t HourAgo() { return (std::time(nullptr) - 3600) & ~std::time_t{1}; }

  // Files of the folder other than the ones named: work files left behind.
  static std::string Leftovers(const std::vector<std::string>& expected) {
    std::string extra;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra += name + " ";
    }
    return extra;
  }

  TempDir dir_;
  std::filesystem::path old_;
};

// What zip can make: folder entries, comments, stored and encrypted entries, data descriptors,
// a program in front, and ZIP64 records.
struct Shape {
  const char* label;
  const char* make;  // shell command writing x.zip from src/
  std::string password;
};
const Shape kShapes[] = {
    {"plain", "zip -q -r x.zip src", ""},
    {"comments", "zip -q -r x.zip src && echo 'archive note' | zip -q -z x.zip && "
                 "printf 'about b\\n' | zip -q -c x.zip src/b.txt", ""},
    {"stored and encrypted", "zip -q -P pw -r x.zip src && zip -q -0 x.zip src/b.txt", "pw"},
    {"data descriptors", "zip -q -r - src | cat >x.zip", ""},
    {"program in front", "zip -q -r in.zip src && (printf 'stub program'; cat in.zip) >x.zip && rm in.zip && "
                         "zip -q -A x.zip", ""},
    {"zip64 records", "zip -q -fz -r x.zip src", ""},
};

TEST_F(ZipRewrite, DeleteFreshenAndUpdateKeepEveryOtherEntryAsItWas) {
  struct Operation {
    const char* label;
    std::function<int(TZipLibrary&)> run;
    std::string gone, changed, added;  // entries
  };
  const std::vector<Operation> operations = {
      {"delete in the middle", [](TZipLibrary& z) { z.ExactNames = true; z.FilesToProcess = {"src/b.txt"}; return z.Delete(); },
       "src/b.txt", "", ""},
      {"delete of the first and last", [](TZipLibrary& z) { z.FilesToProcess = {"src/d.bin", "a.txt"}; return z.Delete(); },
       "src/a.txt src/d.bin", "", ""},
      {"freshen", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(1); },
       "", "src/sub/c.txt", ""},
      {"update", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(2); },
       "", "src/sub/c.txt", "src/new.txt"},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.label);
    std::filesystem::remove_all("src");
    std::filesystem::remove("x.zip");
    MakeSources();
    ASSERT_EQ(Shell(shape.make), 0);
    std::filesystem::rename("x.zip", "base.zip");
    const std::string names = ZipNames("base.zip");
    const std::string comment = ShellOut("unzip -z base.zip | tail -n +2");
    // Our own engine takes a program in front only when it is one: every reader that took the
    // archive before takes it afterwards.
    const std::string readers = CheckWithReaders("base.zip", shape.password);
    ASSERT_EQ(readers.find("unzip"), std::string::npos);
    ASSERT_EQ(readers.find("7zz"), std::string::npos);
    std::map<std::string, std::string> contents;
    for (const char* f : {"src/a.txt", "src/sub/c.txt", "src/d.bin"}) contents[f] = ReadFile(f);
    WriteFile("src/sub/c.txt", "changed");
    WriteFile("src/new.txt", "new");
    for (const Operation& op : operations) {
      SCOPED_TRACE(op.label);
      std::filesystem::copy_file("base.zip", "x.zip", std::filesystem::copy_options::overwrite_existing);
      TZipLibrary zip;
      zip.ZipFileName = "x.zip";
      zip.Password = shape.password;
      int statusCalls = 0;
      zip.OnStatus = [&](const ziplib::TZipLibFileStats&) { ++statusCalls; };
      ASSERT_EQ(op.run(zip), 0);
      EXPECT_EQ(CheckWithReaders("x.zip", shape.password), readers);
      EXPECT_GT(statusCalls, 0);

      // The same names in the same order, less the deleted ones, plus the new one at the end.
      std::string expected;
      std::istringstream lines(names);
      for (std::string l; std::getline(lines, l);)
        if (op.gone.find(l) == std::string::npos || l.back() == '/') expected += l + "\n";
      if (!op.added.empty()) expected += op.added + "\n";
      EXPECT_EQ(ZipNames("x.zip"), expected);
      const std::string p = shape.password.empty() ? "" : " -P " + shape.password;
      for (const char* kept : {"src/a.txt", "src/sub/c.txt", "src/d.bin"}) {
        if (op.gone.find(kept) != std::string::npos) continue;
        const std::string content = ShellOut("unzip" + p + " -p x.zip " + kept);
        if (op.changed == kept)
          EXPECT_EQ(content, "changed");
        else
          EXPECT_EQ(content, contents[kept]) << kept;
      }
      if (!op.added.empty()) {
        EXPECT_EQ(ShellOut("unzip" + p + " -p x.zip " + op.added), "new");
      }
      EXPECT_EQ(ShellOut("unzip -z x.zip | tail -n +2"), comment);
      if (shape.make == kShapes[4].make) {
        EXPECT_EQ(Bytes("x.zip").substr(0, 12), "stub program") << "what stood in front stays";
      }
      EXPECT_EQ(Leftovers({"src", "base.zip", "x.zip"}), "");
    }
  }
}

TEST_F(ZipRewrite, ADeleteGivesTheArchiveZipDeleteGivesAndDeletingAllLeavesNone) {
  MakeSources();
  ASSERT_EQ(Shell("zip -q -r x.zip src && cp x.zip peer.zip && zip -q -d peer.zip src/b.txt src/sub/c.txt"), 0);
  TZipLibrary zip;
  zip.ZipFileName = "x.zip";
  zip.ExactNames = true;
  zip.FilesToProcess = {"src/b.txt", "src/sub/c.txt"};
  std::string deleting;
  zip.OnDeleting = [&](const ziplib::TZipLibFileStats& s) {
    deleting += s.FileName + " " + std::to_string(s.Size) + " " + std::to_string(s.DateTime == FileTime(s.FileName)) + "; ";
  };
  ASSERT_EQ(zip.Delete(), 0);
  EXPECT_EQ(deleting, "src/b.txt 3 1; src/sub/c.txt 3000 1; ");
  EXPECT_TRUE(Bytes("x.zip") == Bytes("peer.zip")) << "the same bytes as zip -d";

  zip.ExactNames = false;
  zip.FilesToProcess = {"*"};
  ASSERT_EQ(zip.Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists("x.zip")) << "no empty archive stays behind";
}

// More than 65,535 entries: ZIP64 end records. The archive is made by libzip (65,600 empty
// entries and two files, quicker than zip over as many files); zip -d on it gives the bytes a
// delete must give.
TEST_F(ZipRewrite, ArchivesOfMoreThan65535EntriesAreRewrittenAsZipRewritesThem) {
  MakeSources();
  {
    int error = 0;
    zip_t* za = zip_open("base.zip", ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const char* f : {"src/a.txt", "src/b.txt"}) {
      const zip_int64_t i = zip_file_add(za, f, zip_source_file(za, f, 0, -1), 0);
      ASSERT_GE(i, 0);
      zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), HourAgo(), 0);
    }
    for (int k = 0; k < 65600; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "d/e%05d", k);
      const zip_int64_t i = zip_file_add(za, name, zip_source_buffer(za, "", 0, 0), 0);
      ASSERT_GE(i, 0);
      zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
      zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), HourAgo(), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  ASSERT_NE(Bytes("base.zip").find("PK\x06\x06"), std::string::npos) << "a ZIP64 end record";
  struct Case {
    const char* label;
    std::string names;  // deleted; none: an update
  };
  const std::vector<Case> cases = {
      {"delete two", "src/b.txt d/e00010"},
      {"update", ""},
  };
  WriteFile("src/a.txt", "changed");
  WriteFile("src/new.txt", "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::copy_file("base.zip", "x.zip", std::filesystem::copy_options::overwrite_existing);
    TZipLibrary zip;
    zip.ZipFileName = "x.zip";
    if (c.names.empty()) {
      zip.UsePaths = zip.Recurse = true;
      zip.FilesToProcess = {"src"};
      ASSERT_EQ(zip.Add(2), 0);
      EXPECT_EQ(ShellOut("unzip -p x.zip src/a.txt src/new.txt"), "changednew");
      EXPECT_EQ(ShellOut("zipinfo -1 x.zip | wc -l"), "65605\n");
      EXPECT_EQ(CheckWithReaders("x.zip"), "");
    } else {
      std::istringstream in(c.names);
      for (std::string n; in >> n;) zip.FilesToProcess.push_back(n);
      zip.ExactNames = true;
      ASSERT_EQ(zip.Delete(), 0);
      ASSERT_EQ(Shell("cp base.zip peer.zip && zip -q -d peer.zip " + c.names), 0);
      EXPECT_TRUE(Bytes("x.zip") == Bytes("peer.zip")) << "the same bytes as zip -d";
    }
    EXPECT_NE(Bytes("x.zip").find("PK\x06\x06"), std::string::npos) << "a ZIP64 end record";
    EXPECT_EQ(Shell("zipinfo -t x.zip >/dev/null"), 0);
    EXPECT_EQ(Leftovers({"src", "base.zip", "x.zip", "peer.zip"}), "");
  }
}

// A child process under a file-size limit (SIGXFSZ ignored, so writes fail with EFBIG): the
// operation fails, and the old archive and the folder are as they were.
TEST_F(ZipRewrite, AFullDiskLeavesTheOldArchiveAndNoWorkFiles) {
  MakeSources();
  WriteFile("src/old.bin", ShellOut("head -c 300000 /dev/urandom"));
  struct Case {
    const char* label;
    std::function<int(TZipLibrary&)> run;
    std::vector<rlim_t> limits;  // one while the new data is written, one while the entries are copied
  };
  const std::vector<Case> cases = {
      {"delete", [](TZipLibrary& z) { z.FilesToProcess = {"src/b.txt"}; return z.Delete(); }, {64 << 10}},
      {"freshen", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(1); },
       {64 << 10, 450 << 10}},
      {"update", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(2); },
       {64 << 10, 750 << 10}},
  };
  // A plain archive, and one with ZIP64 records in every header and at its end.
  for (const char* make : {"zip -q -r x.zip src", "zip -q -fz -r x.zip src"}) {
    SCOPED_TRACE(make);
    std::filesystem::remove("x.zip");
    std::filesystem::remove("src/new.bin");
    WriteFile("src/big.bin", ShellOut("head -c 300000 /dev/urandom"));
    SetTime("src/big.bin", HourAgo());
    ASSERT_EQ(Shell(make), 0);  // about 600 KB
    WriteFile("src/big.bin", ShellOut("head -c 300000 /dev/urandom"));
    WriteFile("src/new.bin", ShellOut("head -c 300000 /dev/urandom"));
    const std::string before = Bytes("x.zip");
    for (const Case& c : cases) {
      for (rlim_t limit : c.limits) {
        SCOPED_TRACE(std::string(c.label) + " under a limit of " + std::to_string(limit));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          ::signal(SIGXFSZ, SIG_IGN);
          struct rlimit rl{limit, limit};
          ::setrlimit(RLIMIT_FSIZE, &rl);
          TZipLibrary zip;
          zip.ZipFileName = "x.zip";
          ::_exit(c.run(zip) % 256);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << "the limit refused the write";
        EXPECT_TRUE(Bytes("x.zip") == before);
        EXPECT_EQ(Leftovers({"src", "x.zip"}), "");
      }
    }
    // Without a limit the same operations succeed.
    for (const Case& c : cases) {
      TZipLibrary zip;
      zip.ZipFileName = "x.zip";
      EXPECT_EQ(c.run(zip), 0) << c.label;
    }
    EXPECT_EQ(CheckWithReaders("x.zip"), "");
  }
}

// Abort from a handler, and a signal caught as the drivers catch it (the process-wide cancel
// request), while a ZIP64 archive is rewritten: the old archive stays, byte for byte.
TEST_F(ZipRewrite, ACancelOrASignalLeavesTheOldZip64Archive) {
  MakeSources();
  ASSERT_EQ(Shell("zip -q -fz -r x.zip src"), 0);
  WriteFile("src/sub/c.txt", "changed");
  WriteFile("src/new.txt", "new");
  const std::string before = Bytes("x.zip");
  ASSERT_NE(before.find("PK\x06\x06"), std::string::npos) << "a ZIP64 end record";
  const std::vector<std::pair<const char*, std::function<int(TZipLibrary&)>>> operations = {
      {"delete", [](TZipLibrary& z) { z.FilesToProcess = {"src/b.txt"}; return z.Delete(); }},
      {"freshen", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(1); }},
      {"update", [](TZipLibrary& z) { z.UsePaths = z.Recurse = true; z.FilesToProcess = {"src"}; return z.Add(2); }},
  };
  for (const auto& [label, run] : operations) {
    for (const bool bySignal : {false, true}) {
      SCOPED_TRACE(std::string(label) + (bySignal ? ", SIGTERM" : ", abort"));
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        struct sigaction sa{};
        sa.sa_handler = [](int) { engine::RequestCancel(); };
        ::sigaction(SIGTERM, &sa, nullptr);
        TZipLibrary zip;
        zip.ZipFileName = "x.zip";
        zip.OnStatus = [&](const ziplib::TZipLibFileStats&) {
          if (bySignal) {
            ::raise(SIGTERM);
          } else {
            zip.AbortRequested = true;
          }
        };
        ::_exit(run(zip) % 256);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), ziplib::zrAborted);
      EXPECT_TRUE(Bytes("x.zip") == before);
      EXPECT_EQ(Leftovers({"src", "x.zip"}), "");
    }
  }
}

}  // namespace
