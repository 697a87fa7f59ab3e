// One job per archive: the lock that a job holds across programs (every spelling of an archive
// meets the same one, a second holder waits and gives up, nothing stays behind), and the check
// before a new archive takes the old one's place (an archive replaced by someone else while the
// job ran stays, and so do the files a moving job took).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
        for (const std::string& other : {P("d/sub/../a.zip"), P("link/a.zip"), P("d/./a.zip")}) {
            SCOPED_TRACE(other);
            ArchiveLock second(other, 50);
            EXPECT_EQ(second.Result(), ArchiveLock::State::Busy);
        }
        // Other archives of that folder, and the same name elsewhere, are other locks.
        for (const std::string& other : {P("d/b.zip"), P("d/A.zip"), P("d/sub/a.zip")}) {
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

TEST_F(JobLock, ARuntimeFolderThatIsNotTheUsersOwnIsPassedOver)
{
    fs::create_directories(P("foreign"));
    ASSERT_EQ(::chown(P("foreign").c_str(), 65534, 65534), 0);
    struct stat st;
    ASSERT_EQ(::stat(P("foreign").c_str(), &st), 0);
    ASSERT_NE(st.st_uid, ::geteuid()) << "the folder must belong to someone else";
    test_support::ScopedEnv scoped;
    scoped.Set("XDG_RUNTIME_DIR", P("foreign"));
    scoped.Set("TMPDIR", P("tmp"));
    fs::create_directories(P("tmp"));
    // The temporary folder's own then, private to the user.
    const std::string lock = ArchiveLock::LockPathOf(P("a.zip"));
    EXPECT_EQ(fs::path(lock).parent_path().string(), P("tmp/parcelon-jobs-" + std::to_string(::geteuid())));
    EXPECT_FALSE(fs::exists(P("foreign/parcelon-jobs")));
    EXPECT_TRUE(ArchiveLock(P("a.zip"), 0).Held());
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
