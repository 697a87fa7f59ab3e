// The delete dialog: exactly the chosen entries go, in every writable format; specifications
// that stand for every entry delete nothing.
#include "operations/forms/delete_dialog.h"

#include "job_test_support.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using test_support::Quote;

// Sorted entry names as a peer lists them.
std::string Sorted(std::string lines)
{
    // Splits the text on newlines, drops blank lines, sorts byte-wise and rejoins with a newline
    // after each name, so "keep.txt\na/Same.txt\n\n" becomes "a/Same.txt\nkeep.txt\n" whatever
    // order the tool printed.
    std::vector<std::string> names;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.push_back(line);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += n + "\n";
    return out;
}

// A source tree with one name twice, in two folders and two letter cases.
void MakeSources(DialogTestEnv& env)
{
    // The two names differ only in folder and letter case, so a deletion that matched by base name
    // or without case would take both rows instead of the one chosen.
    env.Write("src/a/Same.txt", "first same\n");
    env.Write("src/b/same.txt", "second same\n");
    env.Write("src/keep.txt", "kept\n");
}

// Members build in declaration order, so the environment with its redirected homes and scripted UI
// exists before the job controllers and the form are made, and outlives them on destruction.
struct DeleteRun {
    DialogTestEnv env;
    JobControllers jobs;
    TDeleteform form;
    std::vector<std::string> relisted;

    explicit DeleteRun(const char* format) : jobs(format)
    {
        // Records every archive the form asks to list again, so a test can tell one relisting
        // after a deletion from none when nothing was done.
        form.ListAgain = [this](const std::string& archive) { relisted.push_back(archive); };
    }
    // As the explorer's Delete command: the job's format and archive, the choice, the dialog.
    void Delete(const std::string& archive, const char* format, int choice, const QString& specs,
                std::vector<std::string> selected = {})
    {
        // Lists first so the job controllers know the archive's rows, then sets the selection
        // callback, the format, a fresh job and the archive before the choice, mask and click that
        // start the deletion.
        jobs.List(archive);
        form.SelectedEntries = [selected] { return selected; };
        Zipper->SetFormat(format);
        Zipper->ResetJob();
        Zipper->SetArchive(archive);
        form.SetChoice(choice);
        form.sklt->setText(specs);
        form.Delete->click();
    }
};

// A new form has no choice (-1) and a title with a trailing space; switching to SelectedFiles
// empties a typed mask and makes the field read-only.
TEST(DeleteDialog, FilesChoiceDecidesTheSpecification)
{
    DialogTestEnv env;
    TDeleteform form;
    EXPECT_EQ(form.windowTitle(), "Delete ");
    EXPECT_EQ(form.Choice(), -1);
    form.SetChoice(TDeleteform::MatchingFiles);
    EXPECT_FALSE(form.sklt->isReadOnly());
    form.sklt->setText("*.txt");
    form.SetChoice(TDeleteform::SelectedFiles);
    EXPECT_TRUE(form.sklt->isReadOnly());
    EXPECT_TRUE(form.sklt->text().isEmpty());
    EXPECT_EQ(form.Delete->text(), "&Delete");
    EXPECT_TRUE(form.Delete->isDefault());
}

TEST(DeleteDialog, SelectedZipEntryGoesAloneByItsStoredName)
{
    DeleteRun run("Zip");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.zip");
    // Zipping from inside src stores the relative names a/Same.txt, b/same.txt and keep.txt.
    ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && zip -q " + Quote(archive) + " a/Same.txt b/same.txt keep.txt"), 0);
    run.jobs.List(archive);
    // Comparing the whole vector proves exactly one row matched, not its case twin a/Same.txt.
    const std::vector<std::string> chosen = run.jobs.Select({"b/same.txt"});
    ASSERT_EQ(chosen, std::vector<std::string>{"b/same.txt"});
    run.Delete(archive, "Zip", TDeleteform::SelectedFiles, "", chosen);
    EXPECT_EQ(ZipTest(archive), 0);
    EXPECT_EQ(Sorted(ZipNames(archive)), "a/Same.txt\nkeep.txt\n");
    // One relisting, of this archive, and an mrOk result mark a completed deletion.
    EXPECT_EQ(run.relisted, std::vector<std::string>{archive});
    EXPECT_EQ(run.form.result(), platform::mrOk);
}

TEST(DeleteDialog, SelectedLhaEntryGoesAloneByItsStoredName)
{
    DeleteRun run("Lha");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.lzh");
    ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && jlha a1q " + Quote(archive) +
                  " a/Same.txt b/same.txt keep.txt >/dev/null"),
              0);
    run.jobs.List(archive);
    const std::vector<std::string> chosen = run.jobs.Select({"a/Same.txt"});
    ASSERT_EQ(chosen.size(), 1u);
    run.Delete(archive, "Lha", TDeleteform::SelectedFiles, "", chosen);
    EXPECT_EQ(LhaTest(archive), 0);
    std::string listing;
    // The lhasa listing is searched by substring rather than parsed.
    RunTool("lhasa l " + Quote(archive), &listing);
    EXPECT_EQ(listing.find("a/Same.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("b/same.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("keep.txt"), std::string::npos) << listing;
}

TEST(DeleteDialog, SelectedBhEntryGoesAloneByItsStoredName)
{
    DeleteRun run("Bh");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.bh");
    // The job controller writes the BH archive the test starts from.
    Zipper->SetFormat("Bh");
    // The BH archive is written by the job controller from the src folder with paths and
    // recursion, so its stored names are found by substring in the listed rows instead of being
    // assumed.
    Zipper->ResetJob();
    Zipper->SetUsePaths(true);
    Zipper->SetRecurse(true);
    Zipper->AddPath(run.env.Path("src"));
    Zipper->SetArchive(archive);
    Zipper->Execute(0);
    ASSERT_EQ(BhTest(archive), 0);
    std::string before;
    RunTool(std::string(PARCELON_ARCPROBE) + " list " + Quote(archive), &before);
    // Drops the UI calls recorded while the archive was built, before listing and deleting.
    run.env.ui.calls.clear();
    run.jobs.List(archive);
    std::vector<std::string> chosen;
    for (const TArchiveRow& row : run.jobs.rows.Rows())
        if (row.StoredName.find("b/same.txt") != std::string::npos)
            chosen.push_back(row.StoredName);
    // The listing taken before deletion is printed when the row cannot be found.
    ASSERT_EQ(chosen.size(), 1u) << before;
    run.Delete(archive, "Bh", TDeleteform::SelectedFiles, "", chosen);
    EXPECT_EQ(BhTest(archive), 0);
    std::string listing;
    RunTool(std::string(PARCELON_ARCPROBE) + " list " + Quote(archive), &listing);
    EXPECT_EQ(listing.find("b/same.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("a/Same.txt"), std::string::npos) << before << "\n" << chosen[0] << "\n" << listing;
    EXPECT_NE(listing.find("keep.txt"), std::string::npos) << listing;
}

TEST(DeleteDialog, AnEmptySpecificationOrAFirstEverythingMaskDeletesNothing)
{
    // An empty mask, "*.*", and "*.*" padded with spaces all count as every entry; an unchanged
    // file size shows the archive was not rewritten at all.
    for (const char* specs : {"", "*.*", "  *.*  "}) {
        DeleteRun run("Zip");
        MakeSources(run.env);
        const std::string archive = run.env.Path("two.zip");
        ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && zip -q " + Quote(archive) + " a/Same.txt keep.txt"), 0);
        const auto before = fs::file_size(archive);
        run.Delete(archive, "Zip", TDeleteform::MatchingFiles, specs);
        EXPECT_EQ(fs::file_size(archive), before) << specs;
        EXPECT_EQ(Sorted(ZipNames(archive)), "a/Same.txt\nkeep.txt\n") << specs;
    }
    // A real mask still deletes what it matches.
    DeleteRun run("Zip");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.zip");
    ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && zip -q " + Quote(archive) + " a/Same.txt keep.txt"), 0);
    // "keep.*" matches only keep.txt, leaving a/Same.txt in an archive that still tests clean.
    run.Delete(archive, "Zip", TDeleteform::MatchingFiles, "keep.*");
    EXPECT_EQ(Sorted(ZipNames(archive)), "a/Same.txt\n");
    EXPECT_EQ(ZipTest(archive), 0);
}

// Only the first word is dropped when it is "*.*": a later "*.*" is a mask like any other.
TEST(DeleteDialog, OnlyAFirstEverythingMaskIsDropped)
{
    DeleteRun run("Zip");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.zip");
    ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && zip -q " + Quote(archive) + " a/Same.txt keep.txt"), 0);
    // The first word "keep.*" stays, and the second "*.*" then matches every entry, so nothing is
    // left and the archive file is removed.
    run.Delete(archive, "Zip", TDeleteform::MatchingFiles, "keep.* *.*");
    EXPECT_FALSE(fs::exists(archive)) << "every entry went, and the empty archive with them";
}

TEST(DeleteDialog, NoChoiceDoesNothing)
{
    DeleteRun run("Zip");
    MakeSources(run.env);
    const std::string archive = run.env.Path("two.zip");
    ASSERT_EQ(RunTool("cd " + Quote(run.env.Path("src")) + " && zip -q " + Quote(archive) + " keep.txt"), 0);
    // With no choice (-1) the typed mask is ignored: keep.txt stays and ListAgain is never called.
    run.Delete(archive, "Zip", -1, "keep.txt");
    EXPECT_EQ(Sorted(ZipNames(archive)), "keep.txt\n");
    EXPECT_TRUE(run.relisted.empty());
}

}  // namespace
