// One job per archive: the lock that a job holds across programs (every spelling of an archive
// meets the same one, a second holder waits and gives up, nothing stays behind), and the check
// before a new archive takes the old one's place (an archive replaced by someone else while the
// job ran stays, and so do the files a moving job took).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/replace_file.h"
#include "operations/core/archive_lock.h"
#include "tests/builders/scoped_env.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

using JobLock = ZipperTest;

TEST_F(JobLock, EverySpellingOfAnArchiveMeetsOneLockThatASecondHolderWaitsForAndNothingStays)
{
    fs::create_directories(P("d/sub"));
    fs::create_symlink(P("d"), P("link"));
    const std::string archive = P("d/a.zip");
    const std::string folder = fs::path(ArchiveLock::LockPathOf(archive)).parent_path().string();
    ASSERT_FALSE(folder.empty());
    {
        ArchiveLock held(archive);
        ASSERT_TRUE(held.Held());
        // Names that differ in case only are one file on a case-insensitive volume: one lock.
        for (const std::string& other : {P("d/sub/../a.zip"), P("link/a.zip"), P("d/./a.zip"), P("d/A.ZIP")}) {
            SCOPED_TRACE(other);
            ArchiveLock second(other, 50);
            EXPECT_EQ(second.Result(), ArchiveLock::State::Busy);
        }
        // Other archives of that folder, and the same name elsewhere, are other locks.
        for (const std::string& other : {P("d/b.zip"), P("d/sub/a.zip")}) {
            SCOPED_TRACE(other);
            EXPECT_TRUE(ArchiveLock(other, 0).Held());
        }
    }
    EXPECT_TRUE(ArchiveLock(P("link/a.zip"), 0).Held()) << "let go with its holder";
    EXPECT_TRUE(fs::is_empty(folder)) << "no lock file stays";
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The lock's place depends on the user alone: a job from a desktop, cron, ssh or `sudo -E` meets
// the same lock whatever $XDG_RUNTIME_DIR and $TMPDIR say, and what another user planted at the
// old place under $TMPDIR breaks nothing.
TEST_F(JobLock, TheLockFolderDependsOnTheUserAloneAndNothingPlantedInTheTemporaryFolderBreaksAJob)
{
    const std::string uid = std::to_string(::geteuid());
    const std::string runtime = "/run/user/" + uid;
    struct stat st;
    const bool runtimeIsTheUsers = ::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                                   st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
    const std::string expected = runtimeIsTheUsers ? runtime + "/parcelon-jobs" : P("home/.cache/parcelon/jobs");
    const std::string before = ArchiveLock::LockPathOf(P("a.zip"));
    EXPECT_EQ(fs::path(before).parent_path().string(), expected);

    fs::create_directories(P("foreign"));
    ASSERT_EQ(::chown(P("foreign").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::stat(P("foreign").c_str(), &st), 0);
    ASSERT_NE(st.st_uid, ::geteuid()) << "the folder must belong to someone else";
    fs::create_directories(P("tmp"));
    // Another user's file where the lock folder used to be.
    Write("tmp/parcelon-jobs-" + uid, "planted");
    ASSERT_EQ(::chown(P("tmp/parcelon-jobs-" + uid).c_str(), 65534, 65534), 0);
    test_support::ScopedEnv scoped;
    scoped.Set("XDG_RUNTIME_DIR", P("foreign"));
    scoped.Set("TMPDIR", P("tmp"));
    EXPECT_EQ(ArchiveLock::LockPathOf(P("a.zip")), before) << "one lock, whatever the environment says";
    EXPECT_FALSE(fs::exists(P("foreign/parcelon-jobs")));
    EXPECT_TRUE(ArchiveLock(P("a.zip"), 0).Held());
    // A whole job runs there.
    Write("src/f.txt", "f");
    Job("Zip", {P("src/f.txt")}, P("a.zip"));
    z.Execute(0);
    EXPECT_EQ(z.JobResult, 0);
}

// While another program's job holds the archive, the waiting job keeps its host's events going,
// and Esc (CancelJob) gives the wait up at once, without a message and without touching the
// archive.
TEST_F(JobLock, TheWaitForAnotherJobKeepsTheHostsEventsGoingAndEscGivesItUp)
{
    Write("src/f.txt", "f");
    Job("Zip", {P("src/f.txt")}, P("a.zip"));
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    const std::string before = Read(P("a.zip"));
    struct Host : IZipperHost {
        TZipper* z = nullptr;
        int waits = 0;
        void WaitingForArchive() override
        {
            if (++waits == 5)
                z->CancelJob();
        }
    } host;
    TZipper waiting(&host);
    host.z = &waiting;
    ArchiveLock held(P("a.zip"));
    ASSERT_TRUE(held.Held());
    waiting.SetFormat("Zip");
    waiting.ResetJob();
    waiting.AddPath(Write("src/g.txt", "g"));
    waiting.SetArchive(P("a.zip"));
    ui.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    waiting.Execute(2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ArchiveLock::kWaitMs / 2));
    EXPECT_EQ(host.waits, 5);
    EXPECT_NE(waiting.JobResult, 0);
    EXPECT_TRUE(MessageTexts().empty()) << "a wait the user gave up says nothing";
    EXPECT_EQ(Read(P("a.zip")), before);
}

// An archive replaced by someone else while the job ran: the job fails and says so, the other
// archive stays as it is, no work file is left, and a moving job keeps its files.
TEST_F(JobLock, AnArchiveReplacedWhileTheJobRanIsLeftAndTheMovedFilesStay)
{
    // An add writes a new archive beside the old one, a Bh update works on a copy; a Zip or Lha
    // update rewrites the archive itself, and its writer's rename is what fails.
    const struct {
        const char* format;
        const char* ext;
        int kind;
    } cases[] = {{"Zip", "zip", 0}, {"Lha", "LZH", 0}, {"Bh", "BH", 0},
                 {"Bh", "BH", 2},   {"Zip", "zip", 2}, {"Lha", "LZH", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " kind " + std::to_string(c.kind));
        fs::remove_all(P("w"));
        Write("w/src/old.txt", "old");
        const std::string archive = P(std::string("w/a.") + c.ext);
        Job(c.format, {P("w/src/old.txt")}, archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);

        const std::string source = Write("w/src/new.txt", std::string(200000, 'n'));
        const std::string theirs = "someone else's archive";
        bool replaced = false;
        auto replace = [&] {
            if (replaced)
                return;
            replaced = true;
            Write("w/theirs", theirs);
            ASSERT_EQ(::rename(P("w/theirs").c_str(), archive.c_str()), 0);
        };
        const auto adding = z.ZipLibrary1.OnAdding;
        const auto progress = z.LHA.OnShowProgress;
        const auto begin = z.Bh.OnBegin;
        z.ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
            replace();
            adding(r);
        };
        z.LHA.OnShowProgress = [&](int32_t& p) {
            replace();
            progress(p);
        };
        z.Bh.OnBegin = [&](engine::TAwkMain* s, const std::string& fn, int n, bool& e) {
            replace();
            begin(s, fn, n, e);
        };
        ui.calls.clear();
        z.SetFormat(c.format);
        z.ResetJob();
        z.SetMoveFiles(true);
        z.AddPath(source);
        z.SetArchive(archive);
        z.Execute(c.kind);
        z.ZipLibrary1.OnAdding = adding;
        z.LHA.OnShowProgress = progress;
        z.Bh.OnBegin = begin;

        EXPECT_TRUE(replaced);
        EXPECT_NE(z.JobResult, 0);
        EXPECT_EQ(Read(archive), theirs);
        EXPECT_TRUE(fs::exists(source)) << "the moved file stays";
        EXPECT_TRUE(SawMessage(archive + "\rThe archive was changed by another program while the job ran: it is left "
                                         "as it is"));
        EXPECT_FALSE(SawSuccess());
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(P("w")))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{std::string("a.") + c.ext, "src"})) << "no work file is left";
    }
}

}  // namespace

namespace {

// A file another program (one that takes no job lock) puts at the archive's name while a job
// runs stays, whatever the job: a new archive never takes a name that became taken, a comment
// and the writes libzip does as a whole (a ZIP with bytes after its end record) replace only the
// archive they read. The job fails, says so under the archive's name, and leaves no work file.
TEST_F(JobLock, AFileAnotherProgramPutsAtTheArchivesNameIsKeptWhateverTheJob)
{
    enum Action { Add, Update, Delete, Comment };
    const struct {
        const char* what;
        const char* format;
        const char* ext;
        bool existing;  // an archive is there when the job starts
        bool trailing;  // with bytes after its end record
        Action action;
    } cases[] = {
        {"missing at the start, Zip", "Zip", "zip", false, false, Add},
        {"missing at the start, Lha", "Lha", "LZH", false, false, Add},
        {"missing at the start, Bh", "Bh", "BH", false, false, Add},
        {"a comment", "Zip", "zip", true, false, Comment},
        {"bytes after the end record, update", "Zip", "zip", true, true, Update},
        {"bytes after the end record, delete", "Zip", "zip", true, true, Delete},
        {"bytes after the end record, comment", "Zip", "zip", true, true, Comment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(P("w"));
        Write("w/src/old.txt", "old");
        Write("w/src/old2.txt", "old2");
        const std::string archive = P(std::string("w/a.") + c.ext);
        if (c.existing) {
            // Stored without folders: the delete names "old.txt".
            z.SetFormat(c.format);
            z.ResetJob();
            z.SetUsePaths(false);
            z.AddPath(P("w/src/old.txt"));
            z.AddPath(P("w/src/old2.txt"));
            z.SetArchive(archive);
            z.Execute(0);
            ASSERT_EQ(z.JobResult, 0);
            if (c.trailing)
                std::ofstream(archive, std::ios::binary | std::ios::app) << std::string(16, 'T');
        }
        const std::string source = Write("w/src/new.txt", std::string(200000, 'n'));
        const std::string theirs = "someone else's file";
        bool replaced = false;
        auto replace = [&] {
            if (replaced)
                return;
            replaced = true;
            Write("w/theirs", theirs);
            ASSERT_EQ(::rename(P("w/theirs").c_str(), archive.c_str()), 0);
        };
        const auto adding = z.ZipLibrary1.OnAdding;
        const auto deleting = z.ZipLibrary1.OnDeleting;
        const auto status = z.ZipLibrary1.OnStatus;
        const auto progress = z.LHA.OnShowProgress;
        const auto begin = z.Bh.OnBegin;
        z.ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
            replace();
            if (adding)
                adding(r);
        };
        z.ZipLibrary1.OnDeleting = [&](const ziplib::TZipLibFileStats& r) {
            replace();
            if (deleting)
                deleting(r);
        };
        z.ZipLibrary1.OnStatus = [&](const ziplib::TZipLibFileStats& r) {
            replace();
            if (status)
                status(r);
        };
        z.LHA.OnShowProgress = [&](int32_t& p) {
            replace();
            progress(p);
        };
        z.Bh.OnBegin = [&](engine::TAwkMain* s, const std::string& fn, int n, bool& e) {
            replace();
            begin(s, fn, n, e);
        };
        ui.calls.clear();
        z.SetFormat(c.format);
        z.ResetJob();
        switch (c.action) {
        case Add:
        case Update:
            z.AddPath(source);
            z.SetArchive(archive);
            z.Execute(c.action == Add ? 0 : 2);
            break;
        case Delete:
            z.SetArchive(archive);
            z.AddDeleteNames({"old.txt"});
            z.DeleteEntries();
            break;
        case Comment:
            z.SetArchive(archive);
            z.SetComment("a comment");
            break;
        }
        z.ZipLibrary1.OnAdding = adding;
        z.ZipLibrary1.OnDeleting = deleting;
        z.ZipLibrary1.OnStatus = status;
        z.LHA.OnShowProgress = progress;
        z.Bh.OnBegin = begin;

        EXPECT_TRUE(replaced);
        EXPECT_NE(z.JobResult, 0);
        EXPECT_EQ(Read(archive), theirs);
        EXPECT_TRUE(SawMessage(archive + "\rThe archive was changed by another program while the job ran: it is left "
                                         "as it is"));
        EXPECT_FALSE(SawSuccess());
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(P("w")))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{std::string("a.") + c.ext, "src"})) << "no work file is left";
    }
}

}  // namespace

namespace {

// The process's umask as the kernel reports it, from /proc (asking umask() would set it).
std::string UmaskNow()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 6));
    return "?";
}

// No process-wide umask during a job: the window keeps handling events while a job runs, and a
// folder or file made meanwhile gets the user's mode. The new archive still has the mode of the
// one it replaces, set explicitly.
TEST_F(JobLock, DuringAJobTheProcessUmaskIsTheUsersAndTheArchiveKeepsItsMode)
{
    const mode_t saved = ::umask(022);
    const struct {
        const char* format;
        const char* ext;
        int kind;
    } cases[] = {{"Zip", "zip", 0}, {"Lha", "LZH", 0}, {"Bh", "BH", 0},
                 {"Zip", "zip", 2}, {"Lha", "LZH", 2}, {"Bh", "BH", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " kind " + std::to_string(c.kind));
        fs::remove_all(P("w"));
        Write("w/src/old.txt", "old");
        const std::string archive = P(std::string("w/a.") + c.ext);
        Job(c.format, {P("w/src/old.txt")}, archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        ASSERT_EQ(::chmod(archive.c_str(), 0600), 0);
        const std::string source = Write("w/src/new.txt", std::string(100000, 'n'));
        std::vector<std::string> seen;
        const auto adding = z.ZipLibrary1.OnAdding;
        const auto progress = z.LHA.OnShowProgress;
        const auto begin = z.Bh.OnBegin;
        z.ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
            seen.push_back(UmaskNow());
            adding(r);
        };
        z.LHA.OnShowProgress = [&](int32_t& p) {
            seen.push_back(UmaskNow());
            progress(p);
        };
        z.Bh.OnBegin = [&](engine::TAwkMain* s, const std::string& fn, int n, bool& e) {
            seen.push_back(UmaskNow());
            begin(s, fn, n, e);
        };
        Job(c.format, {source}, archive);
        z.Execute(c.kind);
        z.ZipLibrary1.OnAdding = adding;
        z.LHA.OnShowProgress = progress;
        z.Bh.OnBegin = begin;
        EXPECT_EQ(z.JobResult, 0);
        ASSERT_FALSE(seen.empty());
        for (const std::string& mask : seen)
            EXPECT_EQ(mask, "0022");
        struct stat st;
        ASSERT_EQ(::stat(archive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ::umask(saved);
}

}  // namespace

namespace {

// An archive cut short is the archive's fault: the job that finds it so names the archive and
// does not blame the disk, whether it was cut before the job or under it (then someone else
// changed it, and the job says that).
TEST_F(JobLock, AnArchiveCutShortIsNamedAndTheDiskIsNotBlamed)
{
    for (const bool underTheJob : {false, true}) {
        SCOPED_TRACE(underTheJob ? "cut under the job" : "cut before the job");
        fs::remove_all(P("w"));
        Write("w/src/old.txt", std::string(20000, 'o'));
        Write("w/src/old2.txt", std::string(20000, 'p'));
        const std::string archive = P("w/a.LZH");
        z.SetFormat("Lha");
        z.ResetJob();
        z.SetUsePaths(false);
        z.AddPath(P("w/src/old.txt"));
        z.AddPath(P("w/src/old2.txt"));
        z.SetArchive(archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        auto cut = [&] { fs::resize_file(archive, fs::file_size(archive) - 30); };
        if (!underTheJob)
            cut();
        bool done = false;
        const auto progress = z.LHA.OnShowProgress;
        z.LHA.OnShowProgress = [&](int32_t& p) {
            if (underTheJob && !done) {
                done = true;
                cut();
            }
            progress(p);
        };
        const std::string source = Write("w/src/new.txt", std::string(100000, 'n'));
        ui.calls.clear();
        Job("Lha", {source}, archive);
        z.Execute(2);
        z.LHA.OnShowProgress = progress;
        EXPECT_NE(z.JobResult, 0);
        const std::vector<std::string> said = MessageTexts();
        ASSERT_FALSE(said.empty());
        for (const std::string& text : said) {
            EXPECT_EQ(text.find("Disk"), std::string::npos) << text;
            EXPECT_EQ(text.find(".parcelon-"), std::string::npos) << text;
        }
        EXPECT_NE(said.back().find(archive), std::string::npos) << said.back();
    }
}

}  // namespace

namespace {

// Where the file system cannot exchange two names (FAT, some FUSE and network mounts), an add over
// an existing archive sends the old one to the trash first and then gives the new one the free
// name; an archive someone else replaced meanwhile still stays.
TEST_F(JobLock, WhereNamesCannotBeExchangedTheOldArchiveGoesToTheTrashFirst)
{
    struct Restore {
        ~Restore() { engine::SetRenameFlagsRefusedForTest(false); }
    } restore;
    engine::SetRenameFlagsRefusedForTest(true);
    const struct {
        const char* format;
        const char* ext;
    } cases[] = {{"Zip", "zip"}, {"Lha", "LZH"}, {"Bh", "BH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(P("w"));
        fs::remove_all(Trash());
        Write("w/src/old.txt", "old");
        const std::string archive = P(std::string("w/a.") + c.ext);
        Job(c.format, {P("w/src/old.txt")}, archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        const std::string before = Read(archive);
        Job(c.format, {Write("w/src/new.txt", "new")}, archive);
        z.Execute(0);
        EXPECT_EQ(z.JobResult, 0);
        EXPECT_NE(Read(archive), before);
        EXPECT_EQ(Read(Trash() + "/a." + c.ext), before) << "the old archive is in the trash";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(P("w")))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{std::string("a.") + c.ext, "src"}));
    }
}

}  // namespace
