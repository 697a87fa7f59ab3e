// Lha and Bh jobs: the archive name by format, add, refresh, update and delete checked by lhasa,
// lsar and jlha (LHA) and by arcprobe (BH), filters, and the old archive kept through failures.
#include <filesystem>

#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test runs once per format string listed at the bottom, "Lha" or "Bh", on the zipper z and
// recorded ui calls of ZipperTest; the tests set the format and reset the job before each run.
class LhaBhJobs : public ZipperTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Format() const { return GetParam(); }
    bool Lha() const { return Format() == "Lha"; }
    // This is the extension a new archive name takes: "LZH" for Lha and "BH" for Bh, both in upper
    // case, as the name tests below expect.
    std::string Ext() const { return Lha() ? "LZH" : "BH"; }
    // Entry names (with "/"), as arcprobe lists them, sorted.
    std::vector<std::string> Entries(const std::string& archive)
    {
        // arcprobe prints one entry per line, with the name before the first tab. The text of each
        // line up to that tab is kept. A trailing newline adds no empty name, because the last
        // step moves past the end.
        std::string out;
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " list '" + archive + "'", &out), 0) << out;
        std::vector<std::string> names;
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = out.find('\n', at);
            const std::string line = out.substr(at, end - at);
            names.push_back(line.substr(0, line.find('\t')));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        // Sorting makes the comparisons below independent of the order the writer stored the
        // entries in.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The archive checked by the independent readers of its format.
    void CheckByPeers(const std::string& archive)
    {
        std::string out;
        // Only LHA has outside readers here: lhasa and lsar test the archive, and jlha extracts it
        // into a scratch folder jl that is removed afterwards. arcprobe tests both formats.
        if (Lha()) {
            EXPECT_EQ(Sh("lhasa t '" + archive + "'", &out), 0) << out;
            EXPECT_EQ(Sh("lsar -t '" + archive + "'", &out), 0) << out;
            EXPECT_EQ(Sh("mkdir -p jl && cd jl && jlha x '" + archive + "'", &out), 0) << out;
            fs::remove_all(P("jl"));
        }
        EXPECT_EQ(Sh(std::string(ARCPROBE) + " test '" + archive + "'", &out), 0) << out;
    }
    // The calls run in this order: format, then ResetJob, then options, then paths, with the
    // archive name last. usePaths defaults to false, so entries are stored by file name alone, and
    // recursion is always on.
    void Setup(const std::vector<std::string>& paths, const std::string& archive, bool usePaths = false)
    {
        z.SetFormat(Format());
        z.ResetJob();
        z.SetUsePaths(usePaths);
        z.SetRecurse(true);
        for (const std::string& p : paths)
            z.AddPath(p);
        z.SetArchive(archive);
    }
};

TEST_P(LhaBhJobs, TheArchiveNameFollowsTheFormatButKeepsItsOwnSpelling)
{
    // Each row is a given name, then what the zipper makes of it under each format. An extension
    // of the job's own kind keeps its letter case, and any other last extension is replaced. For
    // example, "backup.lzh" stays under Lha but becomes "backup.BH" under Bh. Only the part after
    // the last dot of the file name counts, so "Data.2001" and the folder "v1.2" keep their dots.
    const struct {
        const char* given;
        const char* lha;
        const char* bh;
    } cases[] = {
        {"backup.zip", "backup.LZH", "backup.BH"},
        {"backup.lzh", "backup.lzh", "backup.BH"},
        {"backup.bh", "backup.LZH", "backup.bh"},
        {"Data.2001.zip", "Data.2001.LZH", "Data.2001.BH"},
        {"v1.2/Docs.zip", "v1.2/Docs.LZH", "v1.2/Docs.BH"},
    };
    fs::create_directories(P("v1.2"));
    for (const auto& c : cases) {
        z.SetFormat(Format());
        z.ResetJob();
        z.SetArchive(P(c.given));
        EXPECT_EQ(z.ArchiveName, P(Lha() ? c.lha : c.bh)) << c.given;
    }
}

TEST_P(LhaBhJobs, AddRefreshUpdateAndDeleteAsThePeersSeeThem)
{
    Write("src/a.txt", std::string(5000, 'a'));
    Write("src/b.txt", "bee");
    Write("src/sub/c.txt", std::string(2000, 'c'));
    // All three sources are dated 1000 seconds back. A file rewritten later in the test is then
    // newer than its entry, and the others are not.
    const std::time_t old = std::time(nullptr) - 1000;
    for (const char* f : {"src/a.txt", "src/b.txt", "src/sub/c.txt"})
        SetTime(P(f), old);
    const std::string archive = P("j." + Ext());
    Setup({P("src")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File(s) has been added to " + archive});
    CheckByPeers(archive);
    // With usePaths off, sub/c.txt is stored as "c.txt", beside the top-level files.
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

    // Refresh: only entries already there, and only when the file is newer.
    Write("src/a.txt", std::string(6000, 'A'));
    // new.txt has no entry, so the refresh (job kind 1) must leave it out, and the count below
    // stays 3.
    Write("src/new.txt", "new");
    // Clearing ui.calls makes SawMessage see only this job's messages.
    ui.calls.clear();
    Setup({P("src")}, archive);
    z.Execute(1);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_TRUE(SawMessage("File " + archive + " has been refreshed"));
    CheckByPeers(archive);
    std::string out;
    // The extracted a.txt is found by a case-blind search, so the check holds whatever case the
    // extractor gives its name. Its bytes must be the 6000 'A's of the refreshed file.
    ASSERT_EQ(Sh("mkdir -p x && cd x && " + std::string(ARCPROBE) +
                     " extract '" + archive + "' . >/dev/null && find . -iname a.txt -exec cat {} +",
                 &out),
              0);
    EXPECT_EQ(out, std::string(6000, 'A'));
    fs::remove_all(P("x"));
    EXPECT_EQ(Entries(archive).size(), 3u);

    // Update: newer and new files.
    ui.calls.clear();
    Setup({P("src")}, archive);
    // Kind 2 is an update, so new.txt now comes in and the archive holds four entries.
    z.Execute(2);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_TRUE(SawMessage("File " + archive + " has been updated"));
    EXPECT_EQ(Entries(archive).size(), 4u);
    CheckByPeers(archive);

    // Delete exact stored names.
    z.SetFormat(Format());
    z.ResetJob();
    z.SetArchive(archive);
    // The delete uses the exact stored name and runs through DeleteEntries rather than Execute,
    // leaving three entries.
    z.AddDeleteNames({"b.txt"});
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive).size(), 3u);
    CheckByPeers(archive);
}

// Names are stored as they are spelt: two files whose names differ in case only stay two
// entries, and every reader gives both back with their own bytes, also after a refresh.
TEST_P(LhaBhJobs, NamesThatDifferInCaseOnlyStayTwoEntries)
{
    Write("Src/Notes.txt", "capital N\n");
    Write("Src/notes.txt", "small n\n");
    const std::string archive = P("case." + Ext());
    Setup({P("Src")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{"Notes.txt", "notes.txt"}));
    // A refresh with one of them newer replaces that one only.
    Write("Src/notes.txt", "small n, newer\n");
    // notes.txt is dated 100 seconds ahead so it is newer than its entry; the readers below must
    // still give back Notes.txt unchanged.
    SetTime(P("Src/notes.txt"), std::time(nullptr) + 100);
    Setup({P("Src")}, archive);
    z.Execute(1);
    ASSERT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{"Notes.txt", "notes.txt"}));
    // Both LHA readers extract here. For Bh only arcprobe runs, and it takes the destination "."
    // after the archive.
    const std::vector<std::string> readers =
        Lha() ? std::vector<std::string>{"lhasa xq", "jlha x"} : std::vector<std::string>{std::string(ARCPROBE) + " extract"};
    for (const std::string& reader : readers) {
        SCOPED_TRACE(reader);
        fs::remove_all(P("x"));
        fs::create_directories(P("x"));
        std::string out;
        ASSERT_EQ(Sh("cd x && " + reader + " '" + archive + "'" + (Lha() ? "" : " ."), &out), 0) << out;
        EXPECT_EQ(Read(P("x/Notes.txt")), "capital N\n");
        EXPECT_EQ(Read(P("x/notes.txt")), "small n, newer\n");
    }
    // Stored folders keep their spelling too.
    if (!Lha())
        return;
    fs::remove(archive);
    Setup({P("Src/Notes.txt")}, archive, true);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), std::vector<std::string>{P("Src/Notes.txt").substr(1)});
}

TEST_P(LhaBhJobs, IncludeAndExcludeFiltersPickTheFiles)
{
    Write("src/a.txt", "a");
    Write("src/b.ini", "b");
    Write("src/c.doc", "c");
    const std::string archive = P("f." + Ext());
    z.SetFormat(Format());
    z.ResetJob();
    z.SetUsePaths(false);
    // The include keeps .txt and .ini files, and the exclude then drops b.ini. So LHA's pattern
    // "*.INI" matches regardless of letter case, while Bh is given ".ini". c.doc matches no
    // include.
    z.SetInclude("*.txt *.ini");
    z.SetExclude(Lha() ? "*.INI" : ".ini");
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), std::vector<std::string>{"a.txt"});
}

TEST_P(LhaBhJobs, FiltersAndRecursionGivenAfterThePathsMakeTheSameArchive)
{
    Write("src/a.txt", "a");
    Write("src/b.ini", "b");
    Write("src/sub/c.txt", "c");
    Write("src/sub/d.doc", "d");
    // Each case sets recursion and the filters either before or after AddPath. Both orders must
    // give the same entries: c.txt from sub only when recursing, and never b.ini or d.doc.
    struct Case {
        bool recurse;
        bool optionsFirst;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {false, true, {"a.txt"}},
        {false, false, {"a.txt"}},
        {true, true, {"a.txt", "c.txt"}},
        {true, false, {"a.txt", "c.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recurse ? "recursing" : "flat") + (c.optionsFirst ? ", options first" : ", paths first"));
        const std::string archive = P("order." + Ext());
        // The archive is removed so each case builds a fresh one instead of adding to the last.
        fs::remove(archive);
        auto options = [&] {
            z.SetRecurse(c.recurse);
            z.SetInclude("*.txt *.ini");
            z.SetExclude(Lha() ? "*.INI" : ".ini");
        };
        z.SetFormat(Format());
        z.ResetJob();
        z.SetUsePaths(false);
        if (c.optionsFirst)
            options();
        z.AddPath(P("src"));
        if (!c.optionsFirst)
            options();
        z.SetArchive(archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        EXPECT_EQ(Entries(archive), c.entries);
    }
}

TEST_P(LhaBhJobs, FailuresAndCancelsLeaveTheOldArchiveAndShowNoSuccess)
{
    Write("src/a.txt", std::string(300000, 'a'));
    Write("src/b.txt", std::string(300000, 'b'));
    const std::string archive = P("keep." + Ext());
    // The first archive holds only b.txt. Each pass then asks for src, with a.txt rewritten and
    // dated 50 seconds ahead, so both the add (0) and the update (2) have work to do before the
    // cancel.
    Setup({P("src/b.txt")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    const std::string before = Read(archive);
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        ui.calls.clear();
        Write("src/a.txt", std::string(300000, 'A'));
        SetTime(P("src/a.txt"), std::time(nullptr) + 50);
        Setup({P("src")}, archive);
        if (Lha()) {
            // Each hook keeps the zipper's handler and calls it first, then cancels. The job is
            // therefore stopped mid-work and must report failure, keep the old archive's bytes and
            // show no success.
            const auto progress = z.LHA.OnShowProgress;
            z.LHA.OnShowProgress = [&, progress](int32_t& p) {
                progress(p);
                z.CancelJob();
            };
        } else {
            const auto begin = z.Bh.OnBegin;
            z.Bh.OnBegin = [&, begin](engine::TAwkMain* s, const std::string& fn, int n, bool& e) {
                begin(s, fn, n, e);
                z.CancelJob();
            };
        }
        z.Execute(kind);
        EXPECT_NE(z.JobResult, 0);
        EXPECT_EQ(Read(archive), before);
        EXPECT_FALSE(SawSuccess());
        // The zipper's own handlers are put back, so the next pass wraps them rather than a
        // handler that already cancels.
        z.LHA.OnShowProgress = [&](int32_t& p) { z.LHAShowProgress(p); };
        z.Bh.OnBegin = [&](engine::TAwkMain*, const std::string& fn, int, bool& e) { z.BhBegin(fn, e); };
    }
    // Only regular files in the test folder are counted. src is a folder, so the one file must be
    // the archive, which means the cancelled jobs left no work file.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(P("")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no work file is left beside the archive";
}

TEST_P(LhaBhJobs, AFileOfAnotherKindUnderTheArchiveNameIsNeverReplaced)
{
    // A ZIP named like the job's archive: the Bh writer refuses it; a Lha refresh fails on it.
    Write("src/a.txt", "a");
    // This makes a ZIP file under the very archive name the job will use.
    ASSERT_EQ(Sh("cd src && zip -q ../x." + Ext() + " a.txt"), 0);
    const std::string archive = P("x." + Ext());
    const std::string before = Read(archive);
    // A refresh and an update must read the existing archive. Both fail on the ZIP, leave its
    // bytes as they were, and show a message.
    for (int kind : {1, 2}) {
        ui.calls.clear();
        Setup({P("src/a.txt")}, archive);
        z.Execute(kind);
        EXPECT_NE(z.JobResult, 0);
        EXPECT_EQ(Read(archive), before);
        EXPECT_FALSE(SawSuccess());
        EXPECT_FALSE(ui.calls.empty()) << "a message says why";
    }
    // For Bh, an add fails too, with result -1 and the reason in a message.
    if (!Lha()) {
        ui.calls.clear();
        Setup({P("src/a.txt")}, archive);
        z.Execute(0);
        EXPECT_EQ(z.JobResult, -1);
        EXPECT_EQ(Read(archive), before);
        EXPECT_TRUE(SawMessage("NOT a BlakHole archive"));
    }
}

// An archive of the job's kind keeps its own name ("docs.lha"): the format's name applies only
// where the name is no such archive, and a job never writes over what then bears that name.
TEST_P(LhaBhJobs, AnArchiveOfTheJobsKindKeepsItsNameAndTheFormatsNameIsNeverWrittenOver)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    const std::string made = P("made." + Ext());
    Setup({P("src/a.txt")}, made);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    // The made archive is renamed to a name without the format's extension ("docs.dat" for Bh),
    // and a plain text file takes the name the format would give, docs.<Ext>. Since docs is a real
    // archive, ArchiveName must stay docs, and the update must leave the text file alone.
    const std::string docs = P(Lha() ? "docs.lha" : "docs.dat");
    fs::rename(made, docs);
    Write("docs." + Ext(), "my notes");
    ui.calls.clear();
    Setup({P("src/b.txt")}, docs);
    EXPECT_EQ(z.ArchiveName, docs);
    z.Execute(2);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_TRUE(SawMessage("File " + docs + " has been updated"));
    EXPECT_EQ(Entries(docs).size(), 2u);
    CheckByPeers(docs);
    EXPECT_EQ(Read(P("docs." + Ext())), "my notes");

    // A name that holds no such archive takes the format's name, whose text file stays.
    Write("notes.txt", "text");
    Write("notes." + Ext(), "more notes");
    for (int kind : {0, 2}) {
        ui.calls.clear();
        // notes.txt is no archive, so the name becomes notes.<Ext>, which holds text. Both the add
        // and the update must fail and leave both files as they were.
        Setup({P("src/b.txt")}, P("notes.txt"));
        EXPECT_EQ(z.ArchiveName, P("notes." + Ext()));
        z.Execute(kind);
        EXPECT_NE(z.JobResult, 0);
        EXPECT_FALSE(SawSuccess());
        EXPECT_EQ(Read(P("notes.txt")), "text");
        EXPECT_EQ(Read(P("notes." + Ext())), "more notes");
    }
}

// A delete of a name no entry has fails with "Nothing to do", as a Zip delete does; deleting the
// last LHA entry leaves no archive, as a Zip delete does (not a lone end mark).
TEST_P(LhaBhJobs, ADeleteOfNoEntryIsNothingToDoAndTheLastLhaEntryTakesTheArchive)
{
    Write("src/a.txt", "a");
    const std::string archive = P("d." + Ext());
    Setup({P("src/a.txt")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    const std::string before = Read(archive);
    const std::vector<std::string> entries = Entries(archive);
    ASSERT_EQ(entries.size(), 1u);
    // Each delete starts a fresh job on the archive and clears earlier messages, so MessageTexts
    // holds only this delete's messages.
    auto remove = [&](const std::string& name) {
        ui.calls.clear();
        z.SetFormat(Format());
        z.ResetJob();
        z.SetArchive(archive);
        z.AddDeleteNames({name});
        z.DeleteEntries();
    };
    remove("nothing.txt");
    EXPECT_NE(z.JobResult, 0);
    // The one message names the archive followed by "Nothing to do", and the file is untouched.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{archive + " : Nothing to do"});
    EXPECT_EQ(Read(archive), before);
    if (Lha()) {
        // Deleting the only LHA entry removes the archive file itself.
        remove(entries[0]);
        EXPECT_EQ(z.JobResult, 0);
        EXPECT_FALSE(fs::exists(archive));
    }
}

TEST_P(LhaBhJobs, TheArchiveInItsOwnSourceFolderIsLeftOut)
{
    Write("src/a.txt", "a");
    const std::string archive = P("src/own." + Ext());
    Setup({P("src")}, archive);
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    ui.calls.clear();
    Write("src/b.txt", "b");
    // An update runs first, then an add, with the archive inside the folder being packed. Neither
    // may take the archive in as an entry, so each time only a.txt and b.txt are listed.
    for (int kind : {2, 0}) {
        Setup({P("src")}, archive);
        z.Execute(kind);
        EXPECT_EQ(z.JobResult, 0) << kind;
        EXPECT_EQ(Entries(archive), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

TEST_P(LhaBhJobs, NoDateMeansNoFilterAndOldFilesStay)
{
    Write("src/old.txt", "old");
    Write("src/new.txt", "new");
    SetTime(P("src/old.txt"), 320000000);  // 1980-02
    // Three dates must all keep both files: one before old.txt's time, an empty one, and one with
    // month 13 and day 45. The archive is removed first, so each date gets a new archive of its
    // own.
    for (const char* date : {"01/01/80", "", "13/45/99"}) {
        SCOPED_TRACE(date);
        fs::remove(P("d." + Ext()));
        z.SetFormat(Format());
        z.ResetJob();
        z.SetUsePaths(false);
        z.SetModifiedSince(date);
        z.AddPath(P("src"));
        z.SetArchive(P("d." + Ext()));
        z.Execute(0);
        EXPECT_EQ(Entries(P("d." + Ext())).size(), 2u);
    }
}

// Every test is instantiated once for "Lha" and once for "Bh", the string that GetParam returns.
INSTANTIATE_TEST_SUITE_P(Formats, LhaBhJobs, ::testing::Values("Lha", "Bh"));

}  // namespace
