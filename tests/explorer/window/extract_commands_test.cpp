// The explorer's commands that take entries out of the open archive, driven offscreen over
// archives the peer tools make, with the scripted UI service and the recording launcher.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/executable_guard.h"
#include "operations/forms/extract_dialog.h"
#include "operations/forms/radio_group.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/work_folders.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

namespace {

namespace fs = std::filesystem;
using platform::RecordingLauncher;
using platform::ScriptedUiService;

using window_test::App;


// Returns the permission bits of the path: the 07777 mask keeps the setuid, setgid and sticky bits
// along with rwx, so a file made with mode 0755 gives 0755. lstat reports a symbolic link's own
// mode rather than its target's, and any lstat failure, such as a missing file, gives 0, which no
// expected mode in these tests equals.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Each test gets a fresh temp folder, with the four environment variables below pointed into it,
// the scripted UI and the recording launcher installed, and a shown window whose TempFolder is the
// work folders' temp.
class ExtractCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App() runs before any widget is built, since the window and its dialogs are created
        // further down.
        App();
        folder = std::make_unique<test_support::TempFolder>("parcelon-extract-cmd");
        root = folder->path();
        // The old values are recorded before anything is overwritten, and nullopt marks a variable
        // that was unset, so TearDown can unset it again instead of setting it to an empty value.
        for (const char* name : {"PARCELON_HOME", "PARCELON_CONFIG", "HOME", "XDG_DATA_HOME"}) {
            const char* old = ::getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // The folders exist before the variables name them, so nothing that reads the variables
        // finds a missing folder.
        fs::create_directories(root / "home/windows");
        fs::create_directories(root / "config");
        fs::create_directories(root / "work");
        ::setenv("PARCELON_HOME", (root / "home/windows").c_str(), 1);
        ::setenv("PARCELON_CONFIG", (root / "config").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        // Runs only after the variables point into root, so whatever folders it makes or resolves
        // from them belong to this test and not to the real home.
        platform::EnsureWorkFolders();
        // Copies made by View, Print, double click and Install are expected under this folder, as
        // temp + "/name".
        temp = platform::WorkFolderPaths().temp;
        // Both services are installed before the window is created, so every dialog, message, beep
        // and launch the window makes is scripted and recorded rather than shown or run.
        installedUi = std::make_unique<platform::ScopedUiService>(ui);
        installedLauncher = std::make_unique<platform::ScopedLauncher>(launcher);
        window = std::make_unique<TExplorer2>();
        window->TempFolder = temp;
        window->show();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the window goes first so it never outlives
        // the services it reports to, then the launcher and the UI service are uninstalled, the
        // environment is restored, and the folder is removed last.
        window.reset();
        installedLauncher.reset();
        installedUi.reset();
        for (const auto& [name, old] : saved) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        folder.reset();
    }
    // Runs the command in root/work with all its output thrown away. The braces group the whole
    // command, so the redirection covers every part of a chain joined with &&. A nonzero exit
    // fails with the command text attached.
    void Make(const std::string& cmd)
    {
        ASSERT_EQ(test_support::RunShell("cd " + test_support::Quote((root / "work").string()) + " && { " + cmd
                                         + "; } >/dev/null 2>&1"),
                  0)
            << cmd;
    }
    // Maps a name relative to the work folder to its absolute path, for example W("a.zip") gives
    // root + "/work/a.zip".
    std::string W(const std::string& rel) { return (root / "work" / rel).string(); }
    void Open(const std::string& archive)
    {
        // Opens the archive the way a click on it in the folder list does, then checks that the
        // engine's ArchiveName is exactly that path.
        window->OpenFolderListItem(QString::fromStdString(W(archive)));
        ASSERT_EQ(window->Unzipper().ArchiveName, W(archive));
    }
    // The list that shows the open archive's entries; its rows come from window->Rows().
    QTreeView* Contents() { return window->findChild<QTreeView*>("ExtListView1"); }
    // Selects the row whose folder (upper-cased, "" for the root) and name match.
    void Select(const std::string& folder, const std::string& name)
    {
        // The old selection is cleared first, so exactly one row ends up selected.
        Contents()->clearSelection();
        const TArchiveContentsModel& m = window->Rows();
        for (int r = 0; r < m.rowCount(); ++r) {
            // Both sides are upper-cased, so "docs/" matches a row whose Path is "DOCS/". The
            // first matching row wins, and it is also made the current index.
            if (Upper(m.Row(r).Path) == Upper(folder) && Upper(m.Row(r).Name) == Upper(name)) {
                Contents()->selectionModel()->select(m.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                Contents()->setCurrentIndex(m.index(r, 0));
                return;
            }
        }
        // Fails the test when no row matches, naming the folder and name that were sought.
        FAIL() << "no row " << folder << name;
    }
    void Trigger(const char* action) { window->findChild<QAction*>(action)->trigger(); }
    // Only the message-box calls from the UI service's record, in the order they were made; beeps
    // and dialogs are left out.
    std::vector<ScriptedUiService::Call> Messages() const { return ui.CallsOf(ScriptedUiService::Kind::Message); }

    std::unique_ptr<test_support::TempFolder> folder;
    fs::path root;
    QString temp;
    // Environment variable name mapped to its value before SetUp, or nullopt when it was unset.
    std::map<std::string, std::optional<std::string>> saved;
    // The services are members declared before their scoped installers, so they are destroyed
    // after them.
    ScriptedUiService ui;
    RecordingLauncher launcher;
    std::unique_ptr<platform::ScopedUiService> installedUi;
    std::unique_ptr<platform::ScopedLauncher> installedLauncher;
    std::unique_ptr<TExplorer2> window;
};

TEST_F(ExtractCommandsTest, ExtractPresetsTheDialogAndExtractsIntoTheChosenFolder)
{
    // The same two files, docs/readme.txt and main.c, are packed into a ZIP, an LZH and a TAR, so
    // one check runs over three formats.
    Make("mkdir -p s/docs && echo r > s/docs/readme.txt && echo m > s/main.c && cd s && zip -q -r ../a.zip ."
         " && jlha a ../a.lzh docs/readme.txt main.c && tar cf ../a.tar docs main.c");
    fs::create_directories(W("dest"));
    window->SetTreeFolder(QString::fromStdString(W("dest")));
    const struct {
        const char* archive;
        bool keep;
    } cases[] = {{"a.zip", true}, {"a.lzh", true}, {"a.tar", false}};
    for (const auto& c : cases) {
        Open(c.archive);
        // Set again before each run because a finished extraction moves the tree folder to the
        // output folder (checked at the end of the loop), and the dialog's folder combo is
        // expected to start at dest.
        window->SetTreeFolder(QString::fromStdString(W("dest")));
        bool asked = false;
        // The callback is handed the dialog in place of showing it, and the int it returns stands
        // for the dialog's result.
        ui.AnswerDialog([&](QDialog& d) {
            asked = true;
            auto& f = dynamic_cast<TForm6&>(d);
            EXPECT_EQ(f.windowTitle(), "Extract " + QString::fromStdString(W(c.archive)));
            EXPECT_EQ(f.Files->ItemIndex(), 1);
            EXPECT_TRUE(f.sklt->isReadOnly());
            EXPECT_EQ(f.Keep->isEnabled(), c.keep) << c.archive;
            // The folder preset is checked only after the form has been shown.
            f.show();
            EXPECT_EQ(f.IncCombo1->currentText(), QString::fromStdString(W("dest")));
            f.IncCombo1->setEditText(QString::fromStdString(W("out-")) + c.archive);
            // The output folder is created before ExtractClick, so the run extracts into an
            // existing folder.
            fs::create_directories(W(std::string("out-") + c.archive));
            f.ExtractClick();
            return f.result();
        });
        Trigger("Extract1");
        EXPECT_TRUE(asked) << c.archive;
        EXPECT_EQ(test_support::ReadText(W(std::string("out-") + c.archive + "/docs/readme.txt")), "r\n") << c.archive;
        // After a run the folder list follows the extraction into its output folder.
        EXPECT_EQ(window->TreeFolder(), QString::fromStdString(W(std::string("out-") + c.archive)));
    }
    // An archive with a definition beside it offers no "Keep the definition".
    std::ofstream(W("a.Qdx")) << "[Location]\nFile=" << W("a.zip") << "\n";
    // a.Qdx now sits beside a.zip and names it in its File= line, which is the case that disables
    // "Keep".
    Open("a.zip");
    ui.AnswerDialog([](QDialog& d) {
        EXPECT_FALSE(dynamic_cast<TForm6&>(d).Keep->isEnabled());
        // Rejecting the dialog extracts nothing, and no message box may appear.
        return int(QDialog::Rejected);
    });
    Trigger("Extract1");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ExtractCommandsTest, SelectedFilesTakeExactlyTheThousandsOfChosenRows)
{
    // Two folders of 2,000 same-named files; all of a/ and every fourth of b/ chosen.
    Make("mkdir a b && for i in $(seq 0 1999); do echo a$i > a/f$i.txt; echo b$i > b/f$i.txt; done"
         " && zip -q many.zip a/* b/*");
    Open("many.zip");
    const TArchiveContentsModel& m = window->Rows();
    QItemSelection chosen;
    for (int r = 0; r < m.rowCount(); ++r) {
        const TArchiveRow& row = m.Row(r);
        // Names are "f<n>.txt", so substr(1) of "f123.txt" is "123.txt", and stoi stops at the
        // dot, giving 123.
        const int n = std::stoi(row.Name.substr(1));
        // All 2,000 rows of a/ plus the 500 rows of b/ whose number is a multiple of 4 make the
        // 2,500 rows checked below.
        if (Upper(row.Path) == "A/" || n % 4 == 0)
            chosen.select(m.index(r, 0), m.index(r, 0));
    }
    // ClearAndSelect replaces any selection left by Open with exactly the chosen rows.
    Contents()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(Contents()->selectionModel()->selectedRows().size(), 2500);
    for (const bool folders : {true, false}) {
        const std::string out = W(folders ? "with-folders" : "flat");
        fs::create_directories(out);
        ui.AnswerDialog([&](QDialog& d) {
            auto& f = dynamic_cast<TForm6&>(d);
            // Item 0 of Files is the choice this test uses to extract only the selected rows, and
            // foldername decides whether each entry's stored folder is recreated.
            f.Files->SetItemIndex(0);
            f.foldername->setChecked(folders);
            f.IncCombo1->setEditText(QString::fromStdString(out));
            f.ExtractClick();
            return f.result();
        });
        Trigger("Extract1");
        // The engine's outcome for the run must be clean, with or without folders.
        EXPECT_TRUE(window->Unzipper().LastOutcome.Clean()) << folders;
        std::size_t files = 0;
        // Only regular files are counted, so the a/ and b/ folders made in the with-folders run do
        // not add to the total.
        for (const auto& e : fs::recursive_directory_iterator(out))
            files += e.is_regular_file();
        if (folders) {
            EXPECT_EQ(files, 2500u);
            for (int n = 0; n < 2000; ++n) {
                const std::string b = out + "/b/f" + std::to_string(n) + ".txt";
                ASSERT_EQ(test_support::ReadText(out + "/a/f" + std::to_string(n) + ".txt"), "a" + std::to_string(n) + "\n");
                // A b/ file exists exactly when it was chosen: for example f4.txt exists and
                // f5.txt does not.
                ASSERT_EQ(fs::exists(b), n % 4 == 0) << b;
            }
        } else {
            // Without folders the later chosen entry of a name wins; an unchosen one never does.
            EXPECT_EQ(files, 2000u);
            for (int n = 0; n < 2000; ++n)
                ASSERT_EQ(test_support::ReadText(out + "/f" + std::to_string(n) + ".txt"),
                          (n % 4 == 0 ? "b" : "a") + std::to_string(n) + "\n");
        }
    }
}

TEST_F(ExtractCommandsTest, TheFolderListShowsWhatChangedBehindItsBackAfterARefresh)
{
    fs::create_directories(W("shown"));
    std::ofstream(W("shown/old.txt")) << "old";
    // The folder list's model is a QFileSystemModel, which loads folders in the background.
    auto* model = qobject_cast<QFileSystemModel*>(window->findChild<QTreeView*>("PTShellList1")->model());
    const QString shown = QString::fromStdString(W("shown"));
    // The spy is attached before the folder is shown, so the directoryLoaded signal for it cannot
    // be missed.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    window->SetTreeFolder(shown);
    // The rows under the folder (asking the model for a path would add the file itself).
    auto listed = [&](const char* name) {
        // Rows are looked up under the folder's own index; model->index(path of a file) would make
        // the model add that file as a row.
        const QModelIndex folder = model->index(shown);
        for (int r = 0; r < model->rowCount(folder); ++r)
            if (model->fileName(model->index(r, 0, folder)) == name)
                return true;
        return false;
    };
    // The model's reading of the folder is over once it said so.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listed("old.txt") && loaded.contains(QVariantList{shown}); }, 10000));
    // A watch that misses the changes: only the refresh can show them.
    model->setOption(QFileSystemModel::DontWatchForChanges, true);
    std::ofstream(W("shown/new.txt")) << "new";
    fs::remove(W("shown/old.txt"));
    // Pending events are handled first, so the stale listing checked next is not just a result of
    // events that have not run yet.
    QCoreApplication::processEvents();
    ASSERT_TRUE(listed("old.txt"));
    ASSERT_FALSE(listed("new.txt"));
    // The explicit refresh has to show new.txt and drop old.txt even though the model no longer
    // watches the folder.
    window->WMRefreshFiles();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed("new.txt") && !listed("old.txt"); }, 5000));
    EXPECT_EQ(window->TreeFolder(), shown);
    // The refresh keeps the same folder as the list's root.
    EXPECT_EQ(window->findChild<QTreeView*>("PTShellList1")->rootIndex(), model->index(shown));
    // F5 in the folder list is the same refresh.
    fs::remove(W("shown/new.txt"));
    std::ofstream(W("shown/f5.txt")) << "f5";
    // The key press goes to the folder list itself, and it has to work even while watching is
    // still off.
    QTest::keyClick(window->findChild<QTreeView*>("PTShellList1"), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed("f5.txt") && !listed("new.txt"); }, 5000));
}

TEST_F(ExtractCommandsTest, ExtractionIntoTheShownFolderIsListedAtTheEndAndTheWatchComesBack)
{
    // Forty files e1.txt to e40.txt, zipped without a folder, so they land directly in the shown
    // folder.
    Make("mkdir s && for i in $(seq 1 40); do echo $i > s/e$i.txt; done && cd s && zip -q ../a.zip *");
    fs::create_directories(W("shown"));
    const QString shown = QString::fromStdString(W("shown"));
    window->SetTreeFolder(shown);
    auto* model = qobject_cast<QFileSystemModel*>(window->findChild<QTreeView*>("PTShellList1")->model());
    Open("a.zip");
    // The tree folder is set again after Open, so the folder list shows the extraction's target.
    window->SetTreeFolder(shown);
    // Waits until the model has fetched the whole folder, so later row counts measure only what
    // the extraction adds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->canFetchMore(model->index(shown)); }, 5000));
    std::optional<bool> pausedDuringRun;
    ui.AnswerDialog([&](QDialog& d) {
        auto& f = dynamic_cast<TForm6&>(d);
        f.IncCombo1->setEditText(shown);
        // The run lets its events through once it has begun.
        QTimer::singleShot(0, [&] { pausedDuringRun = model->testOption(QFileSystemModel::DontWatchForChanges); });
        f.ExtractClick();
        return f.result();
    });
    Trigger("Extract1");
    // Watching is off while the run goes on, it is back on afterwards, and the 40 new files are
    // listed.
    EXPECT_EQ(pausedDuringRun, std::optional<bool>(true));
    EXPECT_EQ(test_support::ReadText(W("shown/e40.txt")), "40\n");
    EXPECT_FALSE(model->testOption(QFileSystemModel::DontWatchForChanges));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(shown)) == 40; }, 5000));
    // Watching again: a file made afterwards appears by itself.
    std::ofstream(W("shown/later.txt")) << "later";
    // A file made after the run appears without any refresh, which proves the watch really is
    // back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(shown)) == 41; }, 5000));
}

TEST_F(ExtractCommandsTest, ViewShowsTheSelectedRowsOwnEntryAndNeverAnOlderCopy)
{
    // Both archives hold docs/readme.txt and src/readme.txt under one bare name, in opposite
    // orders, so picking the entry by name alone would give the wrong file in one of them.
    Make("mkdir -p s/docs s/src && echo 'docs readme' > s/docs/readme.txt && echo 'src readme' > s/src/readme.txt"
         " && cd s && zip -q ../v1.zip src/readme.txt docs/readme.txt && zip -q ../v2.zip docs/readme.txt src/readme.txt");
    for (const char* archive : {"v1.zip", "v2.zip"}) {
        Open(archive);
        for (const char* folder : {"docs/", "src/"}) {
            launcher.calls.clear();
            Select(folder, "readme.txt");
            Trigger("ViewwithNotepad1");
            ASSERT_EQ(launcher.calls.size(), 1u) << archive << folder;
            EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::OpenAsText);
            const std::string copy = launcher.calls[0].target.toStdString();
            // Each copy lands in Temp under its bare name, so docs/ and src/ share one path and
            // the content decides which entry was written.
            EXPECT_EQ(copy, (temp + "/readme.txt").toStdString()) << "the bare name in Temp";
            EXPECT_EQ(test_support::ReadText(copy), std::string(folder) == "docs/" ? "docs readme\n" : "src readme\n")
                << archive << folder;
            // The copy handed to the editor is readable and writable by its owner only.
            EXPECT_EQ(ModeOf(copy), 0600u);
        }
    }
    // After the Extract dialog left "never overwrite", View still shows the archive's version.
    window->Unzipper().SetOverwriteMode(1);
    std::ofstream((temp + "/readme.txt").toStdString()) << "stale";
    launcher.calls.clear();
    Select("docs/", "readme.txt");
    Trigger("ViewwithNotepad1");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(test_support::ReadText(launcher.calls[0].target.toStdString()), "docs readme\n");
    // The engine's overwrite mode is 1 again after View.
    EXPECT_EQ(window->Unzipper().OverwriteMode, 1) << "the dialog's choice is given back";

    // Nothing selected: only the beep.
    Contents()->clearSelection();
    // With nothing selected, View launches nothing and shows no message box; the only UI call is
    // exactly one beep.
    launcher.calls.clear();
    Trigger("ViewwithNotepad1");
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), 1u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ExtractCommandsTest, AnEntryThatDoesNotComeOutIsNotFoundAndTheOldCopyIsNotShown)
{
    // Bytes that do not compress, the same on every run.
    Make("mkdir s && python3 -c 'import random, sys; random.seed(4); sys.stdout.buffer.write(random.randbytes(4000))'"
         " > s/data.bin && cd s && zip -q -0 ../d.zip data.bin");
    std::string bytes = test_support::ReadText(W("d.zip"));
    const std::string data = test_support::ReadText(W("s/data.bin"));
    // One byte 2,000 bytes into the stored data is changed (an XOR with a nonzero value always
    // changes it), which damages the entry's contents without touching the archive's headers.
    bytes[bytes.find(data) + 2000] ^= 0x5a;
    std::ofstream(W("d.zip"), std::ios::binary) << bytes;
    Open("d.zip");
    // A stale copy sits where View and Print would write theirs.
    std::ofstream((temp + "/data.bin").toStdString()) << "stale";
    for (const char* command : {"ViewwithNotepad1", "Print2"}) {
        ui.calls.clear();
        launcher.calls.clear();
        // The engine's error box is answered with OK, and the window's own "not found" message
        // comes last.
        ui.AnswerMessage(platform::mrOk);  // the engine's error box
        Select("", "data.bin");
        Trigger(command);
        EXPECT_TRUE(launcher.calls.empty()) << command;
        ASSERT_FALSE(Messages().empty());
        // The row's caption as the list shows it.
        EXPECT_EQ(Messages().back().text, QString::fromStdString(window->Rows().Row(0).Name) + " not found") << command;
        EXPECT_EQ(Messages().back().text.toLower(), "data.bin not found");
        EXPECT_EQ(Messages().back().caption, "Parcelon");
        // The stale copy is gone after the failed run, so nothing old can be launched in its
        // place.
        EXPECT_FALSE(fs::exists((temp + "/data.bin").toStdString())) << "no stale copy is left to be taken";
    }
}

TEST_F(ExtractCommandsTest, PrintHandsTheCopyToThePrinter)
{
    // Print writes the copy into Temp under the entry's bare name and hands that path to the
    // launcher as a print request.
    Make("mkdir s && echo 'print me' > s/page.txt && cd s && zip -q ../p.zip page.txt");
    Open("p.zip");
    Select("", "page.txt");
    Trigger("Print2");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::Print);
    EXPECT_EQ(launcher.calls[0].target, temp + "/page.txt");
    EXPECT_EQ(test_support::ReadText((temp + "/page.txt").toStdString()), "print me\n");
}

TEST_F(ExtractCommandsTest, DoubleClickListsANestedArchiveAndOpensOtherFiles)
{
    // outer.zip holds nested.zip, which holds inner.txt, next to the plain note.txt.
    Make("mkdir -p in out && echo inner > in/inner.txt && cd in && zip -q ../out/nested.zip inner.txt && cd ../out"
         " && echo note > note.txt && zip -q ../outer.zip nested.zip note.txt");
    Open("outer.zip");
    const QString outer = QString::fromStdString(W("outer.zip"));
    Select("", "nested.zip");
    window->ExtListView1DblClick();
    // Double-clicking a nested archive copies it into Temp and opens that copy, so the contents
    // list shows its single entry.
    EXPECT_EQ(window->Unzipper().ArchiveName, (temp + "/nested.zip").toStdString());
    ASSERT_EQ(window->Rows().rowCount(), 1);
    EXPECT_EQ(Upper(window->Rows().Row(0).Name), "INNER.TXT");
    // MasterArchive keeps the outer archive's path, which is the way back that Parent uses.
    EXPECT_EQ(window->MasterArchive, outer);
    EXPECT_TRUE(window->findChild<QAction*>("Parent")->isVisible());
    // Listing a nested archive launches nothing.
    EXPECT_TRUE(launcher.calls.empty());

    // Parent reopens the master archive and clears MasterArchive.
    window->ParentClick();
    EXPECT_EQ(window->Unzipper().ArchiveName, outer.toStdString());
    EXPECT_EQ(window->Rows().rowCount(), 2);
    EXPECT_TRUE(window->MasterArchive.isEmpty());

    // A plain file: opened from Temp, the master forgotten; a second double click replaces the
    // copy with the archive's version.
    std::ofstream((temp + "/note.txt").toStdString()) << "changed by an editor";
    Select("", "note.txt");
    window->ExtListView1DblClick();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::Open);
    EXPECT_EQ(launcher.calls[0].target, temp + "/note.txt");
    // The file opens from Temp with Temp as its working folder, and it now holds the archive's
    // contents again.
    EXPECT_EQ(launcher.calls[0].workingDir, temp);
    EXPECT_EQ(test_support::ReadText((temp + "/note.txt").toStdString()), "note\n");
    EXPECT_TRUE(window->MasterArchive.isEmpty());
}

// The one entry of a GZIP file opens, views and prints as any entry does; a TAR inside is listed
// as a nested archive with the way back to the master file.
TEST_F(ExtractCommandsTest, TheEntryOfAGzipFileOpensViewsAndPrints)
{
    // gzip -n leaves out the stored name, so the single entry is named after the archive minus
    // ".gz".
    Make("mkdir -p t/docs && echo 'the readme' > t/docs/readme.txt && echo 'a note' > t/note.txt"
         " && tar -C t -cf docs.tar docs note.txt && gzip -n docs.tar");
    const QString master = QString::fromStdString(W("docs.tar.gz"));
    // Decompressing the same file separately gives the exact TAR bytes that the copy made by the
    // window must match.
    const std::string tarBytes = [&] {
        Make("gzip -dc docs.tar.gz > plain.tar");
        return test_support::ReadText(W("plain.tar"));
    }();
    Open("docs.tar.gz");
    ASSERT_EQ(window->Rows().rowCount(), 1);
    EXPECT_EQ(window->Rows().Row(0).Name, "docs.tar");
    // Without a stored name the entry is listed under the archive's own folder.
    const std::string folder = window->Rows().Row(0).Path;

    Select(folder, "docs.tar");
    Trigger("Openwithnotepad1");
    // The streamed text is only evaluated when the expectation fails, that is, when there is a
    // message, so front() is reached only when it exists.
    EXPECT_TRUE(Messages().empty()) << Messages().front().text.toStdString();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::OpenAsText);
    // The entry's copy is the decompressed TAR, under its bare name in Temp.
    EXPECT_EQ(launcher.calls[0].target, temp + "/docs.tar");
    EXPECT_TRUE(test_support::ReadText((temp + "/docs.tar").toStdString()) == tarBytes);

    launcher.calls.clear();
    Select(folder, "docs.tar");
    Trigger("Print2");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::Print);
    EXPECT_EQ(launcher.calls[0].target, temp + "/docs.tar");

    launcher.calls.clear();
    Select(folder, "docs.tar");
    window->ExtListView1DblClick();
    // A double click on the TAR entry lists it as a nested archive from its Temp copy, with the
    // .gz file as master.
    EXPECT_EQ(window->Unzipper().ArchiveName, (temp + "/docs.tar").toStdString());
    EXPECT_EQ(window->Rows().rowCount(), 2);
    EXPECT_EQ(window->MasterArchive, master);
    EXPECT_TRUE(window->findChild<QAction*>("Parent")->isVisible());
    EXPECT_TRUE(launcher.calls.empty());
    // Its files view in turn.
    Select("DOCS/", "readme.txt");
    Trigger("Openwithnotepad1");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(test_support::ReadText(launcher.calls[0].target.toStdString()), "the readme\n");

    window->ParentClick();
    // Parent returns to the .gz file, which lists its single entry again.
    EXPECT_EQ(window->Unzipper().ArchiveName, master.toStdString());
    EXPECT_EQ(window->Rows().rowCount(), 1);
}

TEST_F(ExtractCommandsTest, ProgramsAskBeforeTheyOpenAndTheirCopiesLoseTheExecBits)
{
    // A shell script and a copy of /bin/true, both mode 755, sit next to a plain text file.
    Make("mkdir s && printf '#!/bin/sh\\necho hi\\n' > s/run.sh && chmod 755 s/run.sh && cp /bin/true s/tool"
         " && chmod 755 s/tool && echo text > s/plain.txt && cd s && zip -q ../x.zip run.sh tool plain.txt");
    Open("x.zip");
    for (const char* name : {"run.sh", "tool"}) {
        // Each program is tried once answered No and once answered Yes.
        for (int answer : {platform::mrNo, platform::mrYes}) {
            ui.calls.clear();
            launcher.calls.clear();
            ui.AnswerMessage(answer);
            Select("", name);
            window->ExtListView1DblClick();
            const std::string copy = (temp + "/" + name).toStdString();
            ASSERT_EQ(Messages().size(), 1u) << name;
            // The question names the Temp copy and defaults to No; only a Yes launches anything.
            EXPECT_EQ(Messages()[0].text, guard::ExecutableQuestion(QString::fromStdString(copy)));
            EXPECT_EQ(Messages()[0].defaultButton, platform::mbNo);
            EXPECT_EQ(launcher.calls.size(), answer == platform::mrYes ? 1u : 0u) << name;
            // Whatever the answer, the copy has lost its exec bits and is left at 0600.
            EXPECT_EQ(ModeOf(copy), 0600u) << name;
        }
    }
    // View asks too; a plain text asks nothing.
    ui.calls.clear();
    launcher.calls.clear();
    Select("", "run.sh");
    Trigger("ViewwithNotepad1");
    // No answer is queued for this question, and the test expects it to end in no launch.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(launcher.calls.empty()) << "No by default";
    ui.calls.clear();
    Select("", "plain.txt");
    window->ExtListView1DblClick();
    // A plain text file opens at once, without a question.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(ExtractCommandsTest, InstallRunsOnlyTheSetupThisRunExtracted)
{
    // Both installers start with the MZ signature padded out to 64 bytes, followed by a word that
    // tells them apart.
    const std::string mz = "MZ" + std::string(62, '\0');
    fs::create_directories(W("s/disk1"));
    std::ofstream(W("s/disk1/SETUP.EXE"), std::ios::binary) << mz << "setup";
    std::ofstream(W("s/INSTALL.EXE"), std::ios::binary) << mz << "install";
    std::ofstream(W("s/readme.txt")) << "read me";
    // Stored without compression (-0), so each installer's word appears verbatim in the archive
    // bytes.
    Make("cd s && zip -q -0 ../i.zip disk1/SETUP.EXE INSTALL.EXE readme.txt");
    Open("i.zip");
    // Install is offered for this archive.
    EXPECT_TRUE(window->findChild<QAction*>("Install2")->isEnabled());
    // A stale SETUP.EXE in Temp must never be what runs.
    std::ofstream((temp + "/SETUP.EXE").toStdString()) << "stale";

    // The Yes answers the question asked before the installer runs.
    ui.AnswerMessage(platform::mrYes);
    Trigger("Install2");
    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& call = launcher.calls[0];
    EXPECT_EQ(call.kind, RecordingLauncher::Kind::Open);
    // The one listed last runs, from a fresh folder of its own inside Temp.
    EXPECT_EQ(QFileInfo(call.target).fileName(), "INSTALL.EXE");
    EXPECT_EQ(call.workingDir, QFileInfo(call.target).absolutePath());
    // The working folder is the installer's own folder, and it lies inside Temp.
    EXPECT_TRUE(call.workingDir.startsWith(temp + "/"));
    EXPECT_EQ(test_support::ReadText(call.target.toStdString()), mz + "install");
    // The whole archive is extracted flat into that folder, so disk1/SETUP.EXE sits beside
    // INSTALL.EXE and not under disk1/.
    EXPECT_TRUE(fs::exists((QFileInfo(call.target).absolutePath() + "/SETUP.EXE").toStdString())) << "flat";
    EXPECT_EQ(ModeOf(call.target.toStdString()), 0600u);
    ASSERT_EQ(Messages().size(), 1u) << "asked before it ran";
    EXPECT_EQ(Messages()[0].defaultButton, platform::mbNo);

    // The installer that does not come out (damaged) is not found, and nothing runs.
    std::string bytes = test_support::ReadText(W("i.zip"));
    // The search is case-sensitive, so the first "install" found is INSTALL.EXE's stored contents,
    // not its upper-case name; byte +2 is 's' (0x73), and XOR 0x20 turns it into 'S' (0x53).
    bytes[bytes.find("install") + 2] ^= 0x20;
    // The damaged bytes go to a new archive, leaving i.zip as it was.
    std::ofstream(W("i2.zip"), std::ios::binary) << bytes;
    Open("i2.zip");
    ui.calls.clear();
    launcher.calls.clear();
    ui.AnswerMessage(platform::mrOk);
    Trigger("Install2");
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_FALSE(Messages().empty());
    // The installer that fails to come out is reported as not found, whatever case its name is
    // shown in.
    EXPECT_EQ(Messages().back().text.toUpper(), "INSTALL.EXE NOT FOUND");

    // Leaving the window empties Temp, the installers' folders too.
    window->EmptyTempFolder();
    // Hidden entries are counted too, so any installer folder or dot-file left in Temp fails the
    // check.
    EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ExtractCommandsTest, ViewitOpensOnlyAPlainFileOfTheFolderList)
{
    fs::create_directories(W("list/folder"));
    std::ofstream(W("list/notes.txt")) << "notes";
    // A symbolic link with a .LNK name that points at notes.txt.
    fs::create_symlink(W("list/notes.txt"), W("list/short.LNK"));
    window->SetTreeFolder(QString::fromStdString(W("list")));
    auto* list = window->findChild<QTreeView*>("PTShellList1");
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    auto select = [&](const std::string& name) {
        list->clearSelection();
        const QModelIndex index = model->index(QString::fromStdString(W("list/" + name)));
        // An invalid index means the model has not listed the name yet.
        ASSERT_TRUE(index.isValid()) << name;
        list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // The model fills itself in the background.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->index(QString::fromStdString(W("list/short.LNK"))).isValid(); }, 10000));
    int beeps = 0;
    // A folder and a link each cause one more beep, so the running count of beeps goes up by one
    // per name.
    for (const char* name : {"folder", "short.LNK"}) {
        select(name);
        Trigger("Viewit");
        EXPECT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), static_cast<std::size_t>(++beeps)) << name;
    }
    // With nothing selected, Viewit also only beeps, and no launch happens.
    list->clearSelection();
    Trigger("Viewit");
    EXPECT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), static_cast<std::size_t>(++beeps));
    EXPECT_TRUE(launcher.calls.empty());
    select("notes.txt");
    // The file opened, the window posts itself the folder refresh.
    struct RefreshCounter : QObject {
        int posted = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts events whose type is QEvent::User plus WM_REFRESHFILES; returning false lets
            // each one reach the window as usual.
            posted += e->type() == QEvent::Type(int(QEvent::User) + TExplorer2::WM_REFRESHFILES);
            return false;
        }
    } refreshes;
    // The filter is installed before the trigger, and processEvents delivers the posted refresh
    // while the filter is still there.
    window->installEventFilter(&refreshes);
    Trigger("Viewit");
    QCoreApplication::processEvents();
    // Removed before refreshes goes out of scope at the end of the test.
    window->removeEventFilter(&refreshes);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::OpenAsText);
    EXPECT_EQ(launcher.calls[0].target, QString::fromStdString(W("list/notes.txt")));
    // Exactly one refresh is posted for the one file that was opened.
    EXPECT_EQ(refreshes.posted, 1);
}

// The file clicked in the folder list is what View with Notepad tests, whatever archive the
// window has open: a plain file beside an open archive opens, an archive does not; a file whose
// name is not UTF-8 goes to the editor under its bytes.
TEST_F(ExtractCommandsTest, ViewitTestsTheClickedFileNotTheOpenArchive)
{
    fs::create_directories(W("list"));
    std::ofstream(W("list/notes.txt")) << "notes";
    // The name carries the single byte 0xE9, which is not valid UTF-8 on its own.
    std::ofstream(W("list/caf\xe9.txt")) << "caf\xe9\n";
    Make("cd list && zip -q a.zip notes.txt");
    Open("list/a.zip");
    window->SetTreeFolder(QString::fromStdString(W("list")));
    auto* list = window->findChild<QTreeView*>("PTShellList1");
    // The display text that the list is expected to show for that file, written as é.
    const QString cafe = QString::fromUtf8("caf\u00e9.txt");
    auto shownRows = [&] { return list->model()->rowCount(list->rootIndex()); };
    // notes.txt, the non-UTF-8 file and a.zip make the three rows to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows() == 3; }, 20000));
    // Selects by display text and requires exactly one match, so a name that is shown differently
    // fails here instead of selecting nothing.
    auto select = [&](const QString& name) {
        list->selectionModel()->clearSelection();
        for (int row = 0; row < shownRows(); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == name)
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1) << name.toStdString();
    };
    const struct {
        QString name;
        std::string opened;  // "" for a beep
    } cases[] = {
        {"notes.txt", W("list/notes.txt")},
        {"a.zip", ""},
        {cafe, W("list/caf\xe9.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ui.calls.clear();
        launcher.calls.clear();
        select(c.name);
        Trigger("Viewit");
        // Whatever Viewit did, the archive opened earlier stays open.
        ASSERT_EQ(window->Unzipper().ArchiveName, W("list/a.zip"));
        if (c.opened.empty()) {
            EXPECT_EQ(ui.CallsOf(ScriptedUiService::Kind::Beep).size(), 1u);
            EXPECT_TRUE(launcher.calls.empty());
            continue;
        }
        EXPECT_TRUE(ui.CallsOf(ScriptedUiService::Kind::Beep).empty());
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].kind, RecordingLauncher::Kind::OpenAsText);
        // PathStdString gives the target's raw path bytes, so it is compared byte for byte with
        // the name on disk, 0xE9 included.
        EXPECT_EQ(platform::PathStdString(launcher.calls[0].target), c.opened);
    }
}

}  // namespace
