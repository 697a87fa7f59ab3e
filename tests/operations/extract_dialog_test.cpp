// TForm6, the Extract dialog: its controls and texts, the target history, the checks before a
// run, clearing the extract folder, "Delete file after extraction" and "Keep the definition".
#include "operations/forms/extract_dialog.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "operations/core/archive_names.h"
#include "operations/forms/radio_group.h"
#include "operations/core/unzipper.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "qt_test_app.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"
#include "tests/builders/shell.h"

using test_support::TempFolder;

namespace {

namespace fs = std::filesystem;
using platform::ScriptedUiService;

// Registry key under HKEY_USERS whose values P00 to P06 hold the target history, P00 the most
// recent.
const QString kLastpath = "\\.Default\\Software\\Parcelon\\Lastpath";

using test_support::RunShell;

// A fake host: its public fields set what the dialog reads, and closed and moves record the calls
// the dialog makes back.
class TestHost : public IExtractDialogHost {
public:
    QString extractFolder;
    bool clear = false;
    bool viewer = false;  // Parcelpeek's window
    QString current;
    int closed = 0;
    QStringList moves;
    bool IsViewer() const override { return viewer; }
    QString ExtractFolder() const override { return extractFolder; }
    bool ClearExtractFolder() const override { return clear; }
    QString CurrentFolder() const override { return current; }
    void CloseArchive() override { ++closed; }
    void MoveTreeTo(const QString& folder) override { moves << folder; }
};

class ExtractDialogTest : public ::testing::Test {
protected:
    // The four variables are saved before being pointed into the test folder and restored in
    // TearDown; EnsureWorkFolders runs after they are set, so it sees the redirected homes.
    void SetUp() override
    {
        TestApp();
        for (const char* name : {"PARCELON_HOME", "PARCELON_CONFIG", "HOME", "XDG_DATA_HOME"}) {
            const char* old = ::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv("PARCELON_HOME", (dir / "home/windows").c_str(), 1);
        ::setenv("PARCELON_CONFIG", (dir / "config").c_str(), 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
        fs::create_directories(dir / "home/windows");
        fs::create_directories(dir / "work");
        platform::EnsureWorkFolders();
        // ListArchive fills this model through the view, which selects whole rows and allows
        // several at once.
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    void TearDown() override
    {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Make runs a command inside the work folder with all its output discarded; W returns an
    // absolute path under that folder.
    std::string Make(const std::string& cmd) { return "cd '" + dir.path().string() + "/work' && { " + cmd + "; } >/dev/null 2>&1"; }
    std::string W(const std::string& rel) { return dir / ("work/" + rel); }
    void List(const std::string& archive)
    {
        // The same controller lists several archives in turn within one test, so its listing is
        // reset before each archive is set and listed.
        u.ResetListing();
        u.SetArchive(archive);
        u.ListArchive(archive, &view);
    }
    void SetHistory(const std::map<QString, QString>& values)
    {
        // Values are written without removing others, so a test that needs an empty history
        // overwrites the names with empty strings.
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey(kLastpath, true));
        for (const auto& [name, value] : values)
            reg.WriteString(name, value);
    }
    std::map<QString, QString> History()
    {
        std::map<QString, QString> out;
        platform::TRegistry reg(platform::HKEY_USERS);
        // A key that cannot be opened yields an empty map.
        if (reg.OpenKeyReadOnly(kLastpath))
            for (const QString& name : reg.GetValueNames())
                out[name] = reg.ReadString(name);
        return out;
    }
    QStringList Items(const TForm6& f)
    {
        QStringList items;
        for (int i = 0; i < f.IncCombo1->count(); ++i)
            items << f.IncCombo1->itemText(i);
        return items;
    }
    // The dialog as a caller prepares it: all files, the target typed.
    std::unique_ptr<TForm6> Prepared(const QString& target)
    {
        auto f = std::make_unique<TForm6>(u, &host);
        // Index 1 is "All files", as the labels test shows.
        f->SetFilesIndex(1);
        f->SetTarget(target);
        f->show();
        return f;
    }
    std::vector<ScriptedUiService::Call> Messages() const { return ui.CallsOf(ScriptedUiService::Kind::Message); }
    bool InTrash(const std::string& name) { return fs::exists(dir / ("home/.local/share/Trash/files/" + name)); }

    // Fixture members are built before SetUp runs, so the model, view, controller and host exist
    // before the environment variables are redirected.
    QApplication& app = TestApp();
    TempFolder dir;
    ScriptedUiService ui;
    platform::ScopedUiService scoped{ui};
    TArchiveContentsModel model;
    QTableView view;
    TUnzipper u;
    TestHost host;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(ExtractDialogTest, ControlsCarryTheirNamesAndTexts)
{
    TForm6 f(u, &host);
    EXPECT_EQ(f.windowTitle(), "Extract");
    EXPECT_EQ(f.Label1->text(), "To");
    EXPECT_EQ(f.Extract->text(), "&Extract");
    EXPECT_FALSE(f.Extract->isEnabled()) << "no target yet";
    EXPECT_EQ(f.Cancel->text(), "Cancel");
    EXPECT_EQ(f.Files->title(), "Files");
    EXPECT_EQ(f.Files->Item(0)->text(), "Selected files");
    EXPECT_EQ(f.Files->Item(1)->text(), "All files");
    EXPECT_EQ(f.Files->Item(2)->text(), "Files");
    // No Files choice is made yet, while Mode starts on "Full".
    EXPECT_EQ(f.Files->ItemIndex(), -1);
    EXPECT_EQ(f.foldername->text(), "Use Folder Names");
    EXPECT_TRUE(f.foldername->isChecked());
    EXPECT_EQ(f.Keep->text(), "Keep the definition");
    EXPECT_FALSE(f.Keep->isChecked());
    EXPECT_EQ(f.Delete->text(), "Delete file after extraction");
    EXPECT_FALSE(f.Delete->isChecked());
    EXPECT_EQ(f.Mode->title(), "Extract");
    EXPECT_EQ(f.Mode->Item(0)->text(), "Full");
    EXPECT_EQ(f.Mode->Item(1)->text(), "Only if not exist");
    EXPECT_EQ(f.Mode->Item(2)->text(), "Only if not exist or  most recent");
    EXPECT_EQ(f.Mode->ItemIndex(), 0);
    EXPECT_EQ(f.Newfolder->toolTip(), "Create a new folder");
    EXPECT_FALSE(f.PTShellTree1->isEnabled()) << "the tree fills itself only once shown";
    EXPECT_EQ(f.IncCombo1->maxVisibleItems(), 8);
    // Each control is looked up by its object name.
    for (const char* name : {"Label1", "IncCombo1", "Extract", "Cancel", "PageControl1", "What", "How", "Where", "Files",
                             "sklt", "foldername", "Keep", "Delete", "Mode", "PTShellCombo1", "PTShellTree1", "Newfolder"})
        EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(f.PageControl1->tabText(0), "What");
    EXPECT_EQ(f.PageControl1->tabText(1), "How");
    EXPECT_EQ(f.PageControl1->tabText(2), "Where");

    // The file mask is typed only while "Files" is chosen.
    f.sklt->setText("left over");
    // Choosing "All files" clears the leftover mask and locks the field; only "Files" (item 2)
    // unlocks it.
    f.SetFilesIndex(1);
    EXPECT_TRUE(f.sklt->isReadOnly());
    EXPECT_TRUE(f.sklt->text().isEmpty());
    f.Files->Item(2)->click();
    EXPECT_FALSE(f.sklt->isReadOnly());
    f.Files->Item(0)->click();
    EXPECT_TRUE(f.sklt->isReadOnly());
}

TEST_F(ExtractDialogTest, ShowingReadsTheHistoryAndLeavesKeepAsTheCallerSetIt)
{
    const QString a = QString::fromStdString(W("a")), b = QString::fromStdString(W("b"));
    // P01 is empty and skipped, P03 repeats P00 and is dropped, and P07 lies beyond P06 and is
    // never read, so the list is a, b, then the host's extract folder, which is also the proposed
    // target.
    SetHistory({{"P00", a}, {"P01", ""}, {"P02", b}, {"P03", a}, {"P07", "never read"}});
    host.extractFolder = QString::fromStdString(W("ex"));
    fs::create_directories(W("ex"));
    TForm6 f(u, &host);
    f.Keep->setEnabled(false);
    f.show();
    EXPECT_EQ(Items(f), (QStringList{a, b, host.extractFolder})) << "empty values skipped, no duplicates";
    EXPECT_EQ(f.IncCombo1->currentText(), host.extractFolder);
    EXPECT_FALSE(f.Keep->isEnabled()) << "left as the caller set it";
    EXPECT_TRUE(f.PTShellTree1->isEnabled());
    EXPECT_EQ(f.PageControl1->currentWidget(), f.What);
    EXPECT_TRUE(f.Extract->isEnabled());

    // An empty history proposes the explorer's folder.
    SetHistory({{"P00", ""}, {"P02", ""}, {"P03", ""}});
    host.extractFolder.clear();
    host.current = QString::fromStdString(W(""));
    TForm6 g(u, &host);
    g.show();
    EXPECT_EQ(Items(g), QStringList{host.current});
}

TEST_F(ExtractDialogTest, HistoryKeepsSevenTargetsWithTheLastOneFirst)
{
    ASSERT_EQ(RunShell(Make("echo one > one.txt && zip -q h.zip one.txt")), 0);
    List(W("h.zip"));
    std::map<QString, QString> seven;
    // Seven targets fill every slot P00 to P06.
    for (int i = 0; i < 7; ++i) {
        fs::create_directories(W("t" + std::to_string(i)));
        seven["P0" + QString::number(i)] = QString::fromStdString(W("t" + std::to_string(i)));
    }
    SetHistory(seven);
    fs::create_directories(W("new"));
    const QString fresh = QString::fromStdString(W("new"));
    {
        // The block destroys the dialog before the history is read back; a successful ExtractClick
        // hides it.
        auto f = Prepared(fresh);
        f->ExtractClick();
        EXPECT_FALSE(f->isVisible());
    }
    auto h = History();
    // The new target takes P00 and each old P0i moves to P0(i+1), so the old P06 falls off; for
    // example P03 now holds the old P02.
    ASSERT_EQ(h.size(), 7u) << "P00 to P06 only";
    EXPECT_EQ(h["P00"], fresh);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(h["P0" + QString::number(i)], seven["P0" + QString::number(i - 1)]);
    EXPECT_TRUE(fs::exists(W("new/one.txt")));

    // Extracting again to a target of the list moves it to the top, never twice.
    const QString third = seven["P02"];
    {
        auto f = Prepared(third);
        f->ExtractClick();
    }
    h = History();
    ASSERT_EQ(h.size(), 7u);
    EXPECT_EQ(h["P00"], third);
    EXPECT_EQ(h["P01"], fresh);
    QStringList values;
    for (const auto& [name, value] : h)
        values << value;
    values.removeDuplicates();
    EXPECT_EQ(values.size(), 7);

    // A stray value of an older writer ("P010") is cleared away.
    SetHistory({{"P010", "stray"}});
    {
        auto f = Prepared(fresh);
        f->ExtractClick();
    }
    EXPECT_EQ(History().count("P010"), 0u);
}

TEST_F(ExtractDialogTest, OnlyAFolderPickedOnTheWherePageJoinsTheHistory)
{
    std::map<QString, QString> seven;
    for (int i = 0; i < 7; ++i) {
        fs::create_directories(W("h" + std::to_string(i)));
        seven["P0" + QString::number(i)] = QString::fromStdString(W("h" + std::to_string(i)));
    }
    SetHistory(seven);
    fs::create_directories(W("picked"));
    TForm6 f(u, &host);
    f.show();
    ASSERT_EQ(f.IncCombo1->count(), 7);
    // Choosing a history entry on the What page moves the tree but not the history.
    f.PTShellTree1Change(seven["P04"]);
    EXPECT_EQ(f.IncCombo1->itemText(0), seven["P00"]);
    // A folder picked in the tree on the Where page: the seventh entry leaves, it stands first.
    f.PageControl1->setCurrentWidget(f.Where);
    f.PTShellTree1Change(QString::fromStdString(W("picked")));
    EXPECT_EQ(f.IncCombo1->count(), 7);
    EXPECT_EQ(f.IncCombo1->itemText(0), QString::fromStdString(W("picked")));
    EXPECT_EQ(f.IncCombo1->findText(seven["P06"]), -1);
    EXPECT_EQ(f.IncCombo1->currentText(), QString::fromStdString(W("picked")));
    EXPECT_TRUE(f.Extract->isEnabled());
}

TEST_F(ExtractDialogTest, EmptyOrMissingTargetsStopBeforeAnyRun)
{
    ASSERT_EQ(RunShell(Make("echo one > one.txt && zip -q m.zip one.txt")), 0);
    List(W("m.zip"));
    // An empty target only beeps and keeps the dialog open, with no message box.
    auto f = Prepared("");
    f->IncCombo1->setEditText("");
    f->ExtractClick();
    ASSERT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), 1u);
    EXPECT_TRUE(f->isVisible());

    // A folder that does not exist gives one error box, creates nothing, and leaves
    // RememberedTarget empty.
    f->IncCombo1->setEditText(QString::fromStdString(W("no/such/folder")));
    f->ExtractClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "File can not be extracted on the specified path");
    EXPECT_EQ(Messages()[0].caption, "Parcelon");
    EXPECT_EQ(Messages()[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(f->isVisible()) << "the dialog stays open for another choice";
    EXPECT_FALSE(fs::exists(W("no")));
    EXPECT_TRUE(f->RememberedTarget.isEmpty());
}

TEST_F(ExtractDialogTest, ChoicesReachTheControllerAndTheTreeFollows)
{
    // Zipping from inside s stores d/a.txt and b.log.
    ASSERT_EQ(RunShell(Make("mkdir -p s/d && echo a > s/d/a.txt && echo b > s/b.log && cd s && zip -q -r ../c.zip .")), 0);
    List(W("c.zip"));
    fs::create_directories(W("flat"));
    fs::create_directories(W("deep"));
    {
        // "Files" with a mask, without folder names.
        auto f = Prepared(QString::fromStdString(W("flat")));
        // "Files" with the mask *.txt and folder names off writes d/a.txt as flat/a.txt and skips
        // b.log; the host's tree is moved to the target once.
        f->Files->Item(2)->click();
        f->sklt->setText("*.txt");
        f->foldername->setChecked(false);
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("flat/a.txt")));
    EXPECT_FALSE(fs::exists(W("flat/b.log")));
    EXPECT_EQ(host.moves, QStringList{QString::fromStdString(W("flat"))});
    {
        // All files with folder names, keeping existing files.
        std::ofstream(W("deep/b.log")) << "mine";
        auto f = Prepared(QString::fromStdString(W("deep")));
        f->Mode->Item(1)->click();
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("deep/d/a.txt")));
    EXPECT_EQ(test_support::ReadText(W("deep/b.log")), "mine");
}

// Parcelon enables Extract for any target typed or chosen in the list; Parcelpeek only for a
// folder picked in the tree on the Where page, and it hands a typed target to the controller
// unchecked.
TEST_F(ExtractDialogTest, WhatEnablesExtractInEachProgram)
{
    ASSERT_EQ(RunShell(Make("echo one > one.txt && zip -q e.zip one.txt")), 0);
    List(W("e.zip"));
    fs::create_directories(W("recent"));
    SetHistory({{"P00", QString::fromStdString(W("recent"))}});
    const struct {
        bool viewer;
        const char* picked;
    } cases[] = {{false, "parcelon"}, {true, "parcelpeek"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        ui.calls.clear();
        host.moves.clear();
        host.viewer = c.viewer;
        const QString picked = QString::fromStdString(W(c.picked));
        fs::create_directories(picked.toStdString());
        TForm6 f(u, &host);
        f.SetFilesIndex(1);
        f.show();
        // Parcelon proposes P00 and offers completion; Parcelpeek starts empty and has no
        // completer.
        EXPECT_EQ(f.IncCombo1->currentText().isEmpty(), c.viewer) << "Parcelon proposes the first recent target";
        EXPECT_EQ(f.IncCombo1->completer() == nullptr, c.viewer) << "Parcelpeek's box is a plain drop-down";

        // No target: Extract is off in both.
        f.IncCombo1->setEditText("");
        EXPECT_FALSE(f.Extract->isEnabled());
        // A recent target chosen from the list, as its drop-down chooses it.
        const int recent = f.IncCombo1->findText(QString::fromStdString(W("recent")));
        ASSERT_GE(recent, 0);
        f.IncCombo1->setCurrentIndex(recent);
        emit f.IncCombo1->activated(recent);
        EXPECT_EQ(f.Extract->isEnabled(), !c.viewer);
        // A target typed.
        f.IncCombo1->setEditText("");
        // Inserting through the line edit acts as typing rather than a programmatic edit-text
        // change.
        f.IncCombo1->lineEdit()->insert(QString::fromStdString(W("recent")));
        EXPECT_EQ(f.Extract->isEnabled(), !c.viewer);

        // A folder picked in the tree on the Where page: the target in both, and Extract on.
        f.PageControl1->setCurrentWidget(f.Where);
        auto* tree = qobject_cast<QFileSystemModel*>(f.PTShellTree1->model());
        ASSERT_NE(tree, nullptr);
        f.PTShellTree1->setCurrentIndex(tree->index(picked));
        EXPECT_EQ(f.IncCombo1->currentText(), picked);
        EXPECT_EQ(f.IncCombo1->itemText(0), picked);
        ASSERT_TRUE(f.Extract->isEnabled());
        f.Extract->click();
        // The streamed message is evaluated only when the check fails, so front() is reached only
        // when a message exists.
        EXPECT_TRUE(Messages().empty()) << Messages().front().text.toStdString();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(test_support::ReadText(W(std::string(c.picked) + "/one.txt")), "one\n");
        EXPECT_EQ(host.moves.isEmpty(), c.viewer) << "only Parcelon's explorer follows the target";
    }

    // Parcelpeek: a target that is no folder yet goes to the controller, which makes it.
    ui.calls.clear();
    fs::create_directories(W("picked-again"));
    TForm6 f(u, &host);
    f.SetFilesIndex(1);
    f.show();
    f.PageControl1->setCurrentWidget(f.Where);
    auto* tree = qobject_cast<QFileSystemModel*>(f.PTShellTree1->model());
    ASSERT_NE(tree, nullptr);
    f.PTShellTree1->setCurrentIndex(tree->index(QString::fromStdString(W("picked-again"))));
    f.IncCombo1->setEditText(QString::fromStdString(W("typed/below")));
    ASSERT_TRUE(f.Extract->isEnabled());
    f.Extract->click();
    EXPECT_TRUE(Messages().empty()) << Messages().front().text.toStdString();
    EXPECT_EQ(test_support::ReadText(W("typed/below/one.txt")), "one\n");
}

// Parcelpeek shows its extract folder as the target but enables Extract only once a folder is
// picked in the tree, which shows none picked yet.
TEST_F(ExtractDialogTest, ParcelpeekShowsItsExtractFolderWithExtractOff)
{
    // Parcelpeek shows its extract folder as text but has no tree selection, so Extract stays off
    // until the tree is used.
    fs::create_directories(W("ex"));
    host.viewer = true;
    host.extractFolder = QString::fromStdString(W("ex"));
    TForm6 f(u, &host);
    f.show();
    EXPECT_EQ(f.IncCombo1->currentText(), host.extractFolder);
    EXPECT_FALSE(f.Extract->isEnabled());
    EXPECT_FALSE(f.PTShellTree1->currentIndex().isValid());
    f.PageControl1->setCurrentWidget(f.Where);
    auto* tree = qobject_cast<QFileSystemModel*>(f.PTShellTree1->model());
    ASSERT_NE(tree, nullptr);
    f.PTShellTree1->setCurrentIndex(tree->index(host.extractFolder));
    EXPECT_TRUE(f.Extract->isEnabled());
    EXPECT_EQ(f.IncCombo1->currentText(), host.extractFolder);
}

// The rows of the folders around the picked one load after the tree moved and push it down: the
// tree keeps it in view.
TEST_F(ExtractDialogTest, TheTreeKeepsAPickedFolderInView)
{
    // Eighty folders f100 to f179; f170 lies well below the first screen of rows.
    for (int i = 0; i < 80; ++i)
        fs::create_directories(W("many/f" + std::to_string(100 + i)));
    const QString picked = QString::fromStdString(W("many/f170"));
    TForm6 f(u, &host);
    f.show();
    f.PageControl1->setCurrentWidget(f.Where);
    f.SetTreeFolder(picked);
    auto* tree = qobject_cast<QFileSystemModel*>(f.PTShellTree1->model());
    ASSERT_NE(tree, nullptr);
    // Until the folder's rows and those of its neighbours are all there.
    const QModelIndex many = tree->index(QString::fromStdString(W("many")));
    // The tree loads rows asynchronously: wait up to ten seconds for all 80, then a little longer
    // for the view to settle before checking the selection's visible rectangle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->rowCount(many) == 80; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(f.TreeFolder(), picked);
    const QRect shown = f.PTShellTree1->visualRect(f.PTShellTree1->currentIndex());
    EXPECT_TRUE(f.PTShellTree1->viewport()->rect().contains(shown)) << shown.y();
}

// "Create a new folder", then the new folder renamed in the tree: the target is the renamed
// folder the tree shows, and Extract writes into it.
TEST_F(ExtractDialogTest, ANewFolderRenamedInTheTreeIsTheTarget)
{
    ASSERT_EQ(RunShell(Make("echo one > one.txt && zip -q n.zip one.txt")), 0);
    List(W("n.zip"));
    fs::create_directories(W("dest"));
    const QString dest = QString::fromStdString(W("dest"));
    auto f = Prepared(dest);
    f->PageControl1->setCurrentWidget(f->Where);
    f->SetTreeFolder(dest);
    ASSERT_EQ(f->TreeFolder(), dest);
    // The new folder "New Folder" is made under the tree's folder and becomes the target.
    f->Newfolder->click();
    ASSERT_TRUE(fs::is_directory(W("dest/New Folder")));
    EXPECT_EQ(f->IncCombo1->currentText(), dest + "/New Folder");
    // The name typed in the tree's editor is committed to the tree's model.
    QAbstractItemModel* tree = f->PTShellTree1->model();
    // setData with EditRole commits the rename as the tree's editor would; the tree and target
    // follow to Reports, and "New Folder" does not remain in the list.
    ASSERT_TRUE(tree->setData(f->PTShellTree1->currentIndex(), "Reports", Qt::EditRole));
    ASSERT_TRUE(fs::is_directory(W("dest/Reports")));
    EXPECT_EQ(f->TreeFolder(), dest + "/Reports");
    EXPECT_EQ(f->IncCombo1->currentText(), dest + "/Reports");
    EXPECT_EQ(Items(*f).filter("New Folder"), QStringList{});
    EXPECT_TRUE(f->Extract->isEnabled());
    f->ExtractClick();
    EXPECT_TRUE(Messages().empty()) << Messages().front().text.toStdString();
    EXPECT_EQ(test_support::ReadText(W("dest/Reports/one.txt")), "one\n");
}

TEST_F(ExtractDialogTest, DeleteAfterExtractionTrashesOnlyAfterACleanRun)
{
    // Seeded random bytes are stored uncompressed (-0), so b.bin appears verbatim inside the
    // archive and can be found and damaged in place.
    ASSERT_EQ(RunShell(Make("mkdir s && echo a > s/a.txt && python3 -c 'import random, sys; random.seed(6); sys.stdout.buffer.write(random.randbytes(3000))' > s/b.bin && cd s && zip -q -0 ../good.zip a.txt b.bin")), 0);
    fs::copy_file(W("good.zip"), W("bad.zip"));
    {
        std::string bytes = test_support::ReadText(W("bad.zip"));
        const std::string data = test_support::ReadText(W("s/b.bin"));
        // XOR with 0x55 flips bits in one byte 100 bytes into the stored data, so that entry fails
        // its check on extraction.
        bytes[bytes.find(data) + 100] ^= 0x55;
        std::ofstream(W("bad.zip"), std::ios::binary) << bytes;
    }
    fs::copy_file(W("good.zip"), W("kept.zip"));
    for (const char* t : {"o1", "o2", "o3"})
        fs::create_directories(W(t));

    // A damaged entry: the archive stays and stays open.
    List(W("bad.zip"));
    // Queues an answer for the error box the damaged run raises.
    ui.AnswerMessage(platform::mrOk);
    {
        auto f = Prepared(QString::fromStdString(W("o1")));
        f->Delete->setChecked(true);
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("bad.zip")));
    EXPECT_EQ(host.closed, 0);

    // Nothing written (every file kept): the archive stays.
    List(W("kept.zip"));
    // Both entries already exist and "Only if not exist" keeps them, so nothing is written and the
    // archive must stay.
    for (const char* n : {"a.txt", "b.bin"})
        std::ofstream(W(std::string("o2/") + n)) << "mine";
    {
        auto f = Prepared(QString::fromStdString(W("o2")));
        f->Mode->Item(1)->click();
        f->Delete->setChecked(true);
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("kept.zip")));
    EXPECT_EQ(host.closed, 0);

    // A clean run: the archive goes to the trash, never outright, and is closed.
    List(W("good.zip"));
    {
        auto f = Prepared(QString::fromStdString(W("o3")));
        f->Delete->setChecked(true);
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("o3/b.bin")));
    EXPECT_FALSE(fs::exists(W("good.zip")));
    EXPECT_TRUE(InTrash("good.zip"));
    EXPECT_EQ(host.closed, 1);
}

TEST_F(ExtractDialogTest, ClearingTheExtractFolderTrashesItsContentsAndKeepsTheFolder)
{
    ASSERT_EQ(RunShell(Make("echo new > new.txt && zip -q x.zip new.txt")), 0);
    List(W("x.zip"));
    // The extract folder is a link to real, which holds a file and a subfolder and has mode 0750.
    fs::create_directories(W("real/sub"));
    std::ofstream(W("real/old.txt")) << "old";
    std::ofstream(W("real/sub/deep.txt")) << "deep";
    ASSERT_EQ(::chmod(W("real").c_str(), 0750), 0);
    fs::create_directory_symlink(W("real"), W("target"));
    host.extractFolder = QString::fromStdString(W("target"));
    host.clear = true;

    // Another folder: the extract folder is left alone.
    fs::create_directories(W("elsewhere"));
    {
        // Shown with the extract folder as its target; another folder typed instead.
        auto f = Prepared(QString::fromStdString(W("elsewhere")));
        EXPECT_EQ(f->IncCombo1->currentText(), host.extractFolder);
        f->IncCombo1->setEditText(QString::fromStdString(W("elsewhere")));
        f->ExtractClick();
    }
    EXPECT_TRUE(fs::exists(W("elsewhere/new.txt")));
    EXPECT_TRUE(fs::exists(W("real/old.txt")));

    {
        // Extracting into the extract folder trashes its old contents first, keeping the link, the
        // folder and its mode, then writes new.txt.
        auto f = Prepared(host.extractFolder);
        f->ExtractClick();
        EXPECT_FALSE(f->isVisible());
    }
    EXPECT_TRUE(fs::is_symlink(W("target"))) << "the link at its name stays a link";
    struct stat st;
    ASSERT_EQ(::stat(W("real").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "the folder keeps its mode";
    EXPECT_FALSE(fs::exists(W("real/old.txt")));
    EXPECT_FALSE(fs::exists(W("real/sub")));
    EXPECT_TRUE(InTrash("old.txt"));
    EXPECT_TRUE(InTrash("sub"));
    EXPECT_EQ(test_support::ReadText(W("real/new.txt")), "new\n");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ExtractDialogTest, ClearingRefusesAFolderHoldingTheArchiveOrTheHome)
{
    ASSERT_EQ(RunShell(Make("echo new > new.txt && zip -q x.zip new.txt && mkdir -p holder && mv x.zip holder/")), 0);
    List(W("holder/x.zip"));
    std::ofstream(W("holder/other.txt")) << "other";
    const struct {
        std::string folder;
    } cases[] = {{W("holder")}, {dir / "home"}, {dir.path()}};
    for (const auto& c : cases) {
        ui.calls.clear();
        host.extractFolder = QString::fromStdString(c.folder);
        host.clear = true;
        auto f = Prepared(host.extractFolder);
        f->ExtractClick();
        ASSERT_EQ(Messages().size(), 1u) << c.folder;
        EXPECT_EQ(Messages()[0].text, "File can not be extracted on the specified path");
        EXPECT_TRUE(f->isVisible()) << c.folder;
    }
    EXPECT_TRUE(fs::exists(W("holder/x.zip")));
    EXPECT_TRUE(fs::exists(W("holder/other.txt")));
    EXPECT_FALSE(fs::exists(W("holder/new.txt")));
    // The work temp folder under the home survives the refused clears.
    EXPECT_TRUE(fs::exists(platform::WorkFolderPaths().temp.toStdString()));
}

// Every row of the contents list is recorded, also one the run kept ("Only if not exist").
TEST_F(ExtractDialogTest, KeepRecordsWhereEveryRowGoes)
{
    // Builds a zip, an lzh of the same two files, a copy without extension, and a copy whose name
    // has an extra dot.
    ASSERT_EQ(RunShell(Make("mkdir -p s/docs && echo r > s/docs/readme.txt && echo m > s/main.c"
                       " && cd s && zip -q -r ../keep.zip docs main.c && jlha a ../keep.lzh docs/readme.txt main.c"
                       " && cp ../keep.zip ../noext && mkdir -p ../h && cp ../keep.zip ../h/data.2001.zip")),
              0);
    struct Case {
        std::string archive;
        bool folders;
        std::string definition;
        QString type, file, rate;
    };
    // The definition takes the archive's name with its last extension replaced by .Qdx:
    // data.2001.zip gives data.2001.Qdx, noext gives noext.Qdx; Rate is 6 for the zips and 0 for
    // the lzh.
    const Case cases[] = {
        {W("keep.zip"), true, W("keep.Qdx"), "Zip", QString::fromStdString(W("keep.zip")), "6"},
        {W("keep.lzh"), false, W("keep.Qdx"), "Lha", QString::fromStdString(W("keep.lzh")), "0"},
        {W("noext"), true, W("noext.Qdx"), "Zip", QString::fromStdString(W("noext")), "6"},
        {W("h/data.2001.zip"), true, W("h/data.2001.Qdx"), "Zip", QString::fromStdString(W("h/data.2001.zip")), "6"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A stale definition is removed so the existence check proves a fresh one was written.
        fs::remove(c.definition);
        List(c.archive);
        ASSERT_EQ(u.Model()->rowCount(), 2) << c.archive;
        const std::string target = W("k" + std::to_string(n++));
        fs::create_directories(target);
        std::ofstream(target + "/main.c") << "mine";
        {
            auto f = Prepared(QString::fromStdString(target));
            f->foldername->setChecked(c.folders);
            f->Mode->Item(1)->click();  // main.c exists and is kept
            f->Keep->setChecked(true);
            f->ExtractClick();
        }
        ASSERT_TRUE(fs::exists(c.definition)) << c.archive;
        platform::TIniFile ini(QString::fromStdString(c.definition));
        EXPECT_EQ(ini.ReadString("Location", "File", ""), c.file);
        EXPECT_EQ(ini.ReadString("Location", "Type", ""), c.type);
        // Folder names decide whether readme.txt was written under docs or directly into the
        // target.
        const std::string written = target + (c.folders ? "/docs/readme.txt" : "/readme.txt");
        QStringList recorded;
        // Count defaults to -1, so a missing count records no rows.
        for (int i = 0; i < ini.ReadInteger("Contents", "Count", -1); ++i)
            recorded << ini.ReadString("Contents", "File" + QString::number(i), "");
        QStringList rows{QString::fromStdString(written), QString::fromStdString(target + "/main.c")};
        // Both lists are sorted because the recording order is not checked.
        recorded.sort();
        rows.sort();
        EXPECT_EQ(recorded, rows) << c.archive << ": " << recorded.join(' ').toStdString();
        EXPECT_EQ(ini.ReadString("Contents", "Include", ""), "*.*");
        EXPECT_EQ(ini.ReadString("Contents", "Modified", ""), "01/01/80");
        EXPECT_EQ(ini.ReadString("HowTo", "Rate", ""), c.rate);
        EXPECT_EQ(ini.ReadString("HowTo", "FullName", ""), "1");
        EXPECT_EQ(ini.ReadString("Update", "Mode", ""), "0");
        EXPECT_EQ(ini.ReadString("Update", "Frequency", ""), "0");
    }
}

// A self-extracting ZIP is no archive a job may rewrite: its definition names the plain archive
// that a rebuild makes in the default format, never the program itself.
TEST_F(ExtractDialogTest, KeepOnASelfExtractingZipNamesThePlainArchive)
{
    ASSERT_EQ(RunShell(Make("mkdir -p s && echo r > s/readme.txt && cd s && zip -q ../inner.zip readme.txt")), 0);
    // 512 bytes of an MZ header and zeros precede the zip; zip -A then adjusts its offsets so it
    // is read as a self-extracting ZIP.
    std::string program = "MZ" + std::string(510, '\0');
    program += test_support::ReadText(W("inner.zip"));
    std::ofstream(W("setup.exe"), std::ios::binary) << program;
    ASSERT_EQ(RunShell(Make("zip -q -A setup.exe")), 0);
    List(W("setup.exe"));
    ASSERT_EQ(u.ArcLister1.ArcType, engine::TArcType::ZipExe);
    fs::create_directories(W("sfx-out"));
    {
        auto f = Prepared(QString::fromStdString(W("sfx-out")));
        f->Keep->setChecked(true);
        f->ExtractClick();
    }
    platform::TIniFile ini(QString::fromStdString(W("setup.Qdx")));
    // The definition names setup.Zip with type Zip, not setup.exe, and has no HowTo section.
    EXPECT_EQ(ini.ReadString("Location", "File", ""), QString::fromStdString(W("setup.Zip")));
    EXPECT_EQ(ini.ReadString("Location", "Type", ""), "Zip");
    EXPECT_EQ(ini.ReadString("Contents", "File0", ""), QString::fromStdString(W("sfx-out/readme.txt")));
    EXPECT_FALSE(ini.SectionExists("HowTo"));
}

}  // namespace
