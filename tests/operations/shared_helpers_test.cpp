/*
 * Tests the shared core helpers: password scrambling and private file modes, numbering of archive,
 * temporary and shortcut names, finding definition files beside archives, folder checks, zip
 * result messages and their display, joining a stub and an archive into one program, and desktop
 * download folders. File tests work inside a TempFolder and check both the returned names and what
 * is left on disk. The join tests also check that refused or failed joins leave sources and older
 * targets whole. One of them uses a forked child with a file-size limit so that the write really
 * fails part-way.
 */
#include "operations/core/archive_names.h"
#include "operations/core/browser_settings.h"
#include "operations/core/join_files.h"
#include "operations/core/password_scramble.h"
#include "operations/core/zip_result.h"

#include "platform/desktop/scripted_ui_service.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

using test_support::TempFolder;

namespace fs = std::filesystem;

namespace {

// The cases cover the empty text, every byte value, bytes above 127 and lengths past 255, and each
// must round-trip with an unchanged length.
TEST(PasswordScramble, RoundTripsEveryTextAndKeepsItsLength)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    for (const std::string& text : {std::string(), std::string("a"), std::string("secret"), all,
                                    std::string(80, '\xE9'), std::string(300, 'z')}) {
        const std::string scrambled = ScramblePassword(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(UnscramblePassword(scrambled), text);
        if (!text.empty()) {
            // Any non-empty text must come out different from its scrambled form.
            EXPECT_NE(scrambled, text);
        }
    }
    // The stored form must not change between versions: definition files on disk rely on it.
    EXPECT_EQ(ScramblePassword("abc"), std::string("\x1d\x1e\x1f"));
}

TEST(PasswordScramble, FilesHoldingItArePrivate)
{
    TempFolder tmp;
    const std::string file = tmp.Write("job.Qdx", "[Job]\n");
    ::chmod(file.c_str(), 0644);
    // MakeFilePrivate sets mode 0600 and returns true, and returns false for a path that does not
    // exist.
    ASSERT_TRUE(MakeFilePrivate(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(MakeFilePrivate(tmp / "missing"));
}

TEST(ArchiveNames, UniqueArchiveBaseName)
{
    TempFolder tmp;
    EXPECT_EQ(UniqueArchiveBaseName(tmp.path(), "NewOne"), tmp / "NewOne");
    EXPECT_EQ(UniqueArchiveBaseName(tmp.path().string() + "/", "NewOne"), tmp / "NewOne");
    tmp.Write("NewOne.BH");
    EXPECT_EQ(UniqueArchiveBaseName(tmp.path(), "NewOne"), tmp / "NewOne(1)");
    tmp.Write("NewOne(1).zip");  // found without regard to case
    tmp.Write("NewOne(2).Lzh");
    EXPECT_EQ(UniqueArchiveBaseName(tmp.path().string() + "/", "NewOne"), tmp / "NewOne(3)");
}

// Temporary names skip (1): the first free name is unnumbered, then (2), then (3). Each name is
// written once it is handed out, so the next call has to move on.
TEST(ArchiveNames, TemporaryNamesNumberFromTwo)
{
    TempFolder tmp;
    const struct {
        std::string (*make)(const std::string&);
        const char *first, *second;
    } cases[] = {
        {TemporaryZipName, "Temporary Zip File.ZIP", "Temporary Zip File(2).ZIP"},
        {TemporaryLhaName, "Temporary Lha File.LZH", "Temporary Lha File(2).LZH"},
        {TemporaryBhName, "Temporary Bh File.BH", "Temporary Bh File(2).BH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.make(tmp.path().string() + "/"), tmp / c.first);
        tmp.Write(c.first);
        EXPECT_EQ(c.make(tmp.path()), tmp / c.second);
        tmp.Write(c.second);
        // The expected third name is the second with (2) swapped for (3).
        EXPECT_EQ(c.make(tmp.path()), tmp / std::string(c.second).replace(std::string(c.second).find("(2)"), 3, "(3)"));
    }
    EXPECT_EQ(TemporaryZipName("/"), "/Temporary Zip File.ZIP");
    EXPECT_TRUE(fs::is_empty(tmp.path()) == false);  // the routines created nothing of their own
    // Three kinds with two written names each make six entries, none added by the routines.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), {}), 6);
}

TEST(ArchiveNames, DefinitionFiles)
{
    TempFolder tmp;
    // Qdx and Pnq extensions count in any case, and a dotted folder name does not matter, but a
    // trailing slash, an extra extension or a bare word does not.
    for (const char* name : {"a.qdx", "b.QDX", "c.Pnq", "dir.1/d.pnq"})
        EXPECT_TRUE(IsDefinitionFile(name)) << name;
    for (const char* name : {"a.zip", "qdx", "a.qdx.zip", "a.qd", "x.qdx/"})
        EXPECT_FALSE(IsDefinitionFile(name)) << name;

    // Only the last extension is replaced with .Qdx; dots in folder names stay, and a name without
    // an extension gets .Qdx appended.
    EXPECT_EQ(DefinitionFileBeside("/b/Docs.zip"), "/b/Docs.Qdx");
    EXPECT_EQ(DefinitionFileBeside("/Version 1.2/Docs.zip"), "/Version 1.2/Docs.Qdx");
    EXPECT_EQ(DefinitionFileBeside("/b/backup.2024.arj"), "/b/backup.2024.Qdx");
    EXPECT_EQ(DefinitionFileBeside("/v1.2/Docs"), "/v1.2/Docs.Qdx");

    const std::string archive = tmp.Write("Docs.zip");
    EXPECT_FALSE(HasDefinitionFile(archive));
    tmp.Write("DOCS.QDX");
    // HasDefinitionFile matches the definition's name regardless of case.
    EXPECT_TRUE(HasDefinitionFile(archive));

    // The name cut at the last dot, in any case, before the older one cut at the first.
    const std::string dotted = tmp.Write("a.b.zip");
    // Each write adds a stronger candidate, giving the order: last-dot exact case, last-dot other
    // case, first-dot exact case, first-dot other case.
    EXPECT_EQ(FindDefinitionBeside(dotted), "");
    tmp.Write("A.QDX");
    EXPECT_EQ(FindDefinitionBeside(dotted), tmp / "A.QDX");
    tmp.Write("a.Qdx");
    EXPECT_EQ(FindDefinitionBeside(dotted), tmp / "a.Qdx");
    tmp.Write("A.B.QDX");
    EXPECT_EQ(FindDefinitionBeside(dotted), tmp / "A.B.QDX");
    tmp.Write("a.b.Qdx");
    EXPECT_EQ(FindDefinitionBeside(dotted), tmp / "a.b.Qdx");
}

TEST(ArchiveNames, ShortcutsAreNumberedFromTwo)
{
    TempFolder tmp;
    const std::string link = tmp / "Docs.LNK";
    // A free link name comes back unchanged, and once taken the numbering starts at (2).
    EXPECT_EQ(UniqueShortcutName(link), link);
    fs::create_symlink("/data/Other.zip", link);
    EXPECT_EQ(UniqueShortcutName(link), tmp / "Docs(2).LNK");
    fs::create_symlink("/data/Docs.zip", tmp / "Docs(2).LNK");
    EXPECT_EQ(UniqueShortcutName(link), tmp / "Docs(3).LNK");

    std::string loaded;
    // The link and then its numbered siblings are checked, comparing targets without regard to
    // case; the matching link's path is stored in loaded.
    EXPECT_TRUE(ShortcutPointsTo("/DATA/docs.ZIP", loaded, link));
    EXPECT_EQ(loaded, tmp / "Docs(2).LNK");
    EXPECT_TRUE(ShortcutPointsTo("/data/Other.zip", loaded, link));
    EXPECT_EQ(loaded, link);
    EXPECT_FALSE(ShortcutPointsTo("/data/None.zip", loaded, link));
    // The search fails when no link matches or when the unnumbered link itself does not exist.
    EXPECT_FALSE(ShortcutPointsTo("/data/Docs.zip", loaded, tmp / "Missing.LNK"));

    // A gap in the numbering ends the search.
    fs::remove(tmp / "Docs(2).LNK");
    fs::create_symlink("/data/Docs.zip", tmp / "Docs(3).LNK");
    // With (2) gone, the search stops before (3) even though (3) points at the archive.
    EXPECT_FALSE(ShortcutPointsTo("/data/Docs.zip", loaded, link));
}

TEST(ArchiveNames, FolderTests)
{
    TempFolder tmp;
    const std::string file = tmp.Write("f.txt");
    const auto before = fs::current_path();
    const struct {
        std::string path;
        bool isDir;
    } cases[] = {{tmp.path(), true}, {tmp / "missing", false}, {file, false}, {"", false}};
    for (const auto& c : cases) {
        // IsDirectory and FolderExists must agree on a folder, a missing path, a plain file and
        // the empty path, and neither may change the working folder.
        EXPECT_EQ(IsDirectory(c.path), c.isDir) << c.path;
        EXPECT_EQ(FolderExists(c.path), c.isDir) << c.path;
    }
    EXPECT_EQ(fs::current_path(), before);
}

TEST(ZipResults, MessagesByCode)
{
    const std::string name = "/home/u/a.zip";
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {100, "Zip file /home/u/a.zip not found"}, {110, "Zip file /home/u/a.zip corrupted"},
        {120, "Not enough memory"},                {130, "Unacceptable parameter"},
        {140, "/home/u/a.zip : Nothing to do"},    {150, "Disk full"},
        {160, "Zip file /home/u/a.zip corrupted"}, {190, "Operation aborted"},
        {200, "Test file /home/u/a.zip failed"},   {240, "DLL not found"},
        {250, "Internal error"},                   {280, "Temp path not found"},
        {350, "Internal error"},                   {370, "Two or more files have the same filename"},
        {400, "File I/O error"},
    };
    // Some texts include the archive name, and 110/160 and 250/350 share a text.
    for (const auto& c : cases)
        EXPECT_EQ(ZipResultText(c.code, name), std::optional<std::string>(c.text)) << c.code;
    // Codes outside the table, including 0, give no value at all rather than an empty text.
    for (int code : {0, 1, 999, -1, 101})
        EXPECT_FALSE(ZipResultText(code, name).has_value()) << code;
}

TEST(ZipResults, ShownInAnUnownedErrorBoxOnlyForKnownCodes)
{
    platform::ScriptedUiService ui;
    // The scripted service is installed only for this scope, so the message boxes are recorded
    // instead of shown.
    platform::ScopedUiService installed(ui);
    ShowZipResult(0, "/a.zip");
    ShowZipResult(999, "/a.zip");
    // Codes without a text show nothing.
    EXPECT_TRUE(ui.calls.empty());
    ShowZipResult(100, "/a.zip");
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].caption, "Parcelon");
    EXPECT_EQ(ui.calls[0].text, "Zip file /a.zip not found");
    EXPECT_EQ(ui.calls[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(ui.calls[0].owner, "");
    EXPECT_EQ(ui.calls[0].buttons, platform::mbOK);
}

TEST(JoinFiles, TargetIsFirstThenSecondAndIsReplaced)
{
    TempFolder tmp;
    const std::string stub = tmp.Write("stub.bin", std::string("MZ\0\1", 4));
    const std::string archive = tmp.Write("a.zip", "PK\3\4data");
    const std::string target = tmp.Write("out.exe", std::string(100, 'o'));
    // The first file then the third are written into the second, replacing its old 100 bytes with
    // the 4-byte stub followed by the archive.
    EXPECT_TRUE(JoinFiles(stub, target, archive));
    EXPECT_EQ(test_support::ReadText(target), std::string("MZ\0\1", 4) + "PK\3\4data");
    const std::string empty = tmp.Write("empty", "");
    EXPECT_TRUE(JoinFiles(empty, target, empty));
    EXPECT_EQ(fs::file_size(target), 0u);
    // A missing source throws instead of returning false.
    EXPECT_THROW(JoinFiles(tmp / "missing", target, archive), std::runtime_error);
    EXPECT_THROW(JoinFiles(stub, target, tmp / "missing"), std::runtime_error);
}

// The target is checked against its sources before anything is written, and replaced only by
// a complete file: a failing join never destroys the archive, the stub or an older program.
TEST(JoinFiles, RefusesATargetThatIsOneOfItsSourcesAndKeepsEverything)
{
    TempFolder tmp;
    const std::string stub = tmp.Write("ZipSfx.exe", "\x7f" "ELFstub");
    const std::string archive = tmp.Write("x.exe", "PK\3\4archive");
    ::symlink(archive.c_str(), (tmp / "link.exe").c_str());
    ASSERT_EQ(::link(archive.c_str(), (tmp / "hard.exe").c_str()), 0);
    for (const std::string& target : {archive, tmp / "link.exe", tmp / "hard.exe", tmp / "./x.exe", stub}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(JoinFiles(stub, target, archive), std::runtime_error);
        EXPECT_EQ(test_support::ReadText(archive), "PK\3\4archive");
        EXPECT_EQ(test_support::ReadText(stub), "\x7f" "ELFstub");
    }
    // A missing stub or archive leaves an older program of the name as it was.
    const std::string older = tmp.Write("docs.exe", "older program");
    EXPECT_THROW(JoinFiles(tmp / "missing", older, archive), std::runtime_error);
    EXPECT_THROW(JoinFiles(stub, older, tmp / "missing"), std::runtime_error);
    EXPECT_THROW(JoinFiles(tmp.path(), older, archive), std::runtime_error);  // a folder is no stub
    EXPECT_EQ(test_support::ReadText(older), "older program");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the five names made by the test remain, so no temporary file is left by a refused or
    // failed join.
    EXPECT_EQ(names, (std::vector<std::string>{"ZipSfx.exe", "docs.exe", "hard.exe", "link.exe", "x.exe"}));
}

TEST(JoinFiles, TheProgramGetsTheStubsExecuteBits)
{
    TempFolder tmp;
    const std::string stub = tmp.Write("ZipSfx.exe", "stub");
    const std::string archive = tmp.Write("a.zip", "zip");
    // umask is fixed at 022 so the expected modes do not depend on the caller's umask; the old
    // value is put back at the end.
    const mode_t old = ::umask(022);
    // The program gets 0644 plus the stub's execute bits: a 0700 stub adds 0100 and gives 0744, a
    // 0755 stub gives 0755, and a 0644 stub gives 0644.
    for (auto [stubMode, want] : {std::pair{0755, 0755}, {0700, 0744}, {0644, 0644}}) {
        ::chmod(stub.c_str(), static_cast<mode_t>(stubMode));
        EXPECT_TRUE(JoinFiles(stub, tmp / "a.exe", archive));
        struct stat st {};
        ASSERT_EQ(::stat((tmp / "a.exe").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(want)) << std::oct << stubMode;
    }
    ::umask(old);
}

// A write that fails half-way (the file-size limit of a child process, which holds for root
// too) leaves the older program whole and no temporary file behind.
TEST(JoinFiles, AFailedWriteLeavesTheOlderProgramAndNoPartialFile)
{
    TempFolder tmp;
    // The two 300000-byte sources need 600000 bytes, so the 100000-byte limit cuts the write off
    // part-way.
    const std::string stub = tmp.Write("ZipSfx.exe", std::string(300000, 's'));
    const std::string archive = tmp.Write("a.zip", std::string(300000, 'z'));
    const std::string target = tmp.Write("a.exe", "older program");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            JoinFiles(stub, target, archive);
        } catch (const std::runtime_error&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 3 means JoinFiles threw runtime_error, and 0 would mean the join went through.
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write past the limit must fail";
    EXPECT_EQ(test_support::ReadText(target), "older program");
    // The three entries are the stub, the archive and the target, with no temporary file beside
    // them.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 3);
}

TEST(BrowserSettings, DownloadFolderIsTheDesktopDownloadFolder)
{
    TempFolder tmp;
    const std::string downloads = tmp / "Downloads";
    fs::create_directories(downloads);
    // XDG_CONFIG_HOME and HOME point into the temp folder, so the download folder is read from
    // this user-dirs file.
    const std::string dirs = tmp.Write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads + "\"\n");
    ::setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    ::setenv("HOME", tmp.path().c_str(), 1);
    EXPECT_EQ(IEDownloadFolder(), downloads);
    EXPECT_EQ(NetscapeDownloadFolder(), downloads);
    fs::remove_all(downloads);
    // Once the folder is removed, the download folder reads as empty.
    EXPECT_EQ(IEDownloadFolder(), "");
    SetIEStartPage("http://example.com");
    // The start pages read empty here, even right after SetIEStartPage.
    EXPECT_EQ(IEStartPage(), "");
    EXPECT_EQ(NetscapeHomePage(), "");
}

}  // namespace
