// An extraction as a request: each run reads only its own request and leaves nothing behind for
// the next, quick private copies leave the controller's choices alone, a run asked for inside
// another is refused aloud, and the run takes the listing's detection instead of detecting again.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>

#include <filesystem>

#include "engine/core/components.h"
#include "engine/core/detection_hook.h"
#include "engine/detect/detect.h"
#include "operations/core/private_copy.h"
#include "operations/core/xb_string.h"
#include "unzipper_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kBusyText[] = "Please wait: another archive operation is running.";

mode_t ModeOf(const fs::path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The controller's own choices, as the Extract dialog left them.
struct Choices {
    int overwrite;
    int mode;
    std::vector<std::string> specs;
    bool silent;
    bool operator==(const Choices&) const = default;
};
Choices ChoicesOf(const TUnzipper& u) { return {u.OverwriteMode, u.SelectionMode, u.ExtractSpecs, u.Silent}; }

TEST_F(UnzipperTest, EachRequestRunsAloneAndTheSettersChoicesStay)
{
    dir.Write("s/docs/readme.txt", "docs");
    dir.Write("s/src/readme.txt", "src");
    dir.Write("s/a.txt", "a");
    ASSERT_EQ(Shell(Make("cd s && zip -q ../r.zip docs/readme.txt src/readme.txt a.txt")), 0);
    List(dir / "r.zip");
    // What the Extract dialog chose last: one row, never overwrite.
    u.SetOverwriteMode(1);
    u.SelectEntries(3, "docs/readme.txt");
    const Choices dialog = ChoicesOf(u);

    const std::string out = dir / "out";
    dir.Write("out/a.txt", "stale");
    dir.Write("out/readme.txt", "stale");
    const struct {
        const char* what;
        const char* removeFirst;  // from out, before the run
        int mode;
        const char* specs;
        int overwrite;
        bool folders;
        std::vector<std::string> written;  // below out, in entry order
        int refused;
        const char* flatA;                 // out/a.txt afterwards
    } runs[] = {
        // One row with its folder: the other rows stay in the archive.
        {"one row", "", 3, "src/readme.txt", 0, true, {"src/readme.txt"}, 1, "stale"},
        // Everything flat, never overwrite: the files already there are kept, a missing one comes.
        {"never", "a.txt", 1, "", 1, false, {"a.txt"}, 2, "a"},
        // Everything with folders, always: neither the row nor "never" of the runs before remain.
        {"all", "", 1, "", 0, true, {"docs/readme.txt", "src/readme.txt", "a.txt"}, 0, "a"},
    };
    for (const auto& r : runs) {
        if (*r.removeFirst)
            fs::remove(out + "/" + r.removeFirst);
        TExtractRequest request;
        request.Selection = u.SelectionOf(r.mode, r.specs);
        request.Target = out;
        request.OverwriteMode = r.overwrite;
        request.UseStoredFolders = r.folders;
        request.Silent = true;
        const TExtractOutcome outcome = u.ExtractTo(request);
        std::vector<std::string> expected;
        for (const std::string& w : r.written)
            expected.push_back(out + "/" + w);
        EXPECT_EQ(outcome.Written, expected) << r.what;
        EXPECT_EQ(outcome.Refused, r.refused) << r.what;
        EXPECT_TRUE(outcome.Clean()) << r.what;
        EXPECT_EQ(test_support::ReadText(out + "/a.txt"), r.flatA) << r.what;
        EXPECT_TRUE(ChoicesOf(u) == dialog) << r.what;
    }
    // Copies of exact names are a request too: the dialog's choice is what runs next.
    EXPECT_TRUE(u.ExtractStoredNames({"a.txt"}, dir / "exact").Clean());
    EXPECT_TRUE(ChoicesOf(u) == dialog);
    EXPECT_TRUE(Messages().empty());
    dir.Write("own/docs/readme.txt", "kept");
    const TExtractOutcome& own = u.ExtractTo(true, dir / "own");
    EXPECT_TRUE(own.Written.empty()) << "the dialog's never overwrite";
    EXPECT_EQ(test_support::ReadText(dir / "own/docs/readme.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir / "own/a.txt")) << "and its one row, not every entry";
    EXPECT_FALSE(fs::exists(dir / "own/src"));
}

TEST_F(UnzipperTest, PrivateCopiesLandInAFolderOfTheUsersOwnUnderTheirBareName)
{
    // Stored names that lead out of any folder they are extracted into.
    ASSERT_EQ(Shell(Make("python3 -c 'import zipfile\n"
                         "with zipfile.ZipFile(\"h.zip\", \"w\") as z:\n"
                         "    z.writestr(\"docs/readme.txt\", \"readme\")\n"
                         "    z.writestr(\"../../escape.txt\", \"escape\")\n"
                         "    z.writestr(\"/abs/rooted.txt\", \"rooted\")\n"
                         "    z.writestr(\"docs/../../up.txt\", \"up\")\n"
                         "    z.writestr(\"tool.sh\", \"#!/bin/sh\\necho hi\\n\")'")),
              0);
    ASSERT_EQ(Shell(Make("unzip -Z1 h.zip | grep -c escape")), 0) << "the peer reader sees the names";
    List(dir / "h.zip");
    ASSERT_EQ(model.rowCount(), 5);
    // The dialog's choices, which a quick copy must neither use nor change.
    u.SetOverwriteMode(1);
    u.SelectEntries(1, "");
    const Choices dialog = ChoicesOf(u);

    const fs::path temp = dir / "work/Temp";
    const struct {
        const char* stored;
        const char* copy;
        const char* text;
        bool executable;
    } cases[] = {{"docs/readme.txt", "readme.txt", "readme", false},
                 {"../../escape.txt", "escape.txt", "escape", false},
                 {"/abs/rooted.txt", "rooted.txt", "rooted", false},
                 {"docs/../../up.txt", "up.txt", "up", false},
                 {"tool.sh", "tool.sh", "#!/bin/sh\necho hi\n", true}};
    for (const auto& c : cases) {
        int row = -1;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.Row(r).StoredName == c.stored)
                row = r;
        ASSERT_GE(row, 0) << c.stored;
        // A copy left by an earlier run, with exec bits: never taken for this run's. The folder
        // open to the group: made private again.
        dir.Write("work/Temp/" + std::string(c.copy), "stale");
        fs::permissions(temp / c.copy, fs::perms::owner_all);
        fs::permissions(temp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        const TPrivateCopies taken = TakePrivateCopies(u, {EntrySpecOf(model.Row(row)), QString::fromStdString(temp), false, false});
        EXPECT_EQ(taken.Copy.toStdString(), (temp / c.copy).string()) << c.stored;
        EXPECT_EQ(test_support::ReadText(temp / c.copy), c.text) << c.stored;
        EXPECT_EQ(ModeOf(temp / c.copy), 0600u) << c.stored;
        EXPECT_EQ(ModeOf(temp), 0700u) << c.stored;
        EXPECT_EQ(taken.Executable, c.executable) << c.stored;
        EXPECT_TRUE(ChoicesOf(u) == dialog) << c.stored;
    }
    for (const char* outside : {"escape.txt", "rooted.txt", "up.txt", "abs", "work/escape.txt", "work/up.txt"})
        EXPECT_FALSE(fs::exists(dir / outside)) << outside;

    // A Temp folder that is missing is made, private.
    fs::remove_all(temp);
    EXPECT_FALSE(TakePrivateCopies(u, {"docs/readme.txt", QString::fromStdString(temp), false, false}).Copy.isEmpty());
    EXPECT_EQ(ModeOf(temp), 0700u);

    // Every entry into a folder of the run's own inside Temp.
    const TPrivateCopies all = TakePrivateCopies(u, {"", QString::fromStdString(temp), true, false});
    ASSERT_FALSE(all.Folder.isEmpty());
    EXPECT_EQ(fs::path(all.Folder.toStdString()).parent_path(), temp);
    EXPECT_EQ(ModeOf(all.Folder.toStdString()), 0700u);
    EXPECT_EQ(all.Outcome.Written.size(), 5u);
    for (const std::string& file : all.Outcome.Written) {
        EXPECT_EQ(fs::path(file).parent_path().string(), all.Folder.toStdString());
        EXPECT_EQ(ModeOf(file), 0600u) << file;
    }
    // A folder of the run's own that received nothing is gone again.
    const TPrivateCopies none = TakePrivateCopies(u, {"missing.txt", QString::fromStdString(temp), true, false});
    EXPECT_TRUE(none.Copy.isEmpty());
    EXPECT_FALSE(none.Folder.isEmpty());
    EXPECT_FALSE(fs::exists(none.Folder.toStdString()));
    ASSERT_EQ(Messages().size(), 1u) << "the engine's word that it found nothing to take";
    ui.calls.clear();

    // A folder that is a link is nobody's private folder: nothing is written through it.
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    const TPrivateCopies linked = TakePrivateCopies(u, {"docs/readme.txt", QString::fromStdString(dir / "linked"), false, false});
    EXPECT_TRUE(linked.Folder.isEmpty());
    EXPECT_TRUE(linked.Copy.isEmpty());
    EXPECT_TRUE(linked.Outcome.TargetRefused);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_TRUE(ChoicesOf(u) == dialog);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UnzipperTest, AnExtractionAskedForWhileAnotherRunsIsRefusedAloud)
{
    dir.Write("secret.txt", std::string(3000, 's'));
    dir.Write("plain.txt", "plain");
    ASSERT_EQ(Shell(Make("zip -q -P right p.zip secret.txt && zip -q o.zip plain.txt")), 0);
    auto second = [&](const char* target) {
        TExtractRequest request;
        request.Selection = u.SelectionOf(1, "");
        request.Target = dir / target;
        request.Silent = true;
        return u.ExtractTo(request);
    };

    // Another engine operation holds the engine.
    List(dir / "o.zip");
    {
        engine::EngineRunGuard held;
        const TExtractOutcome refused = second("held");
        EXPECT_TRUE(refused.Busy);
        EXPECT_FALSE(refused.Clean());
        EXPECT_TRUE(refused.Written.empty());
    }
    EXPECT_FALSE(fs::exists(dir / "held/plain.txt"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, kBusyText);
    EXPECT_EQ(Messages()[0].caption, "Parcelon");
    EXPECT_TRUE(second("free").Clean()) << "the engine free again, the same request runs";
    EXPECT_EQ(test_support::ReadText(dir / "free/plain.txt"), "plain");

    // From inside a run: its password prompt asks for another extraction.
    ui.calls.clear();
    List(dir / "p.zip");
    std::optional<TExtractOutcome> nested;
    ui.AnswerDialog([&](QDialog& d) {
        nested = second("nested");
        d.findChild<QLineEdit*>()->setText("right");
        return static_cast<int>(platform::mrOk);
    });
    u.SelectEntries(1, "");
    const TExtractOutcome outer = u.ExtractTo(false, dir / "outer");
    ASSERT_TRUE(nested.has_value());
    EXPECT_TRUE(nested->Busy);
    EXPECT_FALSE(nested->Clean());
    EXPECT_FALSE(fs::exists(dir / "nested"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, kBusyText);
    // The run that was asked first goes on undisturbed.
    EXPECT_TRUE(outer.Clean());
    EXPECT_EQ(test_support::ReadText(dir / "outer/secret.txt"), std::string(3000, 's'));
}

// Counts the detections while it is installed; the engine's own detection afterwards.
int g_detections = 0;
engine::DetectResult CountingDetection(const std::string& path)
{
    ++g_detections;
    return engine::DetectArchive(path);
}
struct CountDetections {
    CountDetections()
    {
        g_detections = 0;
        engine::InstallDetection(&CountingDetection);
    }
    ~CountDetections() { engine::InstallDetection(&engine::DetectArchive); }
};

TEST_F(UnzipperTest, TheExtractionTakesTheListingsDetection)
{
    dir.Write("s/docs/readme.txt", "readme");
    dir.Write("s/a.txt", "a");
    ASSERT_EQ(Shell(Make("cd s && zip -q -r ../d.zip docs a.txt && tar cf ../d.tar docs a.txt")), 0);
    CountDetections counting;
    for (const char* archive : {"d.zip", "d.tar"}) {
        g_detections = 0;
        List(dir / archive);
        EXPECT_GT(g_detections, 0) << archive << ": the listing detects";
        g_detections = 0;
        u.SelectEntries(1, "");
        EXPECT_TRUE(u.ExtractTo(true, dir / (std::string("out-") + archive)).Clean()) << archive;
        EXPECT_EQ(test_support::ReadText(dir / (std::string("out-") + archive + "/docs/readme.txt")), "readme");
        const TPrivateCopies copy = TakePrivateCopies(u, {"docs/readme.txt", QString::fromStdString(dir / "temp"), false, false});
        EXPECT_EQ(test_support::ReadText(copy.Copy.toStdString()), "readme") << archive;
        EXPECT_EQ(g_detections, 0) << archive << ": neither run detected the archive again";
    }
}

}  // namespace
