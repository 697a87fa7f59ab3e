// What TUnzipper.ExtractTo reports about its run, and which entry a chosen row gets when other
// folders hold entries of the same name.
#include <gtest/gtest.h>

#include <QTableView>

#include <filesystem>

#include <chrono>
#include <thread>

#include "engine/formats/zip/unzip.h"
#include "operations/forms/status_form.h"
#include "operations/core/xb_string.h"
#include "unzipper_fixture.h"

namespace {

namespace fs = std::filesystem;

void SelectRowsWhere(QTableView& view, TArchiveContentsModel& model, const std::function<bool(const TArchiveRow&)>& pick)
{
    view.clearSelection();
    for (int r = 0; r < model.rowCount(); ++r)
        if (pick(model.Row(r)))
            view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_F(UnzipperTest, OutcomeCountsWrittenRefusedFailedAndCancelled)
{
    dir.Write("s/a.txt", "alpha");
    dir.Write("s/b.txt", std::string(3000, 'b'));
    dir.Write("s/c.txt", "gamma");
    ASSERT_EQ(Shell(Make("cd s && zip -q -0 ../o.zip a.txt b.txt c.txt")), 0);
    List(dir / "o.zip");
    u.SelectEntries(1, "");

    // A clean run names every file it wrote, in entry order.
    const std::string out = dir / "out";
    const TExtractOutcome& clean = u.ExtractTo(false, out);
    EXPECT_EQ(clean.Written, (std::vector<std::string>{out + "/a.txt", out + "/b.txt", out + "/c.txt"}));
    EXPECT_TRUE(clean.Clean());
    EXPECT_EQ(clean.Refused, 0);
    EXPECT_TRUE(u.LastOutcome.Wrote(out + "/b.txt"));

    // Never overwrite: the existing files are refused, only the new one is written.
    fs::remove(out + "/c.txt");
    u.SetOverwriteMode(1);
    const TExtractOutcome& kept = u.ExtractTo(false, out);
    EXPECT_EQ(kept.Written, std::vector<std::string>{out + "/c.txt"});
    EXPECT_EQ(kept.Refused, 2);
    EXPECT_TRUE(kept.Clean());

    // A damaged entry fails and is reported; the others are still written.
    u.SetOverwriteMode(0);
    std::string bytes = test_support::ReadText(dir / "o.zip");
    bytes[bytes.find(std::string(3000, 'b')) + 1500] = 'X';
    dir.Write("o.zip", bytes);
    List(dir / "o.zip");
    u.SelectEntries(1, "");
    ui.AnswerMessage(platform::mrOk);
    const TExtractOutcome& damaged = u.ExtractTo(false, dir / "out2");
    EXPECT_EQ(damaged.Written, (std::vector<std::string>{dir / "out2/a.txt", dir / "out2/c.txt"}));
    EXPECT_EQ(damaged.Failed, 1);
    EXPECT_GE(damaged.Errors, 1);
    EXPECT_FALSE(damaged.Clean());

    // Cancel in the error box: the rest is skipped and the run says it was cancelled.
    ui.AnswerMessage(platform::mrCancel);
    const TExtractOutcome& cancelled = u.ExtractTo(false, dir / "out3");
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Written, std::vector<std::string>{dir / "out3/a.txt"});
    EXPECT_FALSE(cancelled.Clean());
}

TEST_F(UnzipperTest, OutcomeOfTheZipLibraryRoadNamesTheFilesItWrote)
{
    dir.Write("s/one.txt", "one");
    dir.Write("s/two.txt", "two");
    ASSERT_EQ(Shell(Make("cd s && zip -q ../lib.zip one.txt two.txt")), 0);
    // Its first signature damaged, so the engine does not recognise it: the zip library lists it.
    std::string bytes = test_support::ReadText(dir / "lib.zip");
    bytes.replace(0, 4, "XXXX");
    dir.Write("lib.zip", bytes);
    List(dir / "lib.zip");
    if (!u.ZipEngineMode)
        GTEST_FAIL() << "the test archive was expected to go through the zip library";
    u.SelectEntries(1, "");
    const std::string out = dir / "lout";
    fs::create_directories(out);
    dir.Write("lout/two.txt", "old");
    u.SetOverwriteMode(1);
    const TExtractOutcome& outcome = u.ExtractTo(false, out);
    EXPECT_EQ(outcome.Written, std::vector<std::string>{out + "/one.txt"});
    EXPECT_EQ(test_support::ReadText(out + "/two.txt"), "old");
}

// Rows chosen in the list, extracted without stored folders: the engine still matches by name,
// but another folder's entry of the same name never takes the chosen row's file, whichever
// comes first in the archive and whatever the overwrite mode.
TEST_F(UnzipperTest, ChosenRowsKeepTheirFileAgainstSameNamedEntriesOfOtherFolders)
{
    dir.Write("s/docs/readme.txt", "docs readme\n");
    dir.Write("s/src/readme.txt", "src readme\n");
    dir.Write("s/src/main.c", "int main;\n");
    const struct {
        const char* archive;
        const char* make;
    } archives[] = {
        {"first.zip", "cd s && zip -q ../first.zip docs/readme.txt src/readme.txt src/main.c"},
        {"second.zip", "cd s && zip -q ../second.zip src/readme.txt docs/readme.txt src/main.c"},
        {"second.tar", "cd s && tar cf ../second.tar src/readme.txt docs/readme.txt src/main.c"},
        {"second.lzh", "cd s && jlha a ../second.lzh src/readme.txt docs/readme.txt src/main.c"},
    };
    for (const auto& a : archives) {
        ASSERT_EQ(Shell(Make(a.make)), 0) << a.archive;
        List(dir / a.archive);
        ASSERT_EQ(model.rowCount(), 3) << a.archive;
        for (int mode : {0, 1}) {
            const std::string out = dir / (std::string(a.archive) + "-out" + std::to_string(mode));
            // Chosen rows: docs/readme.txt and src/main.c.
            SelectRowsWhere(view, model, [](const TArchiveRow& r) {
                return Upper(r.Path) == "DOCS/" || Upper(r.Name) == "MAIN.C";
            });
            u.SetOverwriteMode(mode);
            u.SelectEntries(0, "");
            const TExtractOutcome& outcome = u.ExtractTo(false, out);
            EXPECT_EQ(test_support::ReadText(out + "/readme.txt"), "docs readme\n") << a.archive << " mode " << mode;
            EXPECT_EQ(test_support::ReadText(out + "/main.c"), "int main;\n") << a.archive;
            EXPECT_EQ(outcome.Written.size(), 2u) << a.archive;

            // One row by its folder and name, as View and the double click ask for it.
            const std::string one = out + "-row";
            u.SelectEntries(3, "src/readme.txt");
            u.ExtractTo(false, one);
            EXPECT_EQ(test_support::ReadText(one + "/readme.txt"), "src readme\n") << a.archive;
            EXPECT_EQ(u.LastOutcome.Written, std::vector<std::string>{one + "/readme.txt"});
        }
        EXPECT_TRUE(Messages().empty()) << a.archive;
    }
}

// Inside one large entry the reader fires progress events by time as well as by percent, so
// an owner that lets the window run from them is never held longer by one big file. A handler
// that takes 2 ms makes every later read find the interval passed.
TEST_F(UnzipperTest, ProgressComesByTimeInsideOneLargeEntry)
{
    std::string big(24u << 20, '\0');
    for (std::size_t k = 0; k < big.size(); k += 4096)
        big[k] = static_cast<char>(k >> 12);
    dir.Write("s/big.bin", big);
    ASSERT_EQ(Shell(Make("cd s && zip -q -1 ../big.zip big.bin")), 0);
    auto countEvents = [&](uint32_t intervalMs, const std::string& target) {
        engine::TUnZIP reader;
        int events = 0;
        reader.OnProgress = [&](engine::TAwkMain*, const std::string&, uint8_t) {
            ++events;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        reader.ProgressIntervalMs = intervalMs;
        reader.SetArchiveFile(dir / "big.zip");
        reader.SetExtractDir(target);
        reader.SetFileSpec("*.*");
        reader.ExtractEntries();
        EXPECT_EQ(test_support::ReadText(target + "/big.bin").size(), big.size());
        return events;
    };
    const int byPercent = countEvents(0, dir / "steps");
    const int byTime = countEvents(1, dir / "timed");
    EXPECT_LE(byPercent, 20) << "percent steps alone";
    EXPECT_GT(byTime, 2 * byPercent + 10) << "the clock adds events inside the entry";
}

}  // namespace
