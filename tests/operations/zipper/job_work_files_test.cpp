// The job controller's work files beside an archive: a later job removes those whose maker is
// gone, and nothing else.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "operations/core/job_work_files.h"
#include "tests/builders/file_bytes.h"

namespace job_work_files_test {

namespace fs = std::filesystem;

struct TempFolder {
    std::string path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "work-files-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void Touch(const std::string& path, const std::string& bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A pid no process has now.
pid_t GonePid()
{
    for (pid_t pid = 4194000; pid > 300000; pid -= 997)
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return pid;
    return 0;
}

TEST(JobWorkFiles, AJobRemovesOnlyItsArchivesWorkFilesWhoseMakerIsGone)
{
    TempFolder t;
    ASSERT_FALSE(t.path.empty());
    const pid_t gone = GonePid();
    ASSERT_NE(gone, 0);
    // pid 1 always runs; this process runs no job while the sweep does.
    const std::string dead = ".parcelon-job-" + std::to_string(gone) + "-ab12cd-";
    const std::string live = ".parcelon-job-1-ab12cd-";
    const std::string own = ".parcelon-job-" + std::to_string(::getpid()) + "-zz99yy-";
    const std::string archive = t.path + "/a.zip";
    Touch(archive, "the archive");
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {dead + "a.zip", true},            // the new archive of a killed add
        {dead + "a.zip.Xy12Zq", true},     // libzip's temporary beside it
        {own + "a.zip", true},             // left by an earlier job of this process
        {live + "a.zip", false},           // its maker still runs
        {dead + "b.zip", false},           // another archive's
        {dead + "a.zip.long-tail", false}, // not a temporary of that shape
        {".parcelon-job-ab12cd-a.zip", false},  // no maker in the name
        {".parcelon-job-" + std::to_string(gone) + "-ab1-a.zip", false},
        {".parcelon-job-" + std::to_string(gone) + "-ab!2cd-a.zip", false},
        {"parcelon-job-" + std::to_string(gone) + "-ab12cd-a.zip", false},
        {"a.zip.stage-Ab12Cd", false},      // no marker: never ours to judge
        // The engine's named temporaries (file systems without anonymous files), by their maker.
        {".parcelon-tmp-" + std::to_string(gone) + "-Ab12Cd34", true},
        {".parcelon-tmp-1-Ab12Cd34", false},
        {".parcelon-tmp-Ab12Cd34", false},  // no maker in the name
        {".parcelon-tmp-" + std::to_string(gone) + "-Ab12Cd3", false},
    };
    for (const Case& c : cases)
        Touch(t.path + "/" + c.name);
    // Of the right shape, but not a plain file: a folder and a link stay.
    ASSERT_EQ(::mkdir((t.path + "/" + dead + "a.zip.Fo1der").c_str(), 0700), 0);
    Touch(t.path + "/target");
    ASSERT_EQ(::symlink("target", (t.path + "/" + dead + "a.zip.L1nk00").c_str()), 0);

    RemoveStaleWorkFiles(archive);

    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(t.path + "/" + c.name), c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(t.path + "/" + dead + "a.zip.Fo1der"));
    EXPECT_TRUE(fs::is_symlink(t.path + "/" + dead + "a.zip.L1nk00"));
    EXPECT_TRUE(fs::exists(t.path + "/target"));
    EXPECT_TRUE(fs::exists(archive));
}

// A leftover never takes the archive's name, whether the archive is there or not: the new archive
// takes the name before the old one goes, so no leftover is ever the only copy, and a file of that
// shape from anywhere (a download, another user's planting) never becomes the user's archive.
TEST(JobWorkFiles, ALeftoverIsRemovedAndNeverTakesTheArchivesName)
{
    TempFolder t;
    ASSERT_FALSE(t.path.empty());
    const pid_t gone = GonePid();
    ASSERT_NE(gone, 0);
    for (const bool archiveThere : {false, true}) {
        SCOPED_TRACE(archiveThere ? "archive there" : "archive missing");
        const std::string archive = t.path + "/backup.zip";
        if (archiveThere)
            Touch(archive, "the user's archive");
        const std::string work = t.path + "/.parcelon-job-" + std::to_string(gone) + "-abcdef-backup.zip";
        const std::string temp = t.path + "/.parcelon-tmp-" + std::to_string(gone) + "-Ab12Cd34";
        Touch(work, "planted");
        Touch(temp, "half");

        RemoveStaleWorkFiles(archive);

        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(temp));
        if (archiveThere)
            EXPECT_EQ(test_support::ReadText(archive), "the user's archive");
        else
            EXPECT_FALSE(fs::exists(archive)) << "a leftover took the archive's name";
        fs::remove(archive);
    }
}

TEST(JobWorkFiles, AWorkNameCarriesTheMakerAndACopyTheArchivesModeFromItsCreation)
{
    TempFolder t;
    ASSERT_FALSE(t.path.empty());
    const std::string archive = t.path + "/a.LZH";
    Touch(archive, std::string(100000, 'q'));
    ASSERT_EQ(::chmod(archive.c_str(), 0640), 0);
    const std::string work = WorkNameBeside(archive);
    EXPECT_EQ(fs::path(work).parent_path(), fs::path(t.path));
    EXPECT_EQ(fs::path(work).filename().string().rfind(".parcelon-job-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_TRUE(work.size() > 6 && work.compare(work.size() - 6, 6, "-a.LZH") == 0) << work;

    // Under a umask that takes the group's read bit, the copy still has the archive's mode.
    const mode_t saved = ::umask(077);
    ASSERT_TRUE(CopyWithMode(archive, work));
    ::umask(saved);
    struct stat st;
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_size, 100000);
    // It never writes over a file already there.
    EXPECT_FALSE(CopyWithMode(archive, work));
    EXPECT_EQ(fs::file_size(work), 100000u);
}

}  // namespace job_work_files_test
