/*
 * Checks TFileOperator in two steps: first with no files touched, then with real runs in a
 * temporary folder. The first step covers its defaults, the numeric code of each operation, the
 * flag word and progress title that each Configure function sets, and how file lists split at
 * semicolons. The run fixture points HOME and XDG_DATA_HOME into the test's folder and installs a
 * scripted UI service, so any question a run asks is recorded in ui.calls and not shown. The runs
 * then copy, move, rename and delete for real, and a delete with undo sends a file and a folder
 * tree into the trash below that data folder.
 */
#include "operations/core/file_operator.h"

#include "platform/desktop/scripted_ui_service.h"
#include "qt_test_app.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>

using test_support::TempFolder;

namespace fs = std::filesystem;

namespace {

using F = TFileOperationFlag;

TEST(FileOperator, OperationCodesAndFlagBits)
{
    TFileOperator op;
    EXPECT_EQ(op.GetOperation(), TFileOperation::foCopy);
    // A fresh operator holds exactly these two flags; any extra default flag fails the set
    // comparison.
    EXPECT_EQ(op.GetFlags(), (TFileOperationFlags{F::foAllowUndo, F::foNoConfirmMkDir}));
    EXPECT_EQ(op.ProgressTitle, "File Operation");
    const struct {
        TFileOperation operation;
        int code;
    } codes[] = {{TFileOperation::foMove, 1}, {TFileOperation::foCopy, 2}, {TFileOperation::foDelete, 3},
                 {TFileOperation::foRename, 4}};
    for (const auto& c : codes) {
        op.SetOperation(c.operation);
        EXPECT_EQ(op.OperationCode(), c.code);
        EXPECT_EQ(op.GetOperation(), c.operation);
    }
    // Each form's flag word is compared as one number, so a missing or extra bit fails. Both
    // deleting forms (code 3) differ in bits 32 and 256 and in their title; the Explorer form
    // copies (code 2) and lacks bits 64 and 256.
    const struct {
        void (*configure)(TFileOperator&);
        int code;
        unsigned bits;
        const char* title;
    } forms[] = {
        {ConfigureForExtractDialog, 3, 1 | 4 | 8 | 16 | 64 | 256 | 512, "Parcelon"},
        {ConfigureForJobController, 3, 1 | 4 | 8 | 16 | 32 | 64 | 512, "File Operation"},
        {ConfigureForExplorer, 2, 1 | 4 | 8 | 16 | 32 | 512, "Parcelon"},
    };
    for (const auto& form : forms) {
        TFileOperator configured;
        form.configure(configured);
        EXPECT_EQ(configured.OperationCode(), form.code);
        EXPECT_EQ(configured.FlagWord(), form.bits);
        EXPECT_EQ(configured.ProgressTitle, form.title);
    }
    // ChangeFlag takes a raw bit: bit 2 is the enum's foConfirmMouse, and clearing it shows
    // through HasFlag with the same bit.
    op.ChangeFlag(2, true);
    EXPECT_TRUE(op.GetFlags().count(F::foConfirmMouse));
    op.ChangeFlag(2, false);
    EXPECT_FALSE(op.HasFlag(2));
}

TEST(FileOperator, ListsSplitAtSemicolons)
{
    TFileOperator op;
    const struct {
        const char* text;
        QStringList want;
    } cases[] = {{"a;b", {"a", "b"}}, {"one", {"one"}}, {"a;", {"a", ""}}, {"", {}}};
    for (const auto& c : cases) {
        // From and To lists split the same way, so each case is checked on both.
        op.SetFromFiles(c.text);
        EXPECT_EQ(op.FromFiles(), c.want) << c.text;
        op.SetToFiles(c.text);
        EXPECT_EQ(op.ToFiles(), c.want) << c.text;
    }
}

class FileOperatorRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The trash lives in the data folder of this test's own home.
        ::setenv("HOME", tmp.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        fs::create_directories(tmp / "data");
    }
    TempFolder tmp;
    platform::ScriptedUiService ui;
    // Declared after ui, so the service is installed once ui exists and uninstalled before ui is
    // destroyed.
    platform::ScopedUiService installed{ui};
};

TEST_F(FileOperatorRun, CopiesMovesRenamesAndDeletes)
{
    const std::string a = tmp.Write("src/a.txt", "alpha");
    const std::string b = tmp.Write("src/b.txt", "beta");
    fs::create_directories(tmp / "dst");
    TFileOperator op;
    ConfigureForExplorer(op);
    op.SetWantMappingHandle(false);
    op.ChangeFlag(1, false);  // one destination folder for both
    op.SetFromFiles(QString::fromStdString(a + ";" + b));
    // With bit 1 cleared, the one To entry is a folder, and both sources land in it under their
    // own names.
    op.SetToFiles(QString::fromStdString(tmp / "dst"));
    ASSERT_TRUE(op.Execute());
    EXPECT_EQ(test_support::ReadText(tmp / "dst/a.txt"), "alpha");
    EXPECT_EQ(test_support::ReadText(tmp / "dst/b.txt"), "beta");
    EXPECT_TRUE(fs::exists(a));

    op.SetOperation(TFileOperation::foMove);
    op.SetFromFiles(QString::fromStdString(a));
    op.SetToFiles(QString::fromStdString(tmp / "moved"));
    // With bit 1 set again, the single To entry names the result itself: a.txt becomes the file
    // "moved", not a file inside a folder of that name.
    op.ChangeFlag(1, true);
    ASSERT_TRUE(op.Execute());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(test_support::ReadText(tmp / "moved"), "alpha");

    op.SetOperation(TFileOperation::foRename);
    op.SetFromFiles(QString::fromStdString(tmp / "moved"));
    op.SetToFiles(QString::fromStdString(tmp / "renamed.txt"));
    ASSERT_TRUE(op.Execute());
    EXPECT_EQ(test_support::ReadText(tmp / "renamed.txt"), "alpha");

    TFileOperator gone;
    ConfigureForJobController(gone);
    gone.ChangeFlag(64, false);  // no undo: really deleted
    gone.SetFromFiles(QString::fromStdString(tmp / "renamed.txt"));
    gone.SetToFiles("");
    ASSERT_TRUE(gone.Execute());
    EXPECT_FALSE(fs::exists(tmp / "renamed.txt"));
    EXPECT_TRUE(ui.calls.empty());  // no confirmation asked
}

TEST_F(FileOperatorRun, DeleteWithUndoGoesToTheTrash)
{
    const std::string archive = tmp.Write("work/old.zip", "PK");
    fs::create_directories(tmp / "work/extracted/inner");
    tmp.Write("work/extracted/inner/x.txt", "x");
    TFileOperator op;
    // The extract dialog's form keeps bit 64, so these deletes go to the trash; the loop covers a
    // single file and a non-empty folder tree.
    ConfigureForExtractDialog(op);
    for (const std::string& path : {archive, tmp / "work/extracted"}) {
        op.SetFromFiles(QString::fromStdString(path));
        op.SetToFiles("");
        // The return value is not asserted; only the vanished source and the trash's contents are
        // checked.
        op.Execute();
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    // The trash sits under XDG_DATA_HOME as Trash/files, and a trashed folder keeps its inner
    // structure there.
    const fs::path trash = tmp / "data/Trash/files";
    EXPECT_EQ(test_support::ReadText((trash / "old.zip").string()), "PK");
    EXPECT_EQ(test_support::ReadText((trash / "extracted/inner/x.txt").string()), "x");
}

}  // namespace
