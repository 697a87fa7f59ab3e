// The LHA writer: archives it writes pass the independent readers and give back the files;
// update, append and delete keep the right entries in the right order; failures leave the
// archive byte for byte as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <cctype>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/crc.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_replaced_names.h"
#include "tests/engine/lha_write_support.h"

namespace engine_tests::lha_writer {

namespace {

using namespace lha_test;
using engine::TCompLHA;
using engine::TCompLHAArchiveType;
using engine::TCompLHAMethod;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Relative path (lower-cased: lhasa lower-cases MS-DOS names) -> contents of every file under root.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[Lower(fs::relative(e.path(), root).string())] = ReadFile(e.path().string());
  return files;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> EntryNames(const std::string& archive) {
  TCompLHA lha;
  lha.ArchiveName = archive;
  lha.ScanArchive();
  return lha.EntryNames;
}

// A source tree: compressible text, noise that cannot shrink, an empty file, a sub-folder.
struct Sources {
  TempDir dir;
  std::string root = dir / "src";
  Sources() {
    WriteFile(root + "/text.txt", TextData(120000));
    WriteFile(root + "/noise.bin", NoiseData(30000));
    WriteFile(root + "/empty.txt", "");
    WriteFile(root + "/sub/deep.txt", TextData(5000, 4));
  }
  std::vector<std::string> All() const {
    return {root + "/text.txt", root + "/noise.bin", root + "/empty.txt", root + "/sub/deep.txt"};
  }
};

TCompLHA Writer(const std::string& archive, TCompLHAArchiveType type, TCompLHAMethod method) {
  TCompLHA lha;
  lha.ArchiveName = archive;
  lha.ArchiveType = type;
  lha.CompressionMethod = method;
  lha.ExceptionOnFileError = true;
  lha.ForceUpperCase = true;  // as the job controller sets it
  return lha;
}

TEST(LhaWriter, ArchivesOfEveryLevelAndMethodPassPeersAndExtract) {
  Sources src;
  for (auto type : {TCompLHAArchiveType::caLHARC, TCompLHAArchiveType::caLHA}) {
    for (auto method : {TCompLHAMethod::colh0, TCompLHAMethod::colh1, TCompLHAMethod::colh5}) {
      SCOPED_TRACE("level " + std::to_string(static_cast<int>(type)) + " method " + engine::MethodId(method));
      const std::string archive = src.dir / "out.lzh";
      fs::remove(archive);
      TCompLHA lha = Writer(archive, type, method);
      lha.StorePath = true;
      lha.SetTargetPath(src.root);
      lha.FilesToProcess = src.All();
      lha.CompressFiles();
      EXPECT_EQ(lha.FilesToProcess.size(), 4u);
      EXPECT_EQ(PeerTest(archive, method != TCompLHAMethod::colh1, 4), "");

      ASSERT_TRUE(lha.ScanArchive());
      ASSERT_EQ(lha.EntryNames.size(), 4u);
      // The names keep their folder ("\" inside the archive); noise falls back to -lh0-; the
      // empty file keeps the chosen method with no data.
      EXPECT_EQ(Lower(lha.EntryNames[3]), "sub\\deep.txt");
      EXPECT_EQ(lha.EntryInfos[1].MethodIndex, 0);
      EXPECT_EQ(lha.EntryInfos[2].MethodIndex, static_cast<int>(method));
      EXPECT_EQ(lha.EntryInfos[2].PackedSize, 0);
      EXPECT_EQ(lha.EntryInfos[0].HeaderLevel, static_cast<int>(type));

      const std::string out = src.dir / "x";
      fs::remove_all(out);
      fs::create_directories(out);
      CommandResult x = RunCommand("cd " + Quote(out) + " && lhasa xq " + Quote(archive));
      ASSERT_EQ(x.status, 0) << x.output;
      EXPECT_EQ(Tree(out), Tree(src.root));

      // Our own expand and verify read it back too.
      lha.FilesToProcess.clear();
      lha.VerifyFiles();
      EXPECT_EQ(lha.ProcessedFiles.size(), 4u);
      const std::string mine = src.dir / "mine";
      fs::remove_all(mine);
      lha.SetTargetPath(mine);
      lha.MakeDirectories = true;
      lha.ExpandFiles();
      EXPECT_EQ(Tree(mine), Tree(src.root));
    }
  }
}

TEST(LhaWriter, UpdateReplacesByNameAndPutsNewEntriesFirst) {
  Sources src;
  const std::string archive = src.dir / "upd.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
  lha.FilesToProcess = {src.root + "/text.txt", src.root + "/empty.txt"};
  lha.CompressFiles();
  WriteFile(src.root + "/text.txt", "changed");
  lha.FilesToProcess = {src.root + "/noise.bin", src.root + "/TEXT.TXT"};  // a name in another case
  WriteFile(src.root + "/TEXT.TXT", "changed");
  lha.CompressFiles();
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"NOISE.BIN", "TEXT.TXT", "EMPTY.TXT"}));
  EXPECT_EQ(PeerTest(archive, true, 3), "");
  EXPECT_EQ(FilesIn(src.dir.path()), (std::vector<std::string>{"src", "upd.lzh"}));  // no rebuild file left
}

// Sources by name: a file reached twice is stored once, two files of one stored name are refused
// with the archive as it was, a name holding "*" is that file, and a stored name is no mask for
// the old entries it replaces ("Readme" leaves "Readme.txt", "a*.txt" leaves "abc.txt").
TEST(LhaWriter, SourcesAreTakenByTheirExactNames) {
  TempDir dir;
  const std::string archive = dir / "names.lzh";
  // Pinned times: a header whose size and checksum happen to read 1F 9D is taken by lsar for a
  // compress (.Z) file, so a time of the clock's would fail one run in a few hundred.
  for (const char* f : {"d1/x.txt", "d2/x.txt", "old/abc.txt", "old/Readme.txt", "new/a*.txt", "new/abc.txt",
                        "new/Readme"}) {
    WriteFile(dir / f, f);
    fs::last_write_time(dir.path() / f, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1600000000))));
  }
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
  lha.ForceUpperCase = false;
  lha.FilesToProcess = {dir / "d1/x.txt", dir / "d1/x.txt", dir / "old/abc.txt", dir / "old/Readme.txt"};
  lha.CompressFiles();
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"x.txt", "abc.txt", "Readme.txt"}));
  const std::string before = ReadFile(archive);
  lha.FilesToProcess = {dir / "d1/x.txt", dir / "d2/x.txt"};
  EXPECT_THROW(lha.CompressFiles(), engine::ECompLHADuplicateName);
  EXPECT_EQ(ReadFile(archive), before);
  lha.FilesToProcess = {dir / "new/a*.txt", dir / "new/Readme"};
  lha.CompressFiles();
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"a*.txt", "Readme", "x.txt", "abc.txt", "Readme.txt"}));
  EXPECT_EQ(PeerTest(archive, true, 5), "");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"d1", "d2", "names.lzh", "new", "old"}));
}

TEST(LhaWriter, AppendKeepsOldEntriesAndAddsDuplicatesAtTheEnd) {
  Sources src;
  const std::string archive = src.dir / "app.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHARC, TCompLHAMethod::colh1);
  lha.FilesToProcess = {src.root + "/text.txt"};
  lha.CompressFiles();
  lha.AllowDuplicates = true;
  lha.FilesToProcess = {src.root + "/text.txt", src.root + "/empty.txt"};
  lha.CompressFiles();
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"TEXT.TXT", "TEXT.TXT", "EMPTY.TXT"}));
  EXPECT_EQ(PeerTest(archive, false, 3), "");
}

TEST(LhaWriter, DeleteDropsMatchingEntriesAndLeavesOthersIntact) {
  Sources src;
  const std::string archive = src.dir / "del.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
  lha.StorePath = true;
  lha.SetTargetPath(src.root);
  lha.FilesToProcess = src.All();
  lha.CompressFiles();

  const std::string before = ReadFile(archive);
  lha.FilesToProcess = {"nothing.*"};
  lha.DeleteFiles();
  EXPECT_TRUE(lha.ProcessedFiles.empty());
  EXPECT_TRUE(ReadFile(archive) == before);

  lha.FilesToProcess = {"*.TXT", "SUB\\DEEP.TXT"};  // root text files, and one in the folder
  lha.DeleteFiles();
  EXPECT_EQ(lha.ProcessedFiles, (std::vector<std::string>{"TEXT.TXT", "EMPTY.TXT", "SUB\\DEEP.TXT"}));
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"NOISE.BIN"}));
  EXPECT_EQ(PeerTest(archive, true, 1), "");
}

TEST(LhaWriter, ArchivesMadeByJlhaAreUpdatedAndPruned) {
  Sources src;
  for (const char* level : {"0", "1"}) {
    SCOPED_TRACE(std::string("jlha level ") + level);
    const std::string archive = src.dir / (std::string("j") + level + ".lzh");
    CommandResult made = RunCommand("cd " + Quote(src.root) + " && jlha a" + level + "q " + Quote(archive) +
                          " text.txt empty.txt sub/deep.txt");
    ASSERT_TRUE(fs::exists(archive)) << made.output;
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
    lha.FilesToProcess = {src.root + "/noise.bin"};
    lha.CompressFiles();
    lha.FilesToProcess = {"empty.txt"};
    lha.DeleteFiles();
    ASSERT_EQ(lha.ProcessedFiles.size(), 1u);
    std::vector<std::string> names = EntryNames(archive);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(Lower(names[2]), "sub\\deep.txt");
    EXPECT_EQ(PeerTest(archive, true, 3), "");
    const std::string out = src.dir / (std::string("x") + level);
    fs::create_directories(out);
    ASSERT_EQ(RunCommand("cd " + Quote(out) + " && lhasa xq " + Quote(archive)).status, 0);
    EXPECT_TRUE(ReadFile(out + "/sub/deep.txt") == ReadFile(src.root + "/sub/deep.txt"));
    EXPECT_TRUE(ReadFile(out + "/noise.bin") == ReadFile(src.root + "/noise.bin"));
  }
}

// Runs a writer operation in a child process whose files may not grow past `limit` bytes.
// Returns the child's exit code: 0 success, 1 an exception, 2 anything else.
int RunWithFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    try {
      op();
    } catch (const std::exception&) {
      _exit(1);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LhaWriter, FailuresLeaveTheArchiveByteIdenticalAndNoTemporaryFile) {
  Sources src;
  WriteFile(src.root + "/big.txt", TextData(3000000, 11));
  const std::string archive = src.dir / "keep.lzh";
  {
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
    lha.FilesToProcess = {src.root + "/text.txt", src.root + "/noise.bin"};
    lha.CompressFiles();
  }
  const std::string original = ReadFile(archive);
  const auto filesBefore = FilesIn(src.dir.path());

  struct Case {
    std::string what;
    bool allowDuplicates;
    std::function<void(TCompLHA&)> setup;
    std::string expectedError;  // empty: only the exit code of the child is checked
  };
  int calls = 0;
  const std::vector<Case> cases = {
      {"write limit on rebuild", false, [](TCompLHA&) {}, ""},
      {"write limit on append", true, [](TCompLHA&) {}, ""},
      {"cancel in the first block", false,
       [](TCompLHA& l) { l.OnShowProgress = [](int32_t& p) { p = -1; }; }, "Operation cancelled"},
      {"cancel mid-file", true,
       [&calls](TCompLHA& l) {
         calls = 0;
         l.OnShowProgress = [&calls](int32_t& p) {
           if (++calls == 100) p = -1;
         };
       },
       "Operation cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
    lha.AllowDuplicates = c.allowDuplicates;
    lha.FilesToProcess = {src.root + "/big.txt", src.root + "/empty.txt"};
    c.setup(lha);
    if (c.expectedError.empty()) {
      // The limit lets the copy of the old archive through but not the new entries.
      EXPECT_EQ(RunWithFileSizeLimit(original.size() + 4096, [&] { lha.CompressFiles(); }), 1);
    } else {
      try {
        lha.CompressFiles();
        ADD_FAILURE() << "no exception";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), c.expectedError);
      }
    }
    EXPECT_TRUE(ReadFile(archive) == original);
    EXPECT_EQ(FilesIn(src.dir.path()), filesBefore);
  }
  // A source that is missing is left out; with nothing to add the archive is not rewritten.
  {
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
    lha.FilesToProcess = {src.root + "/gone.txt"};
    lha.CompressFiles();
    EXPECT_TRUE(lha.ProcessedFiles.empty());
    EXPECT_TRUE(ReadFile(archive) == original);
    EXPECT_EQ(FilesIn(src.dir.path()), filesBefore);
  }
  // A failed delete and a refused name leave it alone too.
  EXPECT_EQ(RunWithFileSizeLimit(100, [&] {
              TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
              lha.FilesToProcess = {"TEXT.TXT"};
              lha.DeleteFiles();
            }),
            1);
  const std::string longName = src.root + "/" + std::string(240, 'n') + ".txt";
  WriteFile(longName, "x");
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHARC, TCompLHAMethod::colh5);
  lha.FilesToProcess = {src.root + "/empty.txt", longName};
  EXPECT_THROW(lha.CompressFiles(), engine::ECompLHAInvalidHeader);
  EXPECT_TRUE(ReadFile(archive) == original);
  EXPECT_EQ(FilesIn(src.dir.path()), filesBefore);
}

TEST(LhaWriter, AddingTheArchiveToItselfIsRefused) {
  Sources src;
  const std::string archive = src.root + "/self.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
  lha.FilesToProcess = {src.root + "/*.*"};
  try {
    lha.CompressFiles();
    ADD_FAILURE() << "no exception";
  } catch (const engine::EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot add " + archive + " to itself!");
  }
  EXPECT_FALSE(fs::exists(archive));

  lha.FilesToProcess = {src.root + "/text.txt"};
  lha.CompressFiles();
  const std::string original = ReadFile(archive);
  lha.FilesToProcess = {src.root + "/*.*"};
  try {
    lha.CompressFiles();
    ADD_FAILURE() << "no exception";
  } catch (const engine::EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot add " + src.root + "/self.$$$ to itself!");
  }
  // The same file under another name (a link, or a path with "..") is the archive too.
  fs::create_symlink(archive, src.dir / "alias.lzh");
  for (const std::string& other : {src.dir / "alias.lzh", src.root + "/sub/../self.lzh"}) {
    lha.FilesToProcess = {src.root + "/empty.txt", other};
    EXPECT_THROW(lha.CompressFiles(), engine::EWriteError) << other;
  }
  EXPECT_TRUE(ReadFile(archive) == original);
}

TEST(LhaWriter, VerifyReportsDamagedData) {
  Sources src;
  for (auto method : {TCompLHAMethod::colh1, TCompLHAMethod::colh5}) {
    const std::string archive = src.dir / "bad.lzh";
    fs::remove(archive);
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, method);
    lha.FilesToProcess = {src.root + "/text.txt"};
    lha.CompressFiles();
    std::string bytes = ReadFile(archive);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    WriteFile(archive, bytes);
    lha.FilesToProcess.clear();
    EXPECT_ANY_THROW(lha.VerifyFiles()) << engine::MethodId(method);
    EXPECT_EQ(FilesIn(src.dir.path()), (std::vector<std::string>{"bad.lzh", "src"}));
  }
}

TEST(LhaWriter, ConfirmationAsksThroughTheCallback) {
  Sources src;
  const std::string archive = src.dir / "ask.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh0);
  lha.Confirm = true;
  std::vector<std::string> asked;
  lha.OnConfirm = [&](const std::string& caption, const std::string& text) {
    EXPECT_EQ(caption, "Please confirm");
    asked.push_back(text);
    return asked.size() == 1 ? engine::TCompLHAConfirmAnswer::No
           : asked.size() == 2 ? engine::TCompLHAConfirmAnswer::Yes
                               : engine::TCompLHAConfirmAnswer::Cancel;
  };
  lha.FilesToProcess = {src.root + "/text.txt", src.root + "/noise.bin", src.root + "/empty.txt",
                        src.root + "/sub/deep.txt"};
  lha.CompressFiles();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], "Compress " + src.root + "/text.txt as TEXT.TXT?");
  EXPECT_EQ(lha.ProcessedFiles, (std::vector<std::string>{"NOISE.BIN"}));
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"NOISE.BIN"}));
  // The list keeps the names stored, then what Cancel left unread; the refused one is gone.
  EXPECT_EQ(lha.FilesToProcess, (std::vector<std::string>{"NOISE.BIN", src.root + "/sub/deep.txt"}));
}

TEST(LhaWriter, ScrambledEntriesNeedTheirPassword) {
  Sources src;
  const std::string archive = src.dir / "pw.lzh";
  TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh0);
  lha.Password = "secret";
  lha.FilesToProcess = {src.root + "/text.txt"};
  lha.CompressFiles();
  ASSERT_TRUE(lha.ScanArchive());
  EXPECT_TRUE(lha.EntryInfos[0].Encrypted);
  // The data is not stored as it was.
  EXPECT_EQ(ReadFile(archive).find(ReadFile(src.root + "/text.txt").substr(0, 200)), std::string::npos);

  struct Attempt {
    std::string password, error;
  };
  for (const Attempt& a : {Attempt{"", "File is encrypted -- password required"},
                           Attempt{"wrong", "Invalid password -- cannot decrypt file"}, Attempt{"secret", ""}}) {
    TCompLHA reader;
    reader.ArchiveName = archive;
    reader.Password = a.password;
    try {
      reader.VerifyFiles();
      EXPECT_EQ(a.error, "");
      EXPECT_EQ(reader.ProcessedFiles, (std::vector<std::string>{"TEXT.TXT"}));
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), a.error);
    }
  }
}

TEST(LhaWriter, ExpandKeepsOutputsUnderTheTarget) {
  TempDir dir;
  // Hand-made stored entries whose names try to leave the target.
  std::string bytes;
  for (const std::string& name : {std::string("..\\..\\EVIL.TXT"), std::string("\\ABS.TXT"), std::string("OK.TXT")}) {
    engine::LhaHeaderRecord h;
    h.method = "-lh0-";
    h.packedSize = h.originalSize = 2;
    uint32_t crc = 0;
    engine::Crc16Buffer("hi", 2, crc);
    auto header = engine::EncodeLhaHeader(h, static_cast<uint16_t>(crc), name);
    bytes.append(header.begin(), header.end());
    bytes += "hi";
  }
  bytes += '\0';
  WriteFile(dir / "evil.lzh", bytes);
  TCompLHA lha;
  lha.ArchiveName = dir / "evil.lzh";
  lha.SetTargetPath(dir / "out");
  lha.MakeDirectories = true;
  lha.ExpandFiles();
  EXPECT_EQ(Tree(dir.path() / "out"),
            (std::map<std::string, std::string>{{"evil.txt", "hi"}, {"abs.txt", "hi"}, {"ok.txt", "hi"}}));
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"evil.lzh", "out"}));
}

TEST(LhaHeaderFormat, LevelsZeroAndOneLayout) {
  engine::LhaHeaderRecord h;
  h.method = "-lh0-";
  h.packedSize = h.originalSize = 10;
  h.attribute = 0x20;
  h.level = 1;
  auto l1 = engine::EncodeLhaHeader(h, 0x1234, "DIR\\FILE.TXT");
  EXPECT_EQ(l1[0], 33);                                    // 25 + the file name alone
  EXPECT_EQ(l1[7], 10 + 5 + 7);                            // data, attribute and folder headers
  EXPECT_EQ(std::string(l1.begin() + 22, l1.begin() + 30), "FILE.TXT");
  EXPECT_EQ(l1[32], 'M');
  EXPECT_EQ(l1.size(), 2u + 33 + 5 + 7);                   // fixed part, two extended headers
  EXPECT_EQ(std::string(l1.begin() + 41, l1.begin() + 45), std::string("DIR\xFF", 4));

  h.level = 0;
  auto l0 = engine::EncodeLhaHeader(h, 0x1234, "DIR\\FILE.TXT");
  EXPECT_EQ(l0[0], 34);
  EXPECT_EQ(l0.size(), 2u + 34);
  EXPECT_EQ(l0[7], 10);

  h.level = 1;
  h.attribute = 0;
  auto bare = engine::EncodeLhaHeader(h, 0, "F");
  EXPECT_EQ(bare.size(), 27u + 1);
  EXPECT_EQ(bare[bare.size() - 1], 0);
  EXPECT_EQ(bare[bare.size() - 2], 0);
}

TEST(LhaHeaderFormat, MalformedHeadersRaiseTheirMessages) {
  TempDir dir;
  engine::LhaHeaderRecord h;
  h.method = "-lh0-";
  struct Case {
    uint8_t level;
    int sumDelta;
    std::string message;
  };
  for (const Case& c : {Case{0, 1, "Bad checksum in LHARC archive header: "}, Case{1, 1, "Bad checksum in LHA archive header: "},
                        Case{2, 0, "Unsupported header level in archive: 2"}}) {
    h.level = c.level == 2 ? 0 : c.level;
    auto bytes = engine::EncodeLhaHeader(h, 0, "A");
    bytes[1] = static_cast<uint8_t>(bytes[1] + c.sumDelta);
    if (c.level == 2) bytes[20] = 2;
    bytes.push_back(0);
    WriteFile(dir / "bad.lzh", std::string(bytes.begin(), bytes.end()) + std::string(30, '\0'));
    TCompLHA lha;
    lha.ArchiveName = dir / "bad.lzh";
    try {
      lha.ScanArchive();
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

TEST(LhaWriter, NameMatching) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  for (const Case& c : {Case{"README.TXT", "*.*", true}, Case{"readme", "README", true}, Case{"README.TXT", "README", true},
                        Case{"README.TXT", "read*.t?t", true}, Case{"README.TXT", "*E.TXT", false},
                        Case{"*E.TXT", "*E.TXT", true}, Case{"README", "README.", true}, Case{"README.TXT", "README.", false},
                        Case{"AB.TXT", "ABC.TXT", false}, Case{"ABC.TXT", "A?C.*", true}, Case{"A.B.C", "A.B*", true}}) {
    EXPECT_EQ(TCompLHA::MatchFileName(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
  }
  EXPECT_TRUE(TCompLHA::InFileList({"DIR\\*.TXT"}, "dir\\a.txt"));
  EXPECT_FALSE(TCompLHA::InFileList({"*.TXT"}, "DIR\\A.TXT"));
}

TEST(LhaWriter, FindFilesRecursesWithS) {
  TempDir dir;
  for (const char* f : {"a.txt", "b/c.txt", "b/d.bin", "e.txt", ".hidden.txt", "b/f/g.txt"}) WriteFile(dir / f, "x");
  TCompLHA lha;
  std::vector<std::string> list;
  lha.FindFiles(list, dir.path().string(), false, "*.txt/S");
  const std::string root = dir.path().string() + "/";
  EXPECT_EQ(list, (std::vector<std::string>{root + "a.txt", root + "b/c.txt", root + "b/f/g.txt", root + "e.txt"}));
  lha.FindFiles(list, dir.path().string(), true, "*.*");
  EXPECT_EQ(list, (std::vector<std::string>{root + "a.txt", root + "b", root + "e.txt"}));
}

// A mask ending in "/S" reaches the sub-folders through the add path, not only when the folder
// walk is called directly: the switch comes off before the mask is split into folder and name.
TEST(LhaWriter, AMaskEndingInSAddsTheFilesOfSubFolders) {
  TempDir dir;
  const std::string root = dir / "src";
  for (const char* f : {"a.txt", "b.bin", "sub/c.txt", "sub/deeper/d.txt", "sub/e.bin"}) WriteFile(root + "/" + f, f);
  struct Case {
    std::string mask;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {root + "/*.txt/S", {"a.txt", "sub\\c.txt", "sub\\deeper\\d.txt"}},
      {root + "/*.txt/s", {"a.txt", "sub\\c.txt", "sub\\deeper\\d.txt"}},
      {root + "/sub/*.*/S", {"sub\\c.txt", "sub\\deeper\\d.txt", "sub\\e.bin"}},
      {root + "/*.txt", {"a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const std::string archive = dir / "s.lzh";
    fs::remove(archive);
    TCompLHA lha = Writer(archive, TCompLHAArchiveType::caLHA, TCompLHAMethod::colh5);
    lha.ForceUpperCase = false;
    lha.StorePath = true;
    lha.SetTargetPath(root);
    lha.FilesToProcess = {c.mask};
    lha.CompressFiles();
    EXPECT_EQ(EntryNames(archive), c.entries);
    EXPECT_EQ(PeerTest(archive, true, c.entries.size()), "");
  }
}

// The entries an update replaces, for every pairing of added and old names, are those the
// rule gives when each added name is tried as a mask against each old entry: an exact name, or
// one the archive does not hold that matches as a mask ("README" takes "readme.txt", "A."
// takes "a", "a*.txt" takes "ab.txt"), in its own folder only.
// Stored names alike but for letter case and "\\" against "/" (the oracle of the index below).
bool AlikeButForCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i], y = b[i] == '/' ? '\\' : b[i];
    if (std::toupper(static_cast<unsigned char>(x)) != std::toupper(static_cast<unsigned char>(y))) return false;
  }
  return true;
}

TEST(LhaWriter, TheEntriesAnUpdateReplacesAreTheNamesItAdded) {
  const std::vector<std::string> added = {"a.txt", "A.TXT", "a", "A.", "a.", "b.txt", "readme", "README.TXT",
                                          "dir\\a.txt", "DIR\\A.TXT", "dir/a", "Dir\\A.", "a*.txt", "?.TXT",
                                          "*.*", "x.y.z", ".profile", "dir\\", "a.b*"};
  const std::vector<std::string> old = {"a.txt", "A.TXT", "a", "a.", "A.B", "ab.txt", "readme.txt", "README",
                                        "dir\\a.txt", "Dir\\A.txt", "DIR/a", "dir\\a.b.c", "b.txt", "x.y.z",
                                        "X.Y", ".profile", "dir\\.x", "a.txt.bak", "dir\\", "sub\\a.txt"};
  const std::set<std::string> none, all(old.begin(), old.end()),
      some = {"a.txt", "README", "dir\\a.txt", "x.y.z", ".profile"};
  std::vector<std::vector<std::string>> lists = {added};
  for (const std::string& a : added) lists.push_back({a});
  // Files of the run spelt as old entries: those entries are theirs, never another case's; nor
  // does an entry go that two files of the run of other spellings would both reach.
  const std::set<std::string> sources = {"A.TXT", "readme.txt", "Dir\\A.txt", "a.txt.bak", "readme", "Readme"};
  auto shared = [&](const std::set<std::string>& held, const std::string& o) {
    int n = 0;
    for (const std::string& s : sources) n += held.count(s) == 0 && AlikeButForCase(s, o);
    return n > 1;
  };
  for (const std::set<std::string>* given : {static_cast<const std::set<std::string>*>(nullptr), &sources})
    for (const std::set<std::string>* held : {&none, &all, &some})
      for (const std::vector<std::string>& list : lists) {
        const engine::LhaReplacedNames replaced(list, *held, given);
        for (const std::string& o : old) {
          bool expected = false;
          for (const std::string& a : list)
            expected = expected || a == o ||
                       (held->count(a) == 0 && AlikeButForCase(a, o) &&
                        (!given || (given->count(o) == 0 && !shared(*held, o))));
          EXPECT_EQ(replaced.Replaces(o), expected) << o << " against " << (list.size() == 1 ? list[0] : "all")
                                                    << ", " << held->size() << " held" << (given ? ", given" : "");
        }
      }
}

}  // namespace

}  // namespace engine_tests::lha_writer
