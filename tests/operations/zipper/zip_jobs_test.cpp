// Zip jobs through the zip library: add, refresh, update, delete and comments, checked by
// unzip, zipinfo and 7zz; the old archive kept until the new one is complete.
#include <unistd.h>

#include <filesystem>

#include "platform/core/settings_store.h"
#include "zipper_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds two readers of archive contents to the shared fixture, so each check sees an archive as
// unzip lists it rather than as the zipper reports it.
class ZipJobs : public ZipperTest {
protected:
    // Lists entry names through unzip -Z1, one name per output line, and returns them sorted so no
    // check depends on storage order. For "b\na\n" the loop takes "b", then "a", and the last step
    // sets at to out.size(), so a final newline adds no empty name. Output without a final newline
    // takes its rest through npos, and an empty listing gives an empty vector.
    std::vector<std::string> Entries(const std::string& archive)
    {
        std::string out;
        EXPECT_EQ(Sh("unzip -Z1 '" + archive + "'", &out), 0) << out;
        std::vector<std::string> names;
        size_t at = 0;
        while (at < out.size()) {
            const size_t end = out.find('\n', at);
            names.push_back(out.substr(at, end - at));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The stored name of a file of the test folder with stored paths: the path without its "/".
    std::string Stored(const std::string& rel) const { return P(rel).substr(1); }
};

// One archive goes through a job's whole life, each step starting from what the one before left.
// Execute(0) creates it, Execute(1) refreshes it and Execute(2) updates it; then named entries are
// deleted and an archive comment is set.
TEST_F(ZipJobs, AddRefreshUpdateDeleteAndCommentAsThePeersSeeThem)
{
    Write("src/a.txt", std::string(4000, 'a'));
    Write("src/sub/b.txt", "bee");
    Write("src/c.dat", std::string(3000, 'c'));
    const std::string archive = P("out.zip");

    z.SetFormat("Zip");
    z.ResetJob();
    z.SetCompression(9);
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(0);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File(s) has been added to " + archive});
    std::string out;
    EXPECT_EQ(Sh("unzip -t '" + archive + "'", &out), 0) << out;
    EXPECT_EQ(Sh("7zz t '" + archive + "'", &out), 0) << out;
    // With no SetUsePaths call, each entry keeps its file's absolute path less the leading '/'.
    // The folder sub gets no entry of its own, only its file.
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{Stored("src/a.txt"), Stored("src/c.dat"), Stored("src/sub/b.txt")}));
    ASSERT_EQ(Sh("zipinfo -v '" + archive + "'", &out), 0);
    // Level 9 from SetCompression shows in zipinfo as the maximum deflation sub-type, which
    // zipinfo reads from the entry's flag bits.
    EXPECT_NE(out.find("compression sub-type (deflation):               maximum"), std::string::npos) << out;

    // Refresh takes the newer file only; a new file waits for an update.
    Write("src/a.txt", std::string(4000, 'A'));
    // ZIP stores times in two-second steps, so the modification time is pushed 100 s ahead to make
    // the file clearly newer than its stored copy.
    SetTime(P("src/a.txt"), std::time(nullptr) + 100);
    Write("src/new.txt", "new");
    // Clearing the recorded UI calls leaves only this job's messages for MessageTexts.
    ui.calls.clear();
    z.SetFormat("Zip");
    z.ResetJob();
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(1);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File " + archive + " has been refreshed"});
    EXPECT_EQ(Sh("unzip -p '" + archive + "' '" + Stored("src/a.txt") + "'", &out), 0);
    EXPECT_EQ(out, std::string(4000, 'A'));
    // There are still three entries: new.txt, written before the refresh, is not taken by it.
    EXPECT_EQ(Entries(archive).size(), 3u);

    ui.calls.clear();
    // There is no SetFormat here; the format set before carries through ResetJob, as the update's
    // own message below shows.
    z.ResetJob();
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(2);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File " + archive + " has been updated"});
    // The update takes new.txt as well, making four entries.
    EXPECT_EQ(Entries(archive).size(), 4u);

    // Deleting named entries takes exactly those.
    z.ResetJob();
    z.SetArchive(archive);
    // Names are given as stored, with their path, so b.txt and c.dat go while a.txt and new.txt
    // stay.
    z.AddDeleteNames({Stored("src/sub/b.txt"), Stored("src/c.dat")});
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{Stored("src/a.txt"), Stored("src/new.txt")}));
    // The rewritten archive must still pass unzip's test of every entry.
    EXPECT_EQ(Sh("unzip -t '" + archive + "'", &out), 0) << out;

    // There is no ResetJob or SetArchive since the delete, so the comment goes into the archive
    // named at the delete step.
    z.SetComment("About this archive");
    std::string comment;
    z.GetComment(comment);
    EXPECT_EQ(comment, "About this archive");
    // unzip -z prints the archive comment from the file itself, which checks that the comment
    // reached disk and not only the zipper's read-back.
    ASSERT_EQ(Sh("unzip -z '" + archive + "'", &out), 0);
    EXPECT_NE(out.find("About this archive"), std::string::npos) << out;
}

// A ZIP comment holds 65,535 bytes: one of that length is stored whole, a longer one is refused
// with a message and the archive stays byte for byte; nothing is stored cut.
TEST_F(ZipJobs, ACommentLongerThanAZipArchiveHoldsIsRefused)
{
    Write("src/a.txt", "a");
    // The archive is made by the zip tool, not by the zipper.
    ASSERT_EQ(Sh("cd src && zip -q ../c.zip a.txt"), 0);
    const std::string archive = P("c.zip");
    // The sizes sit around the 65,535-byte limit: exactly the limit, one byte over, and far over.
    // They run in order on the same file.
    const struct {
        size_t size;
        bool stored;
    } cases[] = {{65535, true}, {65536, false}, {200000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ui.calls.clear();
        // The snapshot is taken per case, so for the refused cases it already holds the comment
        // stored by the first case.
        const std::string before = Read(archive);
        const std::string text(c.size, 'c');
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetArchive(archive);
        z.SetComment(text);
        // JobResult is 0 exactly when the comment is stored.
        EXPECT_EQ(z.JobResult == 0, c.stored);
        std::string comment;
        // Reading the comment succeeds whether or not the write was refused; its text is checked
        // only where it was stored.
        EXPECT_EQ(z.GetComment(comment), 0);
        if (c.stored) {
            EXPECT_EQ(comment, text);
            // A stored comment raises no message at all.
            EXPECT_TRUE(ui.calls.empty());
        } else {
            EXPECT_EQ(MessageTexts(),
                      std::vector<std::string>{
                          "The comment is too long: a ZIP archive comment holds at most 65,535 bytes."});
            EXPECT_TRUE(Read(archive) == before);
        }
        std::string out;
        // The bare name works because Sh runs in the test folder; unzip must find the archive
        // whole after each attempt.
        EXPECT_EQ(Sh("unzip -tq c.zip", &out), 0) << out;
    }
}

TEST_F(ZipJobs, OptionsReachTheArchive)
{
    Write("src/plain.txt", std::string(5000, 'p'));
    Write("src/.hidden", "h");
    Write("src/deep/inner.txt", "i");
    // Each case sets the path, recursion, hidden-file and level options, and names the entries and
    // zipinfo's method text for plain.txt that follow. Without paths, entries are bare names, so
    // deep/inner.txt appears as inner.txt. Without recursion only the top files are taken, and
    // .hidden appears only when hidden files are included.
    const struct {
        const char* name;
        bool paths, recurse, hidden;
        int level;
        std::vector<std::string> entries;
        const char* method;
    } cases[] = {
        {"flat", false, false, false, 0, {"plain.txt"}, "none (stored)"},
        {"deep", false, true, false, 1, {"inner.txt", "plain.txt"}, "fast"},
        {"hidden", false, true, true, 6, {".hidden", "inner.txt", "plain.txt"}, "normal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own archive, so no case sees another's entries.
        const std::string archive = P(std::string(c.name) + ".zip");
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetUsePaths(c.paths);
        z.SetRecurse(c.recurse);
        z.SetIncludeHidden(c.hidden);
        z.SetCompression(c.level);
        z.AddPath(P("src"));
        z.SetArchive(archive);
        z.Execute(0);
        ASSERT_EQ(z.JobResult, 0);
        EXPECT_EQ(Entries(archive), c.entries);
        std::string out;
        // The exit status is not checked, only the method text for plain.txt. Level 0 is listed as
        // stored, and other levels by their deflation sub-type.
        Sh("zipinfo -v '" + archive + "' plain.txt", &out);
        EXPECT_NE(out.find(c.method), std::string::npos) << out;
    }
}

TEST_F(ZipJobs, FileCommentsFollowTheirPathsAndPasswordsEncrypt)
{
    const std::string a = Write("a.txt", "first");
    const std::string b = Write("b.txt", "second");
    z.SetFormat("Zip");
    z.ResetJob();
    // Without paths the entries are the bare names a.txt and b.txt, which the unzip calls below
    // use.
    z.SetUsePaths(false);
    z.AddPath(a);
    // Each file comment is given right after the path it belongs to; the checks only find both
    // texts somewhere in zipinfo's listing.
    z.AddFileComment("comment of a");
    z.AddPath(b);
    z.AddFileComment("comment of b");
    z.SetPassword("  secret\t");
    // The password loses its surrounding spaces and tab before it is kept.
    EXPECT_EQ(z.Password, "secret");
    z.SetArchive(P("c.zip"));
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    std::string out;
    ASSERT_EQ(Sh("zipinfo -v c.zip", &out), 0);
    EXPECT_NE(out.find("comment of a"), std::string::npos);
    EXPECT_NE(out.find("comment of b"), std::string::npos);
    EXPECT_NE(out.find("encrypted"), std::string::npos) << out;
    EXPECT_EQ(Sh("unzip -P secret -p c.zip b.txt", &out), 0);
    EXPECT_EQ(out, "second");
    // The wrong password fails unzip's test, while the trimmed one read b.txt above, so the
    // entries are encrypted with the trimmed password.
    EXPECT_NE(Sh("unzip -P wrong -t c.zip", &out), 0);
}

TEST_F(ZipJobs, AddOverAnArchiveReplacesItOnlyOnceTheNewOneIsComplete)
{
    Write("src/a.txt", std::string(100000, 'a'));
    Write("src/b.txt", "b");
    // The old archive is made by the zip tool and holds only old.txt.
    ASSERT_EQ(Sh("echo old > old.txt && zip -q old.zip old.txt"), 0);
    const std::string archive = P("old.zip");
    const std::string before = Read(archive);

    // Cancelled from the progress events: the old archive stays, byte for byte.
    z.SetFormat("Zip");
    z.ResetJob();
    z.AddPath(P("src"));
    z.SetArchive(archive);
    // The fixture's own handler is kept so the wrapper can still call it. It is put back after the
    // cancelled run so that later jobs are not cancelled.
    const auto adding = z.ZipLibrary1.OnAdding;
    z.ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
        adding(r);
        // The job is cancelled at the first file the add reports.
        z.CancelJob();
    };
    z.Execute(0);
    z.ZipLibrary1.OnAdding = adding;
    EXPECT_NE(z.JobResult, 0);
    EXPECT_EQ(Read(archive), before);
    EXPECT_FALSE(SawSuccess());
    EXPECT_TRUE(SawMessage("Operation aborted"));
    // A failed job does not move the old archive to the trash.
    EXPECT_FALSE(fs::exists(Trash() + "/old.zip"));
    size_t files = 0;
    // This counts regular files directly in the test folder: old.txt and old.zip make 2, and src
    // is a folder. Any work file left behind would make the count 3.
    for (const auto& e : fs::directory_iterator(P("")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "no work file is left beside the archive";

    // Completed: the old archive is in the trash, the new one has its name.
    ui.calls.clear();
    z.ResetJob();
    z.AddPath(P("src"));
    z.SetArchive(archive);
    z.Execute(0);
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_TRUE(SawSuccess());
    // The trash lies under the test's own home and holds the old archive's exact bytes.
    EXPECT_EQ(Read(Trash() + "/old.zip"), before);
    // Only the src files are listed: an add over an existing archive makes a new one, so old.txt
    // is not carried over.
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{Stored("src/a.txt"), Stored("src/b.txt")}));

    // An add that takes nothing makes no new archive: the old one stays, and the job fails.
    ui.calls.clear();
    const std::string kept = Read(archive);
    fs::create_directories(P("empty"));
    z.ResetJob();
    // An empty folder gives the add nothing to take.
    z.AddPath(P("empty"));
    z.SetArchive(archive);
    z.Execute(0);
    EXPECT_NE(z.JobResult, 0);
    EXPECT_EQ(Read(archive), kept);
    // The failure is reported as nothing to do, not as an empty file.
    EXPECT_TRUE(SawMessage(archive + " : Nothing to do"));
    EXPECT_FALSE(SawMessage("The file is empty"));
    EXPECT_FALSE(SawSuccess());
}

// A file that shrinks or grows after the add found it (here between the scan and the read, its
// time kept) would be stored torn: the job fails naming it, as the other writers do, and keeps
// the old archive. Deflated ahead and streamed through libzip (stored), into a new archive and
// through the one-pass rewrite of an update.
TEST_F(ZipJobs, AFileThatChangesWhileItIsReadFailsTheJobAndKeepsTheOldArchive)
{
    Write("src/a.txt", std::string(20000, 'a'));
    ASSERT_EQ(Sh("echo old > old.txt && zip -q old.zip old.txt"), 0);
    const std::string archive = P("old.zip");
    const std::string before = Read(archive);
    const std::string changing = P("src/b.txt");
    // kind 0 adds into a new archive and kind 2 updates; level 6 deflates and level 0 stores. size
    // is what b.txt is cut or extended to when the add reports it: 5000 is a shrink and 40000 a
    // growth from its 20000 bytes. Each kind meets one shrink and one growth, split across the two
    // levels.
    const struct {
        int kind;
        int level;
        off_t size;
    } cases[] = {{0, 6, 5000}, {2, 6, 40000}, {0, 0, 40000}, {2, 0, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", level " + std::to_string(c.level) + ", size " +
                     std::to_string(c.size));
        // The file is rewritten each round, because the previous case truncated it.
        Write("src/b.txt", std::string(20000, 'b'));
        // A time well in the past is set again after the truncate, so only the size shows that the
        // file changed.
        const std::time_t found = std::time(nullptr) - 100;
        SetTime(changing, found);
        ui.calls.clear();
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetCompression(c.level);
        z.AddPath(P("src"));
        z.SetArchive(archive);
        const auto adding = z.ZipLibrary1.OnAdding;
        // The old handler is captured by copy, while c and found come by reference from the
        // current round.
        z.ZipLibrary1.OnAdding = [&, adding](const ziplib::TZipLibFileStats& r) {
            adding(r);
            // OnAdding reports the full path, so the absolute name of b.txt is what is matched.
            if (r.FileName == changing) {
                // truncate cuts the file, or extends it with zero bytes, to the case's size.
                ASSERT_EQ(::truncate(changing.c_str(), c.size), 0);
                SetTime(changing, found);
            }
        };
        z.Execute(c.kind);
        // Restoring the handler each round keeps the next round's wrapper from wrapping this one.
        z.ZipLibrary1.OnAdding = adding;
        EXPECT_NE(z.JobResult, 0);
        // No case writes the archive, so the snapshot taken before the loop holds for all four.
        EXPECT_EQ(Read(archive), before);
        EXPECT_TRUE(SawMessage("The file changed while it was read: " + changing)) << ::testing::PrintToString(MessageTexts());
        EXPECT_FALSE(SawSuccess());
        EXPECT_FALSE(fs::exists(Trash() + "/old.zip"));
    }
}

TEST_F(ZipJobs, TheArchiveIsNeverItsOwnSource)
{
    Write("src/a.txt", "a");
    // own.zip lies inside the very folder being added.
    ASSERT_EQ(Sh("cd src && zip -q own.zip a.txt"), 0);
    // Also under another spelling: a link to the archive in the same folder.
    fs::create_symlink(P("src/own.zip"), P("src/alias.zip"));
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetUsePaths(false);
    z.AddPath(P("src"));
    z.SetArchive(P("src/own.zip"));
    z.Execute(0);
    ASSERT_EQ(z.JobResult, 0);
    // Only a.txt goes in: neither own.zip nor its link alias.zip is taken as a source.
    EXPECT_EQ(Entries(P("src/own.zip")), std::vector<std::string>{"a.txt"});
}

TEST_F(ZipJobs, DeletesTakeExactNamesAndAFirstMaskOfEverythingIsDropped)
{
    // The zip tool builds the archive with the entries a.txt, sub/, sub/a.txt and b.txt.
    ASSERT_EQ(Sh("mkdir -p d/sub && echo 1 > d/a.txt && echo 2 > d/sub/a.txt && echo 3 > d/b.txt && "
                 "cd d && zip -q -r ../x.zip a.txt sub b.txt"),
              0);
    const std::string archive = P("x.zip");
    const std::string before = Read(archive);
    // A mask of everything, an empty spec and the same mask padded with spaces each delete nothing
    // and leave the archive byte for byte.
    for (const char* specs : {"*.*", "", " *.* "}) {
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetArchive(archive);
        z.AddDeleteSpecs(specs);
        z.DeleteEntries();
        EXPECT_EQ(Read(archive), before) << specs;
    }
    z.ResetJob();
    z.SetArchive(archive);
    // An exact name takes only the top-level a.txt, not sub/a.txt.
    z.AddDeleteNames({"a.txt"});
    z.DeleteEntries();
    EXPECT_EQ(z.JobResult, 0);
    EXPECT_EQ(Entries(archive), (std::vector<std::string>{"b.txt", "sub/", "sub/a.txt"}));
    // A mask stays a mask.
    z.ResetJob();
    z.SetArchive(archive);
    // *.txt matches inside sub/ as well, so only the folder entry sub/ remains.
    z.AddDeleteSpecs("*.txt");
    z.DeleteEntries();
    EXPECT_EQ(Entries(archive), std::vector<std::string>{"sub/"});
}

TEST_F(ZipJobs, ANestedJobIsRefusedAndTheRunningOneCompletes)
{
    Write("src/a.txt", "a");
    Write("src/b.txt", "b");
    z.SetFormat("Zip");
    z.ResetJob();
    z.SetUsePaths(false);
    z.AddPath(P("src"));
    z.SetArchive(P("n.zip"));
    const auto adding = z.ZipLibrary1.OnAdding;
    int nested = 0;
    // Each time the add reports a file, a second add, a delete and a rebuild are tried while the
    // job runs; Rebuild answers -1 for the refusal.
    z.ZipLibrary1.OnAdding = [&](const ziplib::TZipLibFileStats& r) {
        adding(r);
        ++nested;
        z.Execute(0);  // a second command arriving through the pending events
        z.DeleteEntries();
        EXPECT_EQ(z.Rebuild(P("n.zip"), 0), -1);
    };
    z.Execute(0);
    z.ZipLibrary1.OnAdding = adding;
    EXPECT_EQ(z.JobResult, 0);
    // Two files give two calls; a nested Execute that ran would have reported files of its own.
    EXPECT_EQ(nested, 2);
    // The archive holds just the outer job's two files.
    EXPECT_EQ(Entries(P("n.zip")), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(SawMessage("Please wait: another archive job is running."));
    EXPECT_TRUE(SawSuccess());
}

// The default format is taken as stored, compared exactly: any other value leaves no format,
// and a job without one writes nothing. A store without the value has the first-run default.
TEST_F(ZipJobs, TheDefaultFormatIsOneOfThreeExactNamesOrNone)
{
    Write("src/a.txt", "a");
    const struct {
        const char* stored;  // nullptr: no value
        const char* format;
    } cases[] = {{"Zip", "Zip"}, {"Lha", "Lha"}, {"Bh", "Bh"}, {"zip", ""}, {"Arj", ""}, {"", ""}, {nullptr, "Zip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        {
            platform::TRegistry reg(platform::HKEY_USERS);
            ASSERT_TRUE(reg.OpenKey(SettingsSubkey("Format"), true));
            if (c.stored)
                reg.WriteString("Default", c.stored);
            else
                reg.DeleteValue("Default");
        }
        // Setting Zip first means an empty name afterwards comes from LoadDefaultFormat, not from
        // an earlier case.
        z.SetFormat("Zip");
        z.LoadDefaultFormat();
        EXPECT_EQ(z.FormatName(), c.format);
        // Only the cases with no format go on to run a job.
        if (*c.format)
            continue;
        z.ResetJob();
        z.AddPath(P("src/a.txt"));
        z.SetArchive(P("none.zip"));
        z.Execute(0);
        EXPECT_NE(z.JobResult, 0);
        // The job creates no archive file at all.
        EXPECT_FALSE(fs::exists(P("none.zip")));
    }
}

TEST_F(ZipJobs, NoDateMeansNoFilterAndOldFilesStay)
{
    Write("src/old.txt", "old");
    Write("src/new.txt", "new");
    SetTime(P("src/old.txt"), 100000000);  // 1973
    const struct {
        const char* date;
        std::vector<std::string> entries;
    } cases[] = {
        {"01/01/80", {"new.txt", "old.txt"}},
        {"", {"new.txt", "old.txt"}},
        {"13/45/99", {"new.txt", "old.txt"}},
        {"01/01/20", {"new.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // Each case starts with no archive.
        fs::remove(P("d.zip"));
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetUsePaths(false);
        z.SetModifiedSince(c.date);
        z.AddPath(P("src"));
        z.SetArchive(P("d.zip"));
        z.Execute(0);
        EXPECT_EQ(Entries(P("d.zip")), c.entries);
    }
}

}  // namespace
