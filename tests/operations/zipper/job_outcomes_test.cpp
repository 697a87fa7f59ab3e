// What a job of every format leaves when it makes no new archive: a run that takes no file, and
// a name that bears something other than an archive of the job's kind (a folder, a FIFO, a
// dangling link, the user's text, another kind of archive). The old file stays as it was, the
// result is a failure, and a quiet job says nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

class JobOutcomes : public ZipperTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Format() const { return GetParam(); }
    std::string Ext() const { return Format() == "Zip" ? "zip" : Format() == "Lha" ? "LZH" : "BH"; }
    void Setup(const std::vector<std::string>& paths, const std::string& archive)
    {
        z.SetFormat(Format());
        z.ResetJob();
        z.SetRecurse(true);
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(archive);
    }
    // The names in the test's folder besides `keep`: a work file left behind shows here.
    std::vector<std::string> Others(const std::vector<std::string>& keep) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(P("")))
            if (std::find(keep.begin(), keep.end(), e.path().filename().string()) == keep.end())
                names.push_back(e.path().filename().string());
        return names;
    }
    bool TrashEmpty() const { return !fs::exists(Trash()) || fs::is_empty(Trash()); }
};

TEST_P(JobOutcomes, AJobThatTakesNoFileKeepsTheOldArchiveAndFails)
{
    Write("src/a.txt", "alpha");
    fs::create_directories(P("empty"));
    const std::string archive = P("keep." + Ext());
    Setup({P("src/a.txt")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    const std::string before = Read(archive);
    const std::vector<std::string> own = {"src", "empty", "home", "config", "keep." + Ext()};

    for (int kind : {0, 1, 2})
        for (bool quiet : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (quiet ? " quiet" : ""));
            ui.calls.clear();
            Setup({P("empty"), P("missing.txt")}, archive);
            z.SetQuiet(quiet);
            z.Execute(kind);
            z.SetQuiet(false);
            EXPECT_NE(z.JobResult, 0);
            EXPECT_EQ(Read(archive), before);
            EXPECT_TRUE(TrashEmpty());
            EXPECT_EQ(Others(own), std::vector<std::string>{});
            const std::vector<std::string> said = quiet ? std::vector<std::string>{}
                                                        : std::vector<std::string>{archive + " : Nothing to do"};
            EXPECT_EQ(MessageTexts(), said);
        }

    // A new archive that took nothing is no archive at all, as ever.
    ui.calls.clear();
    const std::string fresh = P("fresh." + Ext());
    Setup({P("empty")}, fresh);
    z.Execute(0);
    EXPECT_NE(z.JobResult, 0);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(SawMessage("The file is empty"));
    EXPECT_FALSE(SawSuccess());
}

TEST_P(JobOutcomes, NoJobWritesOverWhatIsNotAnArchiveOfItsKind)
{
    Write("src/a.txt", "alpha");
    const std::string archive = P("x." + Ext());
    // An archive of another kind under the name: an LHA archive for a Zip job, a ZIP otherwise.
    const std::string other = Format() == "Zip" ? "cd src && jlha a ../x." + Ext() + " a.txt >/dev/null"
                                                : "cd src && zip -q ../x." + Ext() + " a.txt";
    const struct {
        const char* what;
        std::string make;
    } cases[] = {
        {"folder", "mkdir x." + Ext()},
        {"FIFO", "mkfifo x." + Ext()},
        {"dangling link", "ln -s nowhere x." + Ext()},
        {"text", "echo my notes > x." + Ext()},
        {"other archive", other},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Sh(c.make), 0) << c.what;
        struct stat was;
        ASSERT_EQ(::lstat(archive.c_str(), &was), 0);
        const std::string bytes = S_ISREG(was.st_mode) ? Read(archive) : "";
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            ui.calls.clear();
            Setup({P("src/a.txt")}, archive);
            z.Execute(kind);
            EXPECT_NE(z.JobResult, 0);
            EXPECT_FALSE(MessageTexts().empty()) << "a message says why";
            EXPECT_FALSE(SawSuccess());
            struct stat now;
            ASSERT_EQ(::lstat(archive.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, was.st_ino);
            EXPECT_EQ(now.st_mode, was.st_mode);
            if (S_ISREG(was.st_mode)) {
                EXPECT_EQ(Read(archive), bytes);
            }
            EXPECT_TRUE(TrashEmpty());
            EXPECT_EQ(Others({"src", "home", "config", "x." + Ext()}), std::vector<std::string>{});
        }
        fs::remove_all(archive);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, JobOutcomes, ::testing::Values("Zip", "Lha", "Bh"));

// Every run ends by looking at its archive: a failed one that leaves none says "The file is
// empty" after its own message, a quiet one too. (A Bh refresh makes the archive it lacks.)
TEST_F(ZipperTest, AFailedRunThatLeavesNoArchiveSaysTheFileIsEmptyQuietOrNot)
{
    Write("src/a.txt", "alpha");
    const struct {
        const char* format;
        const char* archive;
        const char* first;  // the run's own message, empty when it has none
    } cases[] = {{"Zip", "missing.zip", "Zip file %1 not found"}, {"Lha", "missing.LZH", ""}};
    for (const auto& c : cases)
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.format) + (quiet ? " quiet" : ""));
            ui.calls.clear();
            const std::string archive = P(c.archive);
            Job(c.format, {P("src/a.txt")}, archive);
            z.SetQuiet(quiet);
            z.Execute(1);
            z.SetQuiet(false);
            EXPECT_NE(z.JobResult, 0);
            EXPECT_FALSE(std::filesystem::exists(archive));
            std::vector<std::string> said;
            if (*c.first)
                said.push_back(QString(c.first).arg(QString::fromStdString(archive)).toStdString());
            said.push_back("The file is empty");
            EXPECT_EQ(MessageTexts(), said);
        }
}

}  // namespace
