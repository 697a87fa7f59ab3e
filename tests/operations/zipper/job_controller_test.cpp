// The job controller over a writer of the test's own: what the setters record and hand over
// whatever their order, and what the controller promises around a writer that refuses, fails,
// takes nothing or succeeds (the result, the old archive, the messages, the definition file).
#include <algorithm>
#include <functional>
#include <memory>

#include "operations/core/job_writer.h"
#include "platform/core/ini_file.h"
#include "zipper_fixture.h"

namespace {

// Records every call; writes `bytes` into the run's work file unless told to fail or take nothing.
struct FakeWriter : TJobWriter {
    struct Log {
        std::vector<TJobDescription> gathered;
        std::vector<TJobRun> runs;  // as the writer received them
        std::vector<std::vector<std::string>> deletes;
    };
    enum class Outcome { Writes, Fails, TakesNothing };

    FakeWriter(Log& log, std::string bytes, Outcome outcome, bool acceptsArchive, bool onCopy)
        : log(log), bytes(std::move(bytes)), outcome(outcome), accepts(acceptsArchive), onCopy(onCopy)
    {
    }
    bool TakeArchive(const std::string&) override { return accepts; }
    bool WorksOnCopy() const override { return onCopy; }
    void Gather(const TJobDescription& job) override { log.gathered.push_back(job); }
    void Write(const TJobDescription&, TJobRun& run) override
    {
        log.runs.push_back(run);
        if (outcome == Outcome::TakesNothing) {
            run.completed = run.nothingAdded = true;
            return;
        }
        // A failing writer leaves half a file behind: the controller must not let it count.
        std::ofstream(run.work, std::ios::binary) << (outcome == Outcome::Fails ? "half" : bytes);
        // As an engine does, the run's stamp follows what it wrote at its work name.
        run.stamp = engine::StampOf(run.work);
        run.result = outcome == Outcome::Fails ? -1 : 0;
        run.completed = outcome == Outcome::Writes;
    }
    int Delete(const TJobDescription&, const std::vector<std::string>& names, engine::FileStamp&) override
    {
        log.deletes.push_back(names);
        return 0;
    }

    Log& log;
    std::string bytes;
    Outcome outcome;
    bool accepts;
    bool onCopy;
};

class JobController : public ZipperTest {
protected:
    void SetUp() override
    {
        ZipperTest::SetUp();
        oldZip = MadeZip("old");
        newZip = MadeZip("new");
    }
    // The bytes of a real ZIP archive holding one file, made by a controller of its own: what
    // the controller accepts as an archive of the job's kind.
    std::string MadeZip(const std::string& content)
    {
        const std::string source = Write("made/" + content + ".txt", content);
        TZipper maker;
        maker.SetQuiet(true);
        maker.SetFormat("Zip");
        maker.ResetJob();
        maker.AddPath(source);
        maker.SetArchive(P("made/made.zip"));
        maker.Execute(0);
        EXPECT_EQ(maker.JobResult, 0);
        const std::string bytes = Read(P("made/made.zip"));
        std::filesystem::remove_all(P("made"));
        ui.calls.clear();
        return bytes;
    }
    void UseFake(FakeWriter::Outcome outcome, bool accepts = true, bool onCopy = false)
    {
        z.ReplaceWriter(JobFormat::Zip, std::make_unique<FakeWriter>(log, newZip, outcome, accepts, onCopy));
    }

    FakeWriter::Log log;
    std::string oldZip, newZip;
    // Names of the files in the test's folder (the work names a run may leave behind among them).
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The parts of a description a writer reads, side by side for comparison.
std::string Shown(const TJobDescription& j)
{
    std::string s = JobFormatName(j.Format) + "|" + j.Archive + "|" + j.IncludeText + "|" + j.ExcludeText + "|" +
                    (j.DateFilterOn ? j.ModifiedSince : "-") + "|" + std::to_string(j.Compression) + "|" +
                    std::to_string(j.Recurse) + std::to_string(j.UsePaths) + std::to_string(j.MoveFiles) +
                    std::to_string(j.IncludeHidden) + std::to_string(j.IncludeFolders) + "|" + j.Password + "|";
    for (size_t i = 0; i < j.Paths.size(); ++i)
        s += j.Paths[i] + "=" + (i < j.Comments.size() ? j.Comments[i] : "?") + ";";
    return s;
}

TEST_F(JobController, SettersInAnyOrderHandTheWriterTheSameJob)
{
    Write("src/a.txt", "a");
    Write("one.txt", "1");
    const std::string archive = P("out.zip");
    using Step = std::function<void(TZipper&)>;
    const std::vector<Step> steps = {
        [&](TZipper& t) { t.AddPath(P("src")); t.AddFileComment("folder"); },
        [&](TZipper& t) { t.AddPath(P("one.txt")); t.AddFileComment("file"); },
        [](TZipper& t) { t.SetInclude("*.txt"); },
        [](TZipper& t) { t.SetExclude("*.bak"); },
        [](TZipper& t) { t.SetRecurse(true); },
        [](TZipper& t) { t.SetUsePaths(false); },
        [](TZipper& t) { t.SetCompression(12); },
        [](TZipper& t) { t.SetModifiedSince("06/01/24"); },
        [](TZipper& t) { t.SetIncludeHidden(true); },
        [](TZipper& t) { t.SetPassword(" pw\t"); },
    };
    // The order the callers used to be bound to, the options reversed, and the filters after the
    // paths (the paths themselves keep their order: it is the archive's).
    const std::vector<std::vector<int>> orders = {
        {2, 3, 4, 5, 6, 7, 8, 0, 1, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 0, 1}, {0, 1, 9, 4, 2, 3, 5, 6, 7, 8}};
    UseFake(FakeWriter::Outcome::Writes);
    std::vector<std::string> handed;
    for (const auto& order : orders) {
        z.SetFormat("Zip");
        z.ResetJob();
        for (int i : order)
            steps[i](z);
        z.SetArchive(archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0) << ::testing::PrintToString(MessageTexts());
        handed.push_back(Shown(log.gathered.back()));
    }
    // The same job handed over at once.
    TJobDescription job = TZipper::JobDefaults(JobFormat::Zip);
    job.Paths = {P("src"), P("one.txt")};
    job.Comments = {"folder", "file"};
    job.IncludeText = "*.txt";
    job.ExcludeText = "*.bak";
    job.Recurse = true;
    job.UsePaths = false;
    job.Compression = 12;
    job.DateFilterOn = true;
    job.ModifiedSince = "06/01/24";
    job.IncludeHidden = true;
    job.Password = " pw\t";
    job.Archive = archive;
    z.SetUpJob(job);
    z.Execute(0);
    handed.push_back(Shown(log.gathered.back()));

    ASSERT_EQ(log.gathered.size(), 4u);
    for (const std::string& h : handed)
        EXPECT_EQ(h, handed.front());
    // Recorded as given, trimmed and clamped where the setters say so.
    EXPECT_NE(handed.front().find("|9|"), std::string::npos) << handed.front();
    EXPECT_NE(handed.front().find("|pw|"), std::string::npos) << handed.front();
    EXPECT_EQ(z.AddedPaths, job.Paths);
    EXPECT_EQ(z.Password, "pw");
}

TEST_F(JobController, AWriterThatRefusesFailsOrTakesNothingLeavesTheOldArchive)
{
    using Outcome = FakeWriter::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        bool accepts;
        bool onCopy;
        int kind;
        bool runs;            // the writer is asked to write
        int result;           // JobResult afterwards
        bool replaced;        // the archive holds the writer's bytes afterwards
        const char* message;  // the message that must have been shown ("" none of these)
    };
    const Case cases[] = {
        {"refused archive", Outcome::Writes, false, false, 0, false, -1, false, ""},
        {"failing add over an archive", Outcome::Fails, true, false, 0, true, -1, false, ""},
        {"failing refresh on a copy", Outcome::Fails, true, true, 1, true, -1, false, ""},
        {"add that took nothing", Outcome::TakesNothing, true, false, 0, true, -1, false, "Nothing to do"},
        {"update on a copy that took nothing", Outcome::TakesNothing, true, true, 2, true, -1, false, "Nothing to do"},
        {"add over an archive", Outcome::Writes, true, false, 0, true, 0, true, "File(s) has been added to "},
        {"refresh on a copy", Outcome::Writes, true, true, 1, true, 0, true, " has been refreshed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        ui.calls.clear();
        const std::string folder = P(std::string("case-") + std::to_string(&c - cases));
        Write(folder.substr(P("").size()) + "/a.txt", "a");
        const std::string archive = Write(folder.substr(P("").size()) + "/old.zip", oldZip);
        UseFake(c.outcome, c.accepts, c.onCopy);
        Job("Zip", {folder + "/a.txt"}, archive);
        z.Execute(c.kind);
        EXPECT_EQ(z.JobResult, c.result);
        ASSERT_EQ(log.runs.size(), c.runs ? 1u : 0u);
        if (c.runs) {
            const TJobRun& run = log.runs.front();
            EXPECT_EQ(run.kind, c.kind);
            EXPECT_TRUE(run.existed);
            // An add over an archive and a run on a copy never write the archive itself.
            EXPECT_NE(run.work, archive);
            EXPECT_EQ(run.onCopy, c.onCopy && c.kind != 0);
        }
        EXPECT_EQ(Read(archive), c.replaced ? newZip : oldZip);
        // No work file stays behind.
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"a.txt", "old.zip"}));
        EXPECT_EQ(SawSuccess(), c.result == 0);
        if (*c.message) {
            const auto texts = MessageTexts();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.find(c.message) != std::string::npos; }))
                << ::testing::PrintToString(texts);
        }
    }
}

TEST_F(JobController, QuietJobsLeaveTheDefinitionAndSayNothing)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "shown");
        const std::string folder = quiet ? "quiet" : "shown";
        const std::string archive = Write(folder + "/Docs.zip", oldZip);
        const std::string definition = Write(folder + "/Docs.Qdx",
                                             "[Location]\nFile=" + archive + "\nType=Zip\n[Contents]\nCount=1\nFile0=" +
                                                 P(folder + "/old.txt") + "\n");
        const std::string added = Write(folder + "/new.txt", "new");
        ui.calls.clear();
        log = {};
        UseFake(FakeWriter::Outcome::Writes);
        z.SetQuiet(quiet);
        Job("Zip", {added}, archive);
        EXPECT_TRUE(z.DefinitionBeside);
        z.Execute(2);
        z.SetQuiet(false);
        EXPECT_EQ(z.JobResult, 0);
        ASSERT_EQ(log.runs.size(), 1u);
        EXPECT_EQ(log.runs.front().quiet, quiet);
        EXPECT_EQ(Read(archive), newZip);
        const platform::TIniFile ini(QString::fromStdString(definition));
        EXPECT_EQ(ini.ReadInteger("Contents", "Count", 0), quiet ? 1 : 2);
        EXPECT_EQ(ini.ReadString("Contents", "File1", "<none>").toStdString(), quiet ? "<none>" : added);
        EXPECT_EQ(SawSuccess(), !quiet);
    }
}

TEST_F(JobController, DeletesHandTheWriterTheQueuedNamesAndClearingEmptiesTheQueue)
{
    const std::string archive = Write("old.zip", oldZip);
    UseFake(FakeWriter::Outcome::Writes);
    struct Case {
        const char* name;
        std::function<void()> queue;
        std::vector<std::string> handed;
        bool exact;
    };
    const Case cases[] = {
        {"masks, a first *.* dropped", [&] { z.AddDeleteSpecs("*.* a.txt b*.txt"); }, {"a.txt", "b*.txt"}, false},
        {"stored names as stored", [&] { z.AddDeleteNames({"dir/A.txt", "", "b.txt"}); }, {"dir/A.txt", "b.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetArchive(archive);
        c.queue();
        EXPECT_EQ(z.Job().ExactDelete, c.exact);
        z.DeleteEntries();
        EXPECT_EQ(z.JobResult, 0);
        ASSERT_EQ(log.deletes.size(), 1u);
        EXPECT_EQ(log.deletes.front(), c.handed);
        z.ClearZipFileList();
        EXPECT_TRUE(z.Job().DeleteNames.empty());
    }
    // Without a format there is no writer: nothing is queued and nothing runs.
    log = {};
    z.SetFormat("zip");
    z.ResetJob();
    z.SetArchive(archive);
    z.AddDeleteSpecs("a.txt");
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, -1);
    EXPECT_TRUE(log.deletes.empty());
    EXPECT_EQ(Read(archive), oldZip);
}

}  // namespace
