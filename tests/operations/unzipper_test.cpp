// TUnzipper: listing peer-made archives into the contents model and extracting from them by
// both roads, with the scripted UI service answering every question.
#include "operations/core/unzipper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/messages.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/password_form.h"
#include "operations/forms/status_form.h"
#include "operations/core/xb_string.h"
#include "unzipper_fixture.h"

namespace {

using platform::ScriptedUiService;

// Five source files go in, one of them empty; zip -r also stores the folders, and the second zip
// call reads one comment line from standard input for readme.txt, which is the text the Comments
// column must show.
TEST_F(UnzipperTest, EngineRoadFillsEveryColumnAndTheTotals)
{
    dir.Write("src/readme.txt", std::string(4000, 'r'));
    dir.Write("src/docs/guide.txt", "guide");
    dir.Write("src/docs/empty.txt", "");
    dir.Write("src/tools/setup.exe", "MZ");
    dir.Write("src/nine.bin", std::string(9, 'n'));
    SetTime(dir / "src/readme.txt", 1600000000);
    ASSERT_EQ(Shell(Make("cd src && zip -q -r ../a.zip . && printf 'about readme\\n' | zip -q -c ../a.zip readme.txt")), 0);
    List(dir / "a.zip");

    // Of the five files only four have bytes, so the expected total is 4000 + 5 + 2 + 9 = 4016;
    // the folder entries and the empty file must add neither rows nor size.
    ASSERT_EQ(model.rowCount(), 4) << "folders and empty files are no rows";
    EXPECT_EQ(u.EntryCount, 4);
    EXPECT_EQ(u.TotalSize, 4000 + 5 + 2 + 9);
    EXPECT_TRUE(u.Installable) << "setup.exe in a sub-folder";
    const int r = RowOf("readme.txt");
    ASSERT_GE(r, 0);
    EXPECT_EQ(Text(r, TArchiveContentsModel::colSize), "4000");
    // The model keeps the date as a clock reading marked UTC, so only its date and time are
    // compared with the local reading of the same Unix time, never the whole QDateTime.
    const QDateTime when = model.data(model.index(r, TArchiveContentsModel::colModified), TArchiveContentsModel::kValueRole).toDateTime();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1600000000);
    EXPECT_EQ(when.date(), local.date());
    EXPECT_EQ(when.time(), local.time());
    // Four thousand repeats of one letter deflate to a few dozen bytes, so the ratio passes 90 and
    // the packed size stays under 100.
    EXPECT_GT(model.data(model.index(r, TArchiveContentsModel::colRatio), TArchiveContentsModel::kValueRole).toInt(), 90);
    EXPECT_LT(model.data(model.index(r, TArchiveContentsModel::colPacked), TArchiveContentsModel::kValueRole).toLongLong(), 100);
    EXPECT_EQ(Text(r, TArchiveContentsModel::colPath), "");
    EXPECT_EQ(Text(r, TArchiveContentsModel::colComments), "about readme");
    const int g = RowOf("guide.txt");
    ASSERT_GE(g, 0);
    EXPECT_EQ(Text(g, TArchiveContentsModel::colPath), "docs/") << "names with small letters show as stored";
    // EntryNames holds the upper-cased stored paths, one per row, while the Path column above
    // shows "docs/" as stored.
    EXPECT_EQ(u.EntryNames.size(), 4u);
    EXPECT_NE(std::find(u.EntryNames.begin(), u.EntryNames.end(), "DOCS/GUIDE.TXT"), u.EntryNames.end());

    // Sizes sort as numbers: 9 before 2 would be text order.
    model.sort(TArchiveContentsModel::colSize, Qt::AscendingOrder);
    // The four sizes sort to 2, 5, 9, 4000; comparing them as text would put 4000 before 5 and 9.
    EXPECT_EQ(Text(0, TArchiveContentsModel::colSize), "2");
    EXPECT_EQ(Text(1, TArchiveContentsModel::colSize), "5");
    EXPECT_EQ(Text(2, TArchiveContentsModel::colSize), "9");
    EXPECT_TRUE(Messages().empty());
}

// Each case pairs what SetFilter is given with what GetFilter gives back: an empty text becomes
// "*.*", specs are lower-cased and each is followed by one space, a comma is dropped, and "*.*"
// disappears once another spec is present.
TEST_F(UnzipperTest, FilterSpecsListEachMatchOncePerSpec)
{
    const struct {
        const char* text;
        const char* filter;
    } cases[] = {{"*.*", "*.*"}, {"", "*.*"}, {"A.TXT B.TXT", "a.txt b.txt "}, {"A.TXT,B.TXT", "a.txtb.txt "},
                 {"*.* *.txt", "*.txt "}};
    for (const auto& c : cases) {
        u.SetFilter(c.text);
        EXPECT_EQ(u.GetFilter(), c.filter) << c.text;
    }
    dir.Write("readme.txt", "r");
    dir.Write("other.dat", "o");
    ASSERT_EQ(Shell(Make("zip -q f.zip readme.txt other.dat")), 0);
    u.SetFilter("*.txt r*.*");
    EXPECT_EQ(u.GetFilter(), "*.txt r*.* ");
    List(dir / "f.zip");
    // other.dat matches neither spec, so the two rows are readme.txt once for "*.txt" and once for
    // "r*.*".
    EXPECT_EQ(model.rowCount(), 2) << "readme.txt matches both specs";
    u.ClearFilter();
    // With the filter cleared, the same two rows are readme.txt and other.dat, each listed once.
    List(dir / "f.zip");
    EXPECT_EQ(model.rowCount(), 2);
}

// The three entries share one time; per mode, a.txt waits on disk one minute older, b.txt one
// minute newer, and c.txt is absent, so mode 0 writes all three, mode 1 only the missing c, and
// mode 2 also replaces the older a.
TEST_F(UnzipperTest, OverwriteModesOnTheEngineRoad)
{
    const std::time_t entryTime = 1600000000;
    dir.Write("a.txt", "archived a");
    dir.Write("b.txt", "archived b");
    dir.Write("c.txt", "archived c");
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        SetTime(dir / n, entryTime);
    ASSERT_EQ(Shell(Make("zip -q o.zip a.txt b.txt c.txt")), 0);
    const struct {
        int mode;
        const char* written;
    } cases[] = {{0, "abc"}, {1, "c"}, {2, "ac"}};
    for (const auto& c : cases) {
        List(dir / "o.zip");
        const std::string t = dir / ("t" + std::to_string(c.mode));
        // Write creates the mode's own target folder t0, t1 or t2 before the run, so no run sees
        // another mode's output.
        dir.Write("t" + std::to_string(c.mode) + "/a.txt", "older");  // one minute older than its entry
        SetTime(t + "/a.txt", entryTime - 60);
        dir.Write("t" + std::to_string(c.mode) + "/b.txt", "newer");  // one minute newer
        SetTime(t + "/b.txt", entryTime + 60);
        u.SetOverwriteMode(c.mode);
        u.SelectEntries(1, "");
        u.ExtractTo(false, t);
        std::string written;
        for (const char* n : {"a", "b", "c"})
            if (test_support::ReadText(t + "/" + n + ".txt") == std::string("archived ") + n)
                written += n;
        EXPECT_EQ(written, c.written) << "mode " << c.mode;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UnzipperTest, SelectedRowsExtractOnlyTheirOwnFolder)
{
    dir.Write("s/one/same.txt", "one");
    dir.Write("s/two/same.txt", "two");
    dir.Write("s/two/other.txt", "other");
    ASSERT_EQ(Shell(Make("cd s && zip -q -r ../sel.zip .")), 0);
    List(dir / "sel.zip");
    ASSERT_EQ(model.rowCount(), 3);
    // Paths are compared upper-cased, so the check holds whether the Path column shows the folder
    // as stored or proper-cased.
    for (int r = 0; r < model.rowCount(); ++r)
        if (Upper(Text(r, TArchiveContentsModel::colPath)) == "ONE/"
            || Text(r, TArchiveContentsModel::colName) == "other.txt")
            view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // SelectEntries(0, "") is called after rows are chosen in the view and SelectEntries(1, "")
    // where the whole archive is meant; here the two chosen rows must become exactly two
    // extraction specs.
    u.SelectEntries(0, "");
    ASSERT_EQ(u.ExtractSpecs.size(), 2u);
    u.SetOverwriteMode(0);
    u.ExtractTo(true, dir / "out");
    EXPECT_EQ(test_support::ReadText(dir / "out/one/same.txt"), "one");
    EXPECT_EQ(test_support::ReadText(dir / "out/two/other.txt"), "other");
    // Both folders hold a same.txt, so a spec that matched the bare name alone would also bring
    // out two/same.txt.
    EXPECT_FALSE(std::filesystem::exists(dir / "out/two/same.txt")) << "the same name in another folder stays";
}

// Archives that hold folder entries, empty folders among them: chosen rows make only the
// folders their files go into; the whole archive makes every folder, the empty ones too.
TEST_F(UnzipperTest, ChosenRowsMakeOnlyTheFoldersOfTheirFiles)
{
    for (const char* f : {"s/keep/a.txt", "s/keep/deep/b.txt", "s/other/c.txt", "s/top.txt"})
        dir.Write(f, f);
    // The empty folders exist only as folder entries, so they show whether extraction creates
    // folders that no chosen file needs.
    ASSERT_EQ(Shell(Make("mkdir -p s/empty1 s/empty2/sub")), 0);
    const struct {
        const char* tool;
        const char* make;  // run in s
        const char* archive;
    } cases[] = {
        {"zip", "zip -q -r ../f.zip .", "f.zip"},
        {"7zz", "7zz a -tzip ../f7.zip . >/dev/null", "f7.zip"},
        {"tar", "tar cf ../f.tar .", "f.tar"},
        {"jlha", "jlha a ../f.lzh keep other empty1 empty2 top.txt", "f.lzh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_EQ(Shell(Make(std::string("cd s && ") + c.make)), 0);
        List(dir / c.archive);
        // Four files, so every folder entry, empty or not, stays out of the rows on each tool's
        // archive.
        ASSERT_EQ(model.rowCount(), 4);
        view.clearSelection();
        for (const char* name : {"a.txt", "b.txt", "top.txt"})
            view.selectionModel()->select(model.index(RowOf(name), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        u.SelectEntries(0, "");
        u.SetOverwriteMode(0);
        const std::string chosen = dir / (std::string("chosen-") + c.tool);
        u.ExtractTo(true, chosen);
        EXPECT_EQ(test_support::ReadText(chosen + "/keep/a.txt"), "s/keep/a.txt");
        EXPECT_EQ(test_support::ReadText(chosen + "/keep/deep/b.txt"), "s/keep/deep/b.txt");
        EXPECT_EQ(test_support::ReadText(chosen + "/top.txt"), "s/top.txt");
        for (const char* folder : {"other", "empty1", "empty2"})
            EXPECT_FALSE(std::filesystem::exists(chosen + "/" + folder)) << folder;

        // The whole archive then goes to a second target, where the empty folders, empty2/sub
        // included, must appear.
        u.SelectEntries(1, "");
        const std::string whole = dir / (std::string("whole-") + c.tool);
        u.ExtractTo(true, whole);
        EXPECT_EQ(test_support::ReadText(whole + "/other/c.txt"), "s/other/c.txt");
        EXPECT_TRUE(std::filesystem::is_directory(whole + "/empty1"));
        EXPECT_TRUE(std::filesystem::is_directory(whole + "/empty2/sub"));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UnzipperTest, WrongThenRightPasswordThroughThePasswordForm)
{
    dir.Write("secret.txt", std::string(3000, 's'));
    // zip salts the encryption header at random, and one header in 256 takes "wrong" past the
    // one-byte check: the archive is made again until unzip refuses "wrong" (its exit code 82).
    int refused = -1;
    // Exit code 82 is unzip refusing the password; 32 tries leave little chance that every random
    // header lets "wrong" pass its one-byte check.
    for (int tries = 0; tries < 32 && refused != 82; ++tries) {
        ASSERT_EQ(Shell(Make("rm -f p.zip && zip -q -P right p.zip secret.txt")), 0);
        refused = Shell(Make("unzip -qq -t -P wrong p.zip 2>/dev/null"));
    }
    ASSERT_EQ(refused, 82);
    List(dir / "p.zip");
    int asked = 0;
    // The two answers are used in order, so the form must be shown once for "wrong" and again for
    // "right" before the file is written.
    for (const char* typed : {"wrong", "right"})
        ui.AnswerDialog([&asked, typed](QDialog& d) {
            ++asked;
            d.findChild<QLineEdit*>()->setText(typed);
            return static_cast<int>(platform::mrOk);
        });
    u.SelectEntries(1, "");
    u.ExtractTo(false, dir / "pw");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(test_support::ReadText(dir / "pw/secret.txt"), std::string(3000, 's'));
}

TEST_F(UnzipperTest, CancelEndsItsOwnRunAndTheNextRunStartsAfresh)
{
    dir.Write("a-bad.txt", std::string(2000, 'A'));
    dir.Write("b.txt", "bee");
    dir.Write("c.txt", "sea");
    // Storing with -0 keeps the 2000 letters in the archive as they are, so changing the byte in
    // their middle makes only the first entry fail its CRC.
    ASSERT_EQ(Shell(Make("zip -q -0 c.zip a-bad.txt b.txt c.txt")), 0);
    std::string bytes = test_support::ReadText(dir / "c.zip");
    bytes[bytes.find(std::string(2000, 'A')) + 1000] = 'X';  // the first entry fails its CRC
    dir.Write("c.zip", bytes);
    List(dir / "c.zip");
    u.SelectEntries(1, "");
    // Cancel on the error box ends the whole run, so b.txt and c.txt never come out either.
    ui.AnswerMessage(platform::mrCancel);  // the error box of the damaged entry
    u.ExtractTo(false, dir / "x");
    EXPECT_TRUE(u.CancelRequested);
    EXPECT_FALSE(std::filesystem::exists(dir / "x/a-bad.txt")) << "no truncated output";
    EXPECT_FALSE(std::filesystem::exists(dir / "x/b.txt"));
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages()[0].text.toStdString().find("a-bad.txt"), std::string::npos);
    EXPECT_EQ(Messages()[0].caption, "Parcelon");

    // The second run answers the error box with Ok, passes over the damaged entry and writes b.txt
    // and c.txt, so the earlier cancel does not carry over.
    ui.AnswerMessage(platform::mrOk);
    u.ExtractTo(false, dir / "x");
    EXPECT_EQ(test_support::ReadText(dir / "x/b.txt"), "bee");
    EXPECT_EQ(test_support::ReadText(dir / "x/c.txt"), "sea");
}

// Abort in the progress window while the second of three entries is handled (its password is
// asked, so the moment is the same on every run): that entry is finished, the third is skipped,
// nothing half-written or temporary stays behind, and the next run the user starts extracts
// everything.
TEST_F(UnzipperTest, AbortMidRunStopsAtTheNextEntry)
{
    const char* names[] = {"first.bin", "second.bin", "third.bin"};
    std::map<std::string, std::string> content;
    for (int i = 0; i < 3; ++i) {
        // 400000 bytes of a pattern that shifts with each file's index give three files with
        // different contents.
        std::string bytes(400000, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>((k * 131 + i * 7) ^ (k >> 9));
        content[names[i]] = bytes;
        dir.Write(std::string("s/") + names[i], bytes);
    }
    // Only second.bin has a password, so the password form opens while the second entry is being
    // handled, at the same point on every run.
    ASSERT_EQ(Shell(Make("cd s && zip -q -0 ../three.zip first.bin && zip -q -0 -P pw ../three.zip second.bin"
                         " && zip -q -0 ../three.zip third.bin")),
              0);
    List(dir / "three.zip");
    u.SelectEntries(1, "");
    u.SetOverwriteMode(0);

    int presses = 0;
    // The answer presses Abort in the progress window while that window exists and still gives the
    // password, so the second entry can finish before the run stops.
    auto pressAbortAndAnswer = [&](QDialog& d) {
        if (Statusform) {
            ++presses;
            Statusform->Abort1->click();
        }
        d.findChild<QLineEdit*>()->setText("pw");
        return static_cast<int>(platform::mrOk);
    };
    ui.AnswerDialog(pressAbortAndAnswer);
    const std::string out = dir / "out";
    u.ExtractTo(false, out);
    ASSERT_EQ(presses, 1);
    EXPECT_TRUE(u.CancelRequested);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(out))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // The listing catches any temporary or partly written file left in the target besides the two
    // whole entries.
    EXPECT_EQ(left, (std::vector<std::string>{"first.bin", "second.bin"})) << "no temporary or partial file";
    EXPECT_EQ(test_support::ReadText(out + "/first.bin"), content["first.bin"]);
    EXPECT_EQ(test_support::ReadText(out + "/second.bin"), content["second.bin"]);
    // Statusform is null once the aborted run has ended.
    EXPECT_FALSE(Statusform) << "the progress window is gone with its run";

    // The new run only has to supply the password; overwrite mode 0 is still set, so all three
    // files are written again in full.
    ui.AnswerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("pw");
        return static_cast<int>(platform::mrOk);
    });
    u.ExtractTo(false, out);
    for (const char* n : names)
        EXPECT_EQ(test_support::ReadText(out + "/" + n), content[n]) << n;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UnzipperTest, UnknownFilesAreSilentAndEngineErrorsNameTheFile)
{
    dir.Write("plain.txt", "not an archive");
    // A file that is no archive gives no rows and no message.
    List(dir / "plain.txt");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(Messages().empty()) << "25202 is silent";
    // SkippedFile shows nothing, while NothingToDo shows the archive name, a newline and the
    // message text, with the error icon.
    u.UnZIP1Error("some.zip", engine::msg::SkippedFile);
    EXPECT_TRUE(Messages().empty());
    u.UnZIP1Error("some.zip", engine::msg::NothingToDo);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text.toStdString(), "some.zip\n" + engine::MessageText(engine::msg::NothingToDo));
    EXPECT_EQ(Messages()[0].icon, platform::MsgIcon::Error);
}

// A ZIP whose first header lost its signature: the engine does not recognise it, the zip
// library still reads it.
TEST_F(UnzipperTest, ZipLibraryRoadListsAndExtractsInEveryMode)
{
    dir.Write("z/a.txt", "alpha");
    dir.Write("z/d/e.txt", "echo");
    dir.Write("z/d/empty.txt", "");
    SetTime(dir / "z/a.txt", 1600000000);
    SetTime(dir / "z/d/e.txt", 1600000000);
    ASSERT_EQ(Shell(Make("cd z && zip -q -r ../Broken.ZIP a.txt d")), 0);
    std::string bytes = test_support::ReadText(dir / "Broken.ZIP");
    // Overwriting the first local header's four signature bytes makes the engine turn the file
    // down, which sends listing to the zip library road with one beep.
    bytes.replace(0, 4, "XXXX");
    dir.Write("Broken.ZIP", bytes);

    List(dir / "Broken.ZIP");
    EXPECT_TRUE(u.ZipEngineMode);
    EXPECT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), 1u);
    // On this road the folder d/ and the empty d/empty.txt are rows beside a.txt and d/e.txt, and
    // the total is 5 + 4 = 9.
    EXPECT_EQ(model.rowCount(), 4) << "folders and empty files are rows on this road";
    EXPECT_GE(RowOf("e.txt"), 0) << "names as stored, no proper-casing";
    EXPECT_EQ(Text(RowOf("e.txt"), TArchiveContentsModel::colPath), "d/");
    EXPECT_EQ(u.TotalSize, 9);

    const struct {
        int mode;
        const char* written;
    } cases[] = {{0, "ae"}, {1, "e"}, {2, "e"}};
    for (const auto& c : cases) {
        const std::string t = "t" + std::to_string(c.mode);
        dir.Write(t + "/a.txt", "newer file");
        SetTime(dir / (t + "/a.txt"), 1600000000 + 3600);
        u.SetOverwriteMode(c.mode);
        u.SelectEntries(1, "");
        u.ExtractTo(false, dir / t);
        std::string written;
        if (test_support::ReadText(dir / (t + "/a.txt")) == "alpha")
            written += "a";
        if (test_support::ReadText(dir / (t + "/e.txt")) == "echo")
            written += "e";
        EXPECT_EQ(written, c.written) << "mode " << c.mode;
    }
    EXPECT_TRUE(Messages().empty()) << "no mode is refused";
}

TEST_F(UnzipperTest, ZipLibraryListingFailuresAreShown)
{
    // A hundred bytes of one letter are no archive to either reader; the run still moves to the
    // zip library road and reports one message that contains "corrupted".
    dir.Write("junk.zip", std::string(100, 'j'));
    List(dir / "junk.zip");
    EXPECT_TRUE(u.ZipEngineMode);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].text.toStdString().find("corrupted"), std::string::npos);
}

}  // namespace
