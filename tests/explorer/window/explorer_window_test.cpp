/*
 * Exercises the explorer main window end to end, one fresh window per test, over a private
 * temporary folder whose home and config paths are set through environment variables. Tests copy
 * fixture archives into that folder, call the window's click and list handlers directly, and then
 * check rows, status panels, enabled actions, recent-file lists and files on disk. A scripted UI
 * service installed in SetUp records every message, beep, file pick and dialog, and can answer
 * them ahead of time. The zip, zipinfo, unzip and lhasa command-line tools give an independent
 * view of what the window lists or writes.
 */
#include "explorer/host/explorer_link.h"
#include "explorer/window/explorer_window.h"
#include "explorer/forms/filter_dialog.h"
#include "explorer/forms/splash_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/recent_documents.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/temp_folder.h"
#include "tests/builders/shell.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

using window_test::App;

// Throws on a non-zero exit, so a failed setup step stops the test instead of leaving later
// assertions to fail for the wrong reason. Returns the command text itself, not its output.
std::string Shell(const std::string& command)
{
    if (test_support::RunShell(command) != 0)
        throw std::runtime_error("failed: " + command);
    return command;
}

// Entries of a zip that the contents list shows, as the zip tools list them.
int ZipFileCount(const QString& archive)
{
    // Files with data: empty files, like folders, are no rows.
    const std::string command = "zipinfo '" + archive.toStdString() + "' | awk '$1 ~ /^-/ && $4 > 0' | wc -l";
    std::string out;
    // In zipinfo's long listing, a first column starting with '-' marks a regular file and the
    // fourth column is its size. For example, a 5-byte text file counts and a 0-byte file does
    // not.
    if (test_support::RunShell(command, &out) != 0)
        throw std::runtime_error("cannot run zipinfo");
    // Stays -1 when the output holds no number. Callers compare the count with a row count, so -1
    // can only fail that comparison.
    int count = -1;
    if (std::sscanf(out.c_str(), "%d", &count) != 1)
        count = -1;
    return count;
}

// SetUp and TearDown fix the order in which the application, folder, environment, work folders and
// UI service come and go. Open builds the window each test works on.
class ExplorerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes sure an application object exists before any widget is built.
        App();
        folder.emplace("parcelon-explorer");
        root = folder->path();
        fs::create_directories(root / "home");
        fs::create_directories(root / "config");
        // Set after the folder exists so both variables point inside it. EnsureWorkFolders comes
        // after them so the work folders are created under this test's paths.
        env.emplace();
        env->Set("PARCELON_HOME", (root / "home").string());
        env->Set("PARCELON_CONFIG", (root / "config").string());
        platform::EnsureWorkFolders();
        // From here on, tests read ui.calls to see what the window asked of the user.
        installed = std::make_unique<platform::ScopedUiService>(ui);
    }
    void TearDown() override
    {
        // Reverse of SetUp. The window goes first, so whatever it does when destroyed still finds
        // the UI service, the environment and the folder in place.
        window.reset();
        installed.reset();
        env.reset();
        folder.reset();
    }
    // Replaces any window from an earlier Open in the same test. TempFolder is pointed at the work
    // folder's temp, which the closing test relies on.
    TExplorer2& Open()
    {
        window = std::make_unique<TExplorer2>();
        window->TempFolder = platform::WorkFolderPaths().temp;
        window->show();
        return *window;
    }
    // A fixture archive copied into this test's folder.
    QString Fixture(const std::string& relative)
    {
        // Only the file name is kept, so "arj/multi.a01" lands in root/archives next to multi.arj,
        // and the volumes of a multi-part set sit together.
        const fs::path target = root / "archives" / fs::path(relative).filename();
        fs::create_directories(target.parent_path());
        // Overwrites, because a test may ask for the same fixture twice, even while that archive
        // is open.
        fs::copy_file(fs::path(PARCELON_FIXTURES_DIR) / relative, target, fs::copy_options::overwrite_existing);
        return QString::fromStdString(target.string());
    }
    // Some names are actions and others are widgets, such as the filteron2 line edit, so actions
    // are tried first.
    bool Enabled(const char* name)
    {
        if (auto* a = window->findChild<QAction*>(name))
            return a->isEnabled();
        return window->findChild<QWidget*>(name)->isEnabled();
    }
    QString Panel(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    QString FilenamePanel() { return window->findChild<TEllipsisPanel*>("Filename")->GetCaption(); }

    // Held in optionals and pointers so that SetUp and TearDown, not declaration order, decide
    // when each one is built and destroyed.
    std::optional<test_support::TempFolder> folder;
    std::optional<test_support::ScopedEnv> env;
    fs::path root;
    platform::ScriptedUiService ui;
    std::unique_ptr<platform::ScopedUiService> installed;
    std::unique_ptr<TExplorer2> window;
};

TEST_F(ExplorerTest, ClickingAnArchiveOfEachFormatListsItAndEnablesWhatFits)
{
    // rows is -1 when the row count must match zipinfo's file count, and 0 when any positive count
    // will do. on and off name the actions and widgets that must be enabled or disabled for that
    // format.
    const struct {
        const char* fixture;
        int rows;
        std::vector<const char*> on;
        std::vector<const char*> off;
    } cases[] = {
        {"zip/normal.zip", -1, {"Add", "Delete", "Comment", "Extract", "View", "Makesfx", "Filteron", "Closeit", "Cut3", "Copy3", "filteron2"},
         {"Unsfx", "Paste3", "Install2", "Updatezf"}},
        {"lzh/level1.lzh", 0, {"Add", "Delete", "Extract", "Makesfx", "Closeit2"}, {"Comment", "Unsfx"}},
        {"arj/method1.arj", 0, {"Makesfx", "Extract", "Copy3", "Filteron"}, {"Add", "Delete", "Comment", "Cut3"}},
        {"arc/auto.arc", 0, {"Extract", "Filteron"}, {"Add", "Makesfx", "Comment"}},
        {"tar/ustar.tar", 0, {"Extract", "Closeit"}, {"Add", "Makesfx", "Delete"}},
        {"cab/mszip.cab", 0, {"Closeit", "Filteron"}, {"Extract", "Add", "Makesfx"}},
        {"zip/sfx.exe", 0, {"Unsfx", "Extract"}, {"Add", "Makesfx", "Comment"}},
        {"gz/digits.txt.gz", 0, {"Extract", "Closeit", "Filteron"}, {"Add", "Makesfx", "Comment", "Cut3"}},
        {"arj/multi.arj", 0, {"Makesfx", "Extract", "Copy3"}, {"Add", "Delete", "Unsfx"}},
    };
    Open();
    // The volumes of the multi-part ARJ set are copied first, so that multi.arj later finds them
    // beside it.
    for (const char* volume : {"arj/multi.a01", "arj/multi.a02", "arj/multi.a03"})
        Fixture(volume);
    for (const auto& c : cases) {
        const QString archive = Fixture(c.fixture);
        // All cases go through one window, so each listing replaces the one before it.
        window->OpenFolderListItem(archive);
        const int rows = window->Rows().rowCount();
        if (c.rows < 0) {
            EXPECT_EQ(rows, ZipFileCount(archive)) << c.fixture;
        }
        EXPECT_GT(rows, 0) << c.fixture;
        EXPECT_EQ(FilenamePanel(), archive) << c.fixture;
        EXPECT_EQ(Panel("files"), QString::number(rows)) << c.fixture;
        std::int64_t total = 0;
        for (const auto& row : window->Rows().Rows())
            total += row.Size;
        // The rounding itself is checked by hand-picked sizes below; here: the listed bytes' kilobytes.
        const QString kb = Panel("kb");
        ASSERT_TRUE(kb.endsWith(" kb")) << kb.toStdString();
        // The panel must be within 0.5 of total/1024 + 1. For example, 1536 bytes gives 2.5, so "2
        // kb" or "3 kb" both pass here; the exact rule is tested separately.
        EXPECT_LE(std::abs(kb.chopped(3).toDouble() - (total / 1024.0 + 1)), 0.5) << c.fixture;
        // Both recent-file lists put the newest archive first.
        EXPECT_EQ(window->MRUFileList(1)->Items().value(0), archive) << c.fixture;
        EXPECT_EQ(window->MRUFileList(2)->Items().value(0), archive) << c.fixture;
        EXPECT_TRUE(window->PopupAutoPopup()) << c.fixture;
        // The split value is 53 while an archive is listed and 100 once it is closed, as checked
        // after Close1Click below.
        EXPECT_EQ(window->ArchiveSplit(), 53) << c.fixture;
        EXPECT_TRUE(Enabled("Close1") && Enabled("Saveas1")) << c.fixture;
        for (const char* name : c.on)
            EXPECT_TRUE(Enabled(name)) << c.fixture << " " << name;
        for (const char* name : c.off)
            EXPECT_FALSE(Enabled(name)) << c.fixture << " " << name;
    }
    // None of the nine listings led to any message, beep or dialog.
    EXPECT_TRUE(ui.calls.empty());

    window->Close1Click();
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_EQ(window->ArchiveSplit(), 100);
    EXPECT_EQ(FilenamePanel(), "");
    for (const char* name : {"Closeit", "Closeit2", "Add", "Extract", "Filteron", "filteron2", "Close1"})
        EXPECT_FALSE(Enabled(name)) << name;
}

// A listed archive joins the desktop's recent documents; an archive opened from inside another
// one (a copy in Temp) does not.
TEST_F(ExplorerTest, AListedArchiveJoinsTheDesktopsRecentDocuments)
{
    Open();
    const QString archive = Fixture("zip/normal.zip");
    const std::string dir = (root / "archives").string();
    // Builds outer.zip holding a copy of normal.zip named inner.zip, then deletes the loose copy,
    // so the only inner.zip is the one inside outer.zip.
    Shell("cd '" + dir + "' && cp normal.zip inner.zip && zip -q outer.zip inner.zip && rm inner.zip");
    // Starts from no list at all, so the checks below see only what this test adds.
    QFile::remove(platform::RecentDocumentsFile());
    window->OpenFolderListItem(archive);
    // Re-reads the whole list on every call. A missing file reads as an empty string.
    auto recent = [] {
        QFile list(platform::RecentDocumentsFile());
        return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
    };
    EXPECT_TRUE(recent().contains("href=\"" + QUrl::fromLocalFile(archive).toString() + "\"")) << recent().toStdString();
    EXPECT_TRUE(recent().contains("name=\"Parcelon\""));
    const QString outer = QString::fromStdString(dir + "/outer.zip");
    window->OpenFolderListItem(outer);
    // Selects every entry and opens it by double-click, which opens the nested archive. A
    // non-empty MasterArchive shows that the inner archive is now listed.
    window->findChild<QTreeView*>("ExtListView1")->selectAll();
    window->ExtListView1DblClick();
    ASSERT_FALSE(window->MasterArchive.isEmpty()) << "the inner archive was not listed";
    EXPECT_TRUE(recent().contains("outer.zip"));
    EXPECT_FALSE(recent().contains("inner.zip"));
}

TEST_F(ExplorerTest, FoldersNonArchivesAndTheOpenArchiveAgainListNothing)
{
    Open();
    const QString archive = Fixture("zip/normal.zip");
    window->OpenFolderListItem(archive);
    const int all = window->Rows().rowCount();
    ASSERT_EQ(all, ZipFileCount(archive));
    // A folder path leaves the current listing as it is.
    window->OpenFolderListItem(QString::fromStdString(root.string()));
    EXPECT_EQ(window->Rows().rowCount(), all);
    // Only the rows are cleared, not the open archive. If the same path were listed again the rows
    // would come back, so 0 rows proves it was skipped.
    window->Rows().Clear();  // the same archive again is not listed again
    window->OpenFolderListItem(archive);
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_TRUE(window->PopupAutoPopup());
    std::ofstream(root / "plain.txt") << "just text";
    // A plain text file is not taken as an archive, so the panel still shows the previous archive.
    window->OpenFolderListItem(QString::fromStdString((root / "plain.txt").string()));
    EXPECT_EQ(FilenamePanel(), archive);
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(ExplorerTest, KilobytesAreWholeAndRoundHalfToEven)
{
    Open();
    const struct {
        int bytes;
        const char* kb;
    } cases[] = {{1, "1 kb"}, {1536, "2 kb"}, {2560, "4 kb"}, {5 * 1024 * 1024, "5121 kb"}};
    for (const auto& c : cases) {
        // Each size gets its own folder, so each k.zip holds exactly one file of that size.
        const fs::path folder = root / ("k" + std::to_string(c.bytes));
        fs::create_directories(folder);
        std::ofstream(folder / "f.bin") << std::string(static_cast<std::size_t>(c.bytes), 'k');
        Shell("cd '" + folder.string() + "' && zip -q -0 k.zip f.bin");
        window->OpenFolderListItem(QString::fromStdString((folder / "k.zip").string()));
        EXPECT_EQ(Panel("kb"), c.kb) << c.bytes;
    }
}

TEST_F(ExplorerTest, DefinitionBesideAnEmptyArchiveGoesOnlyAfterACleanListing)
{
    Open();
    // A zip holding only a folder entry lists no rows, cleanly.
    fs::create_directories(root / "only");
    // A recursive zip of an empty folder stores only the folder entry, so the archive lists no
    // rows.
    Shell("cd '" + root.string() + "' && zip -q -r empty.zip only");
    const fs::path empty = root / "empty.zip";
    // A definition file with the archive's stem and the .Qdx extension, placed beside it.
    std::ofstream(root / "empty.Qdx") << "[Job]\n";
    // Opened through the recent-file click path, which reports the empty archive and then removes
    // the definition.
    window->MRUFileList1MRUItemClick(QString::fromStdString(empty.string()));
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, "This file is empty");
    EXPECT_EQ(ui.calls[0].caption, "Parcelon");
    EXPECT_FALSE(fs::exists(root / "empty.Qdx"));
    EXPECT_FALSE(Enabled("Closeit"));

    // A damaged archive also lists nothing, but proves nothing: its definition stays.
    const fs::path broken = root / "broken.zip";
    // Starts with zip's local-header signature so it looks like a zip, then filler bytes that
    // cannot be read as one.
    std::ofstream(broken, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(40, '\x7f');
    std::ofstream(root / "broken.Qdx") << "[Job]\n";
    window->MRUFileList1MRUItemClick(QString::fromStdString(broken.string()));
    EXPECT_TRUE(fs::exists(root / "broken.Qdx"));
    EXPECT_EQ(window->Rows().rowCount(), 0);
}

TEST_F(ExplorerTest, RecentArchivesMissingFilesAndPickit)
{
    Open();
    // A recent entry whose file is gone gives one error message naming the full path.
    window->MRUFileList1MRUItemClick(QString::fromStdString((root / "gone.zip").string()));
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, "File " + QString::fromStdString((root / "gone.zip").string()) + " not found");
    EXPECT_EQ(ui.calls[0].icon, platform::MsgIcon::Error);

    const QString first = Fixture("zip/normal.zip");
    const QString second = Fixture("lzh/level1.lzh");
    window->OpenFolderListItem(first);
    window->OpenFolderListItem(second);  // now second, first
    EXPECT_EQ(window->MRUFileList(1)->Items(), (QStringList{second, first}));
    // Pickit walks the recent list from the entry after the one that is open and wraps around to
    // the top.
    window->PickitClick();  // the item after the open one
    EXPECT_EQ(FilenamePanel(), first);
    window->PickitClick();  // after the last: back to the top
    EXPECT_EQ(FilenamePanel(), second);
    fs::remove(first.toStdString());
    fs::remove(second.toStdString());
    ui.calls.clear();
    // Both files are deleted, so no recent entry exists on disk and the only reaction is a beep.
    window->PickitClick();  // nothing left that exists: a beep only
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].kind, platform::ScriptedUiService::Kind::Beep);
}

TEST_F(ExplorerTest, OpenDialogListsTheChosenArchive)
{
    Open();
    const QString archive = Fixture("arj/method1.arj");
    // Queues the path that the next file pick returns.
    ui.AnswerFile(archive);
    window->Open1Click();
    const auto picks = ui.CallsOf(platform::ScriptedUiService::Kind::OpenFile);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].caption, "Open");
    EXPECT_TRUE(picks[0].file.mustExist);
    EXPECT_EQ(picks[0].file.defaultExt, "Zip");
    const int all = window->Rows().rowCount();
    EXPECT_GT(all, 0);
    EXPECT_EQ(FilenamePanel(), archive);
    // No answer is queued this time, so the pick comes back empty and the listing stays.
    window->Open1Click();  // cancelled: nothing changes
    EXPECT_EQ(window->Rows().rowCount(), all);
}

TEST_F(ExplorerTest, ArchiveFilterThroughTheDialogAndTheEdit)
{
    Open();
    // With no archive listed, the filter button does nothing at all.
    window->FilterClick();  // no archive: nothing
    EXPECT_TRUE(ui.calls.empty());
    window->OpenFolderListItem(Fixture("zip/normal.zip"));
    const int all = window->Rows().rowCount();
    // Fixture copies the same file to the same path again, so the count still describes the listed
    // archive.
    ASSERT_EQ(all, ZipFileCount(Fixture("zip/normal.zip")));

    // The callback runs on the filter dialog when it opens. It checks the defaults, enters a
    // pattern, unticks Permanent and accepts.
    ui.AnswerDialog([](QDialog& d) {
        auto& form = static_cast<Tfilterform&>(d);
        EXPECT_EQ(form.Edit1->text(), "*.*");
        EXPECT_TRUE(form.Permanent->isChecked());
        form.Edit1->setText("*.txt");
        form.Permanent->setChecked(false);
        return int(QDialog::Accepted);
    });
    window->FilterClick();
    const int txtRows = window->Rows().rowCount();
    EXPECT_GT(txtRows, 0);
    EXPECT_LT(txtRows, all);
    for (const auto& row : window->Rows().Rows())
        EXPECT_TRUE(QString::fromStdString(row.Name).endsWith(".txt", Qt::CaseInsensitive)) << row.Name;
    auto* edit = window->findChild<QLineEdit*>("filteron2");
    EXPECT_EQ(edit->text(), "*.txt");
    // False because Permanent was unticked in the dialog.
    EXPECT_FALSE(window->ArchiveFilterKept);
    EXPECT_TRUE(window->findChild<QAction*>("Unfilter2")->isVisible());

    // With a filter already set, the button clears it instead of opening the dialog.
    window->FilterClick();  // with a filter set the button unfilters
    EXPECT_EQ(window->Rows().rowCount(), all);
    EXPECT_EQ(edit->text(), "*.*");

    // The filter is "*.*" again, so this click opens the dialog. Rejecting it leaves the listing
    // unchanged.
    ui.AnswerDialog(QDialog::Rejected);
    window->FilterClick();
    EXPECT_EQ(window->Rows().rowCount(), all);

    edit->setText("digits*");
    // Leaving the edit applies its text. "digits*" matches a single entry, and a filter set this
    // way is kept.
    window->filteron2Exit();
    EXPECT_EQ(window->Rows().rowCount(), 1);
    EXPECT_TRUE(window->ArchiveFilterKept);
    // An empty edit turns back into "*.*" and lists everything.
    edit->setText("");
    window->filteron2Exit();
    EXPECT_EQ(edit->text(), "*.*");
    EXPECT_EQ(window->Rows().rowCount(), all);

    // A pattern that matches nothing produces a message as the most recent UI call.
    edit->setText("*.nothing");
    window->filteron2Exit();
    ASSERT_FALSE(ui.calls.empty());
    EXPECT_EQ(ui.calls.back().text, "No files found");
}

TEST_F(ExplorerTest, FilterDialogOkWithNothingMeansEverything)
{
    // The dialog is built on its own, without the window.
    App();
    Tfilterform form;
    EXPECT_EQ(form.windowTitle(), "Filter");
    EXPECT_TRUE(form.Permanent->isChecked());
    form.Edit1->clear();
    form.show();
    // OK on an empty pattern turns it into "*.*". Cancel leaves the typed text as it was.
    QTest::mouseClick(form.ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Edit1->text(), "*.*");
    form.Edit1->setText("*.doc");
    form.show();
    QTest::mouseClick(form.cancel, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.Edit1->text(), "*.doc");
}

TEST_F(ExplorerTest, AboutBoxShowsItsOkButtonTheSplashDoesNot)
{
    // isVisibleTo reports whether the button would show with its parent, so it works before the
    // form is ever shown.
    TSplash splash;
    EXPECT_FALSE(splash.Button1->isVisibleTo(&splash));
    Open();
    // The About box is the same form, recognised by its object name, but with its button showing.
    ui.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "Splash");
        EXPECT_TRUE(d.findChild<QPushButton*>("Button1")->isVisibleTo(&d));
        return int(QDialog::Rejected);
    });
    window->About1Click();
    EXPECT_EQ(ui.CallsOf(platform::ScriptedUiService::Kind::Dialog).size(), 1u);
}

TEST_F(ExplorerTest, GeometryAndToolbarLayoutSurviveARestart)
{
    Open();
    // The second Open below builds a new window, so whatever it shows must come from what the
    // first window kept when it closed.
    window->setGeometry(40, 50, 700, 420);
    window->findChild<QToolBar*>("HelpTb")->hide();
    window->addToolBar(Qt::BottomToolBarArea, window->findChild<QToolBar*>("Archivetb"));
    window->close();
    window.reset();

    Open();
    EXPECT_EQ(window->geometry().size(), QSize(700, 420));
    EXPECT_TRUE(window->findChild<QToolBar*>("HelpTb")->isHidden());
    // The Help3 action's check mark follows the HelpTb toolbar's visibility.
    EXPECT_FALSE(window->findChild<QAction*>("Help3")->isChecked());
    EXPECT_EQ(window->toolBarArea(window->findChild<QToolBar*>("Archivetb")), Qt::BottomToolBarArea);
    EXPECT_EQ(window->toolBarArea(window->findChild<QToolBar*>("FilesTb")), Qt::TopToolBarArea);

    window->showMaximized();
    window->close();
    window.reset();
    Open();
    // Either the reported maximized flag or the state bit is accepted.
    EXPECT_TRUE(window->isMaximized() || (window->windowState() & Qt::WindowMaximized));
}

TEST_F(ExplorerTest, ClosingEmptiesTheWorkTempFolderAndNothingOutsideIt)
{
    Open();
    const fs::path temp = platform::WorkFolderPaths().temp.toStdString();
    // Covers a plain file, a hidden file, a folder with contents, and a file outside Temp.
    std::ofstream(temp / "a.tmp") << "x";
    std::ofstream(temp / ".hidden.tmp") << "x";
    fs::create_directories(temp / "Install-1");
    std::ofstream(temp / "Install-1" / "inner.txt") << "x";
    std::ofstream(root / "outside.txt") << "x";
    // A link in Temp goes itself; what it points at stays.
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "kept.txt") << "x";
    // The link sits in Temp and points at a folder outside it.
    fs::create_directory_symlink(root / "elsewhere", temp / "link");
    window->close();
    EXPECT_FALSE(fs::exists(temp / "a.tmp"));
    EXPECT_FALSE(fs::exists(temp / ".hidden.tmp"));
    EXPECT_FALSE(fs::exists(temp / "Install-1")) << "subfolders go too";
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "kept.txt"));
    EXPECT_TRUE(fs::exists(root / "outside.txt"));

    // A Temp folder that is not the work folder's is never emptied.
    Open();
    // A TempFolder other than the work folder's temp is left alone on close, so root and its files
    // survive.
    window->TempFolder = QString::fromStdString(root.string());
    window->close();
    EXPECT_TRUE(fs::exists(root / "outside.txt"));
}

TEST_F(ExplorerTest, LayoutNamesCaptionsAndShortcuts)
{
    Open();
    // The expected title ends in a space.
    EXPECT_EQ(window->windowTitle(), "Parcelnav ");
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {"Exit1", "&Exit", "Ctrl+Alt+X"}, {"Cut1", "Cut", "Ctrl+X"}, {"Extract1", "&Extract", "Ctrl+E"},
        {"Add2", "&Add", "Ctrl+Ins"}, {"AddcommenttoZip1", "Add  c&omment to Zip", "Ctrl+O"},
        {"Refresh1", "&Refresh", "F5"}, {"Help4", "Help", "F1"}, {"Filter", "Filter", "Ctrl+F"},
        {"Unfilter2", "Unfilter", "Ctrl+U"}, {"ViewwithNotepad1", "&View with Notepad", "Ctrl+N"},
    };
    for (const auto& item : items) {
        auto* action = window->findChild<QAction*>(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.caption) << item.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut)) << item.name;
    }
    for (const char* name : {"FilesTb", "Toolstb", "HelpTb", "Foldertb", "Archivetb"})
        EXPECT_NE(window->findChild<QToolBar*>(name), nullptr) << name;
    EXPECT_EQ(window->findChild<QAction*>("Pickit")->toolTip(), "Previous used archives files");
    EXPECT_EQ(window->findChild<QAction*>("Comment")->toolTip(), "Add or view comment  to archive file");
    EXPECT_EQ(window->findChild<QLineEdit*>("filteron2")->toolTip(), "Filter in use on archive file");
    for (const char* name : {"PTShellTree1", "PTShellList1", "ExtListView1", "ExtListView2", "PTShellCombo1",
                             "Filename", "nbr", "files", "kb", "Closeit", "backtoexplorer", "find", "nextfile"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    // The archive contents model has seven columns.
    EXPECT_EQ(window->Rows().columnCount(), 7);
}

// Entries of a zip as the zip tools list them, files only.
QStringList ZipEntries(const fs::path& archive)
{
    // -1 prints bare names, one per line. grep drops the folder entries, whose names end in '/'.
    const std::string command = "zipinfo -1 '" + archive.string() + "' | grep -v '/$'";
    const QString out = QString::fromStdString(test_support::ShellOutput(command));
    QStringList names;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
        names << line.trimmed();
    return names;
}

TEST_F(ExplorerTest, CommandLineListsAnArchiveAndPacksEverythingElse)
{
    // HOME is moved into the test folder because the temporary archives are written to the home
    // folder. It is restored at the end.
    const QByteArray oldHome = qgetenv("HOME");
    const fs::path home = root / "user";
    fs::create_directories(home);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    Open();

    // An archive is listed with the tree on its folder; a folder or plain file is no archive.
    fs::create_directories(root / "pack" / "sub");
    std::ofstream(root / "pack" / "a.txt") << "alpha";
    std::ofstream(root / "pack" / "sub" / "b.txt") << "bravo";
    std::ofstream(root / "pack" / "sub" / "c.txt") << "charlie";
    // A plain file, a folder and an empty path each return false and list nothing.
    EXPECT_FALSE(window->ListCommandLineArchive(QString::fromStdString((root / "pack" / "a.txt").string())));
    EXPECT_FALSE(window->ListCommandLineArchive(QString::fromStdString((root / "pack").string())));
    EXPECT_FALSE(window->ListCommandLineArchive(QString()));
    EXPECT_EQ(window->Rows().rowCount(), 0);
    const QString archive = Fixture("arj/method1.arj");
    ASSERT_TRUE(window->ListCommandLineArchive(archive));
    EXPECT_GT(window->Rows().rowCount(), 0);
    EXPECT_EQ(FilenamePanel(), archive);
    EXPECT_EQ(window->TreeFolder(), QFileInfo(archive).absolutePath());

    // The rest goes into a new temporary archive in the home folder, folders with what is in them.
    int statusShown = 0;
    // Counts each progress window named Statusform as it is shown. Returning false lets every
    // event go on as normal.
    struct ShowCounter : QObject {
        int& count;
        explicit ShowCounter(int& c) : count(c) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->objectName() == "Statusform")
                ++count;
            return false;
        }
    } counter(statusShown);
    qApp->installEventFilter(&counter);
    // The empty path adds nothing. The three entries come from a.txt and the two files inside sub.
    const QStringList sources = {QString::fromStdString((root / "pack" / "a.txt").string()),
                                 QString::fromStdString((root / "pack" / "sub").string()), QString()};
    window->DragParam(sources);
    const fs::path zip = home / "Temporary Zip File.ZIP";
    ASSERT_TRUE(fs::exists(zip));
    // unzip tests the archive and exits non-zero if it is damaged, which makes Shell throw.
    Shell("unzip -tq '" + zip.string() + "' >/dev/null");
    const QStringList stored = ZipEntries(zip);
    EXPECT_EQ(stored.size(), 3) << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.filter("sub/c.txt").size() == 1) << stored.join(' ').toStdString();
    EXPECT_EQ(FilenamePanel(), QString::fromStdString(zip.string()));
    EXPECT_EQ(window->Rows().rowCount(), 3);
    // The first archive is kept, so the second pack is named with "(2)".
    window->DragParam(sources);  // the first one stays; the next takes the next free name
    EXPECT_TRUE(fs::exists(home / "Temporary Zip File(2).ZIP"));

    // With LHA as the default format, an LHA archive that lhasa accepts.
    {
        // Writes Lha as the default format under the .Default user key. The block ends the
        // registry object before the next pack.
        platform::TRegistry reg(platform::HKEY_USERS);
        reg.OpenKey("\\.Default\\Software\\Parcelon\\Format", true);
        reg.WriteString("Default", "Lha");
    }
    window->DragParam(sources);
    const fs::path lzh = home / "Temporary Lha File.LZH";
    ASSERT_TRUE(fs::exists(lzh));
    Shell("lhasa t '" + lzh.string() + "' >/dev/null");
    EXPECT_EQ(window->Rows().rowCount(), 3);
    EXPECT_EQ(FilenamePanel(), QString::fromStdString(lzh.string()));
    // Each pack is a run like any other: its progress window, then its closing message.
    QStringList closing;
    for (const auto& c : ui.CallsOf(platform::ScriptedUiService::Kind::Message))
        closing << c.text;
    const auto added = [](const fs::path& p) { return "File(s) has been added to " + QString::fromStdString(p.string()); };
    // One closing message per pack, in the order the packs were made.
    EXPECT_EQ(closing, (QStringList{added(zip), added(home / "Temporary Zip File(2).ZIP"), added(lzh)}));
    EXPECT_EQ(statusShown, 3);
    qApp->removeEventFilter(&counter);
    qputenv("HOME", oldHome);
}

TEST_F(ExplorerTest, AnArchiveListedBeforeTheFirstShowIsInViewOnceShown)
{
    // The program lists the command line's archive while the window is still hidden; the first
    // show hides the archive pane, so the restore must bring it back.
    std::unique_ptr<ExplorerLink> link(CreateExplorerWindow());
    ASSERT_TRUE(link->OpenArchive(Fixture("zip/normal.zip")));
    EXPECT_FALSE(link->Window()->isVisible());
    link->Restore();
    // Lets the show and its layout finish, so visibility and height are real values.
    QApplication::processEvents();
    auto* view = link->Window()->findChild<QWidget*>("ExtListView1");
    EXPECT_TRUE(view->isVisible());
    EXPECT_GT(view->height(), 100);
    EXPECT_EQ(static_cast<TExplorer2*>(link->Window())->ArchiveSplit(), 53);
    EXPECT_FALSE(link->OpenArchive(QString::fromStdString(root.string())));  // a folder: no archive
}

TEST_F(ExplorerTest, FavouritesAreArchivesAShortcutPointsAt)
{
    Open();
    window->FavoritesFolder = QString::fromStdString((root / "favorites").string());
    fs::create_directories(root / "favorites" / "deeper");
    const QString archive = Fixture("arj/method1.arj");
    window->OpenFolderListItem(archive);
    EXPECT_FALSE(Enabled("Showproperties1"));
    // Closed first, because listing the archive that is already open does nothing.
    window->Close1Click();
    // The shortcut's target is compared without regard to case, as the system's were.
    fs::create_symlink(archive.toUpper().toStdString(), root / "favorites" / "deeper" / "Method1.lnk");
    window->OpenFolderListItem(archive);
    EXPECT_TRUE(Enabled("Showproperties1"));
}

}  // namespace

namespace {

TEST_F(ExplorerTest, ArchiveDialogCommandsOpenTheirDialogs)
{
    using Kind = platform::ScriptedUiService::Kind;
    Open();
    // For each dialog, the recorded text is the form's object name and the caption is its window
    // title.
    window->findChild<QAction*>("New1")->trigger();
    auto dialogs = ui.CallsOf(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "NewForm");
    EXPECT_EQ(dialogs[0].caption, "New Archive file");
    // With no archive open, Add, Delete and the comment do nothing.
    window->Add1Click();
    window->DeleteClick();
    window->Addacomment1Click();
    EXPECT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);

    const QString archive = Fixture("zip/normal.zip");
    window->OpenFolderListItem(archive);
    // The dialogs are recorded in trigger order: comment, delete, then add.
    window->findChild<QAction*>("AddcommenttoZip1")->trigger();
    window->findChild<QAction*>("Delete")->trigger();
    window->findChild<QAction*>("Add")->trigger();
    dialogs = ui.CallsOf(Kind::Dialog);
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[1].text, "Form4");
    EXPECT_EQ(dialogs[1].caption, "Add comments to normal.zip");
    EXPECT_EQ(dialogs[2].text, "Deleteform");
    EXPECT_EQ(dialogs[2].caption, "Delete  " + archive);
    EXPECT_EQ(dialogs[3].text, "NewForm");
    EXPECT_EQ(dialogs[3].caption, "Add to");
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

}  // namespace
