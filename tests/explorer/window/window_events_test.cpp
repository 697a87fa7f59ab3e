/*
 * Drives a real TExplorer2 window inside a throwaway home, config and work tree, checking its
 * drag, drop, key, download-watch and message handling. A ScriptedUiService records every message,
 * beep and dialog and plays back scripted answers, while a RecordingLauncher captures what would
 * have been opened. Test archives are built with command-line archivers through Sh. Each test then
 * either calls a window handler directly or sends synthetic Qt events. It checks the files on
 * disk, the Filename panel caption, the contents rows, the recent-file lists and the recorded
 * calls. The fixture must build the application, environment, work folders and service hooks
 * before the window, and must destroy the window first.
 */
#include "explorer/host/application_exceptions.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/status_form.h"
#include "platform/core/folder_watcher.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "tests/builders/scoped_env.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/explorer/window/window_test_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QLineEdit>
#include <QFile>
#include <QFileSystemModel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using Kind = platform::ScriptedUiService::Kind;

namespace {

using window_test::App;

// Runs a shell command and returns its standard output. Any nonzero exit throws, which fails the
// test and names the command, so calls such as "unzip -tq" act as assertions.
std::string Sh(const std::string& command)
{
    std::string out;
    if (test_support::RunShell(command, &out) != 0)
        throw std::runtime_error("failed: " + command);
    return out;
}

// Quotes a path for the shell, so a name with spaces such as "Temporary Zip File.ZIP" stays one
// argument. Unlike the fixture helper of the same name elsewhere, this one turns a QString into a
// quoted std::string.
std::string Q(const QString& s) { return test_support::Quote(s.toStdString()); }

// Counts the messages the window posts to itself.
class PostedCounter : public QObject {
public:
    // Running totals that are never reset, so a test installs a fresh counter at the point where
    // counting should start.
    int archiveGone = 0, refreshTree = 0;
    // The window's posted messages arrive as custom events numbered QEvent::User plus the message
    // constant. Returning false lets every event still reach the window, so the filter only
    // observes.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Type(int(QEvent::User) + TExplorer2::WM_ARCHIVEGONE))
            ++archiveGone;
        if (e->type() == QEvent::Type(int(QEvent::User) + TExplorer2::WM_REFRESHTREE))
            ++refreshTree;
        return false;
    }
};

class WindowEvents : public ::testing::Test {
protected:
    test_support::ScopedEnv env;
    void SetUp() override
    {
        // The QApplication must exist before any widget, so App() comes before the window and the
        // folder-list models are built.
        App();
        folder.emplace("parcelon-events");
        root = QString::fromStdString(folder->path().string());
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/config");
        QDir().mkpath(root + "/work");
        // Home and config are pointed into the temporary folder before EnsureWorkFolders and
        // WriteFirstRunDefaults run, so the folders and settings they create, and everything the
        // window saves later, stay inside it.
        env.Set("PARCELON_HOME", (root + "/home").toStdString());
        env.Set("PARCELON_CONFIG", (root + "/config").toStdString());
        platform::EnsureWorkFolders();
        WriteFirstRunDefaults();
        // The UI service and launcher hooks are installed before the window is constructed, so
        // even its start-up messages and launches are recorded rather than shown or run.
        installed.emplace(ui);
        launching.emplace(launcher);
        window = std::make_unique<TExplorer2>();
        // The window's temporary folder is taken from the work folders made above; it is set
        // before show() so nothing the window does on showing writes elsewhere.
        window->TempFolder = platform::WorkFolderPaths().temp;
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the recorders are still installed, so anything it says or
        // saves on closing is caught. The temporary tree is removed last, once nothing uses it.
        window.reset();
        launching.reset();
        installed.reset();
        folder.reset();
    }
    QString Work(const QString& name) const { return root + "/work/" + name; }
    void Write(const QString& name, const std::string& text) const
    {
        // std::ofstream does not create folders, so the parent folders are made first; an existing
        // file is overwritten.
        QDir().mkpath(QFileInfo(Work(name)).path());
        std::ofstream(Work(name).toStdString()) << text;
    }
    // An archive made by a peer tool from files a.txt and sub/b.txt in work/src.
    QString MakeArchive(const QString& name, const std::string& tool)
    {
        Write("src/a.txt", "alpha\n");
        Write("src/sub/b.txt", "bravo bravo\n");
        // Files are named relative to work/src, so the archive stores "sub/b.txt" with its folder.
        // For example, tool "zip -q" and name "a.zip" run zip -q '<root>/work/a.zip' a.txt
        // sub/b.txt. Output is discarded; only the exit status matters.
        Sh("cd " + Q(Work("src")) + " && " + tool + " " + Q(Work(name)) + " a.txt sub/b.txt >/dev/null 2>&1");
        return Work(name);
    }
    // The Filename panel's caption is how these tests tell which archive is open; it is empty when
    // none is.
    QString Shown() const { return window->findChild<TEllipsisPanel*>("Filename")->GetCaption(); }
    QTreeView* View(const char* name) const { return window->findChild<QTreeView*>(name); }
    void SelectAllRows() { View("ExtListView1")->selectAll(); }
    // The ASSERT_EQ ends only this helper, not the calling test, so a failed open shows up as this
    // failure followed by whatever checks come after.
    void OpenArchive(const QString& path)
    {
        window->OpenFolderListItem(path);
        ASSERT_EQ(Shown(), path);
    }
    void SelectInFolderList(const QStringList& paths)
    {
        auto* list = View("PTShellList1");
        auto* model = static_cast<QFileSystemModel*>(list->model());
        // Old selection is cleared so only the given paths end up selected, each as a whole row. A
        // path the background-loading model has not read yet gives an invalid index and fails the
        // assertion; callers wait with FolderListShows first.
        list->clearSelection();
        for (const QString& p : paths) {
            const QModelIndex i = model->index(p);
            ASSERT_TRUE(i.isValid()) << p.toStdString();
            list->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // True once the folder list shows the folder and these names among its rows (it reads
    // folders in the background), waiting up to 10 s.
    bool FolderListShows(const QString& folder, const QStringList& names = {}) const
    {
        auto* list = View("PTShellList1");
        auto* model = static_cast<QFileSystemModel*>(list->model());
        // qWaitFor keeps processing events while it polls, which QFileSystemModel needs in order
        // to finish reading the folder. Inside the lambda, the local `root` index hides the
        // fixture's `root` string. With no names given, only the shown folder is checked.
        return QTest::qWaitFor(
            [&] {
                const QModelIndex root = list->rootIndex();
                if (model->filePath(root) != folder)
                    return false;
                QStringList rows;
                for (int r = 0; r < model->rowCount(root); ++r)
                    rows << model->fileName(model->index(r, 0, root));
                for (const QString& name : names)
                    if (!rows.contains(name))
                        return false;
                return true;
            },
            10000);
    }
    // Substring match, so a caller can pick out one message such as "not found" among others;
    // matches keep the order they were recorded in.
    std::vector<platform::ScriptedUiService::Call> MessagesWith(const QString& text) const
    {
        std::vector<platform::ScriptedUiService::Call> found;
        for (const auto& c : ui.CallsOf(Kind::Message))
            if (c.text.contains(text))
                found.push_back(c);
        return found;
    }
    int Beeps() const { return int(ui.CallsOf(Kind::Beep).size()); }

    // These are optionals so SetUp can build them after the environment is ready and TearDown can
    // end them in the order it needs. ui and launcher are declared before the scoped installs that
    // point at them, so they outlive those installs.
    std::optional<test_support::TempFolder> folder;
    QString root;
    platform::ScriptedUiService ui;
    platform::RecordingLauncher launcher;
    std::optional<platform::ScopedUiService> installed;
    std::optional<platform::ScopedLauncher> launching;
    std::unique_ptr<TExplorer2> window;
};

// The table encodes the rule under test: a control never takes a drag from its own class. The
// contents list takes files only while an archive is open, and drags from the Filename panel are
// refused. The folder list and tree take rows from the contents list.
TEST_F(WindowEvents, AControlTakesDragsOnlyFromAControlOfAnotherClass)
{
    const struct {
        const char* source;
        const char* target;
        bool archiveOpen;
        bool accepted;
    } cases[] = {
        {"TPTShellTree", "TPTShellTree", true, false},   {"TPTShellList", "TPTShellList", true, false},
        {"TExtListView", "TExtListView", true, false},   {"TExtListView", "TPTShellTree", true, true},
        {"TExtListView", "TPTShellList", true, true},    {"TPTShellTree", "TPTShellList", false, true},
        {"TPTShellList", "TExtListView", true, true},    {"TPTShellList", "TExtListView", false, false},
        {"TEllipsisPanel", "TExtListView", true, false}, {"TPTShellList", "TEllipsisPanel", false, true},
    };
    const QString zip = MakeArchive("a.zip", "zip -q");
    for (const auto& c : cases) {
        // Each case sets the archive state it needs, reopening the same zip or closing it, so the
        // result does not depend on the case before.
        if (c.archiveOpen)
            OpenArchive(zip);
        else
            window->Close1Click();
        EXPECT_EQ(window->DragAccepted(c.source, c.target), c.accepted) << c.source << " -> " << c.target;
    }
}

TEST_F(WindowEvents, RowsDroppedOnATreeFolderAreExtractedWithTheirFoldersOnlyAfterYes)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    QDir().mkpath(Work("target/no"));
    QDir().mkpath(Work("target/yes"));
    window->SetTreeFolder(Work("target"));
    OpenArchive(zip);
    SelectAllRows();
    auto* tree = View("PTShellTree1");
    auto* model = static_cast<QFileSystemModel*>(tree->model());
    // The tree gives a node a visual rectangle only once its parent is expanded and the row has
    // been laid out. The wait ends when the rectangle's centre maps back to that node, so the
    // point handed to the drop handler really lands on it.
    auto nodeAt = [&](const QString& folder) {
        const QModelIndex node = model->index(folder);
        tree->expand(node.parent());
        tree->scrollTo(node);
        // Once the tree has laid the row out where its centre finds it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree->indexAt(tree->visualRect(node).center()) == node; }, 10000))
            << folder.toStdString();
        return tree->visualRect(node).center();
    };
    // "no" runs first, so target/no staying empty proves the extraction waits for Yes. Clearing
    // the calls on each pass leaves exactly one question to inspect.
    for (const char* answer : {"no", "yes"}) {
        SCOPED_TRACE(answer);
        ui.calls.clear();
        const QString target = Work(QString("target/") + answer);
        // The scripted reply is given before the drop, because the question is asked synchronously
        // inside the handler.
        ui.AnswerMessage(std::string(answer) == "yes" ? platform::mrYes : platform::mrNo);
        window->PTShellTree1DragDrop("TExtListView", nodeAt(target));
        const auto asked = ui.CallsOf(Kind::Message);
        ASSERT_EQ(asked.size(), 1u);
        // "\r" is the line break within the message text; the second line tells that stored folder
        // names will be used.
        EXPECT_EQ(asked[0].text, "Do you want to extract selected files from " + zip + " into " + target + "\r" +
                                     "(Path folder will be used)");
        EXPECT_EQ(asked[0].icon, platform::MsgIcon::Question);
        EXPECT_EQ(asked[0].buttons, platform::mbYesNo);
        EXPECT_EQ(asked[0].owner, "Explorer2");
        EXPECT_EQ(window->TreeFolder(), target) << "the tree moves to the target in either case";
    }
    EXPECT_TRUE(QDir(Work("target/no")).isEmpty());
    EXPECT_TRUE(QFile::exists(Work("target/yes/a.txt")));
    EXPECT_TRUE(QFile::exists(Work("target/yes/sub/b.txt"))) << "stored folders are used";

    // A target that cannot be entered.
    ui.calls.clear();
    // The folder is made, chosen in the tree, then removed, so the tree's folder no longer exists.
    // The point (-5, -5) is on no node, and the test expects the refusal message, which has no
    // owner.
    QDir().mkpath(Work("target/gone"));
    window->SetTreeFolder(Work("target/gone"));
    QDir().rmdir(Work("target/gone"));
    window->PTShellTree1DragDrop("TExtListView", QPoint(-5, -5));
    const auto refused = ui.CallsOf(Kind::Message);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, "File can not be extracted on the specified path");
    EXPECT_EQ(refused[0].owner, "");

    // Only rows of the contents list, and only selected ones.
    ui.calls.clear();
    // Neither a drop whose source is the folder list nor a contents drop with no selected rows may
    // ask anything or extract.
    window->PTShellTree1DragDrop("TPTShellList", nodeAt(Work("target/yes")));
    View("ExtListView1")->clearSelection();
    window->PTShellTree1DragDrop("TExtListView", nodeAt(Work("target/yes")));
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(WindowEvents, RowsDroppedOnTheFolderListGoIntoTheTreeFolderWithoutTheirFolders)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    QDir().mkpath(Work("flat"));
    OpenArchive(zip);
    window->SetTreeFolder(Work("flat"));
    SelectAllRows();
    // Dropped on the folder list, rows land in the tree's folder with their stored folders
    // dropped: sub/b.txt becomes flat/b.txt and no "sub" folder appears.
    window->PTShellList1DragDrop("TExtListView");
    EXPECT_TRUE(ui.CallsOf(Kind::Message).empty()) << "no question";
    EXPECT_TRUE(QFile::exists(Work("flat/a.txt")));
    EXPECT_TRUE(QFile::exists(Work("flat/b.txt")));
    EXPECT_FALSE(QFile::exists(Work("flat/sub")));
}

TEST_F(WindowEvents, FilesDroppedOnTheContentsListJoinTheArchiveInItsOwnFormatOrAreRefused)
{
    // The compression rate of the settings decides how a ZIP stores them.
    const struct {
        const char* name;
        std::string make;
        int compression;
        bool added;
        std::string check;  // lists the archive's names and methods
    } cases[] = {
        {"stored.zip", "zip -q", 0, true, "zipinfo"},
        {"packed.zip", "zip -q", 6, true, "zipinfo"},
        {"a.lzh", "jlha a1q", 6, true, "lhasa l"},
        {"refused.arj", "arj a", 6, false, ""},
        {"refused.tar", "tar cf", 6, false, ""},
    };
    Write("drop/new.txt", std::string(4000, 'n'));
    Write("drop/more.txt", std::string(3000, 'm'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The braces end reg's life before the archive is made and dropped on, so the
            // compression value is written by the time the window reads it. Zero means stored and
            // 6 means deflated in the zipinfo check below.
            platform::TRegistry reg(platform::HKEY_USERS);
            reg.OpenKey(SettingsSubkey("Standard"), true);
            reg.WriteInteger("Compression", c.compression);
        }
        const QString archive = MakeArchive(c.name, c.make);
        // A byte snapshot of the untouched archive, so a refused drop can be shown to leave it
        // exactly as it was.
        const QByteArray before = [&] {
            QFile f(archive);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        OpenArchive(archive);
        window->SetTreeFolder(Work("drop"));
        // The files must be listed before they can be selected, because SelectInFolderList asserts
        // on indexes the background model has not loaded.
        ASSERT_TRUE(FolderListShows(Work("drop"), {"new.txt", "more.txt"}));
        SelectInFolderList({Work("drop/new.txt"), Work("drop/more.txt")});
        const int beeps = Beeps();
        window->ExtListView1DragDrop("TPTShellList");
        if (!c.added) {
            EXPECT_EQ(Beeps(), beeps + 1);
            QFile f(archive);
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), before) << "the archive is left alone";
            // The base keeps the dot: ".../refused.arj" gives ".../refused.", then
            // ".../refused.ZIP" and so on. The check covers both cases of each extension a
            // converted copy might use.
            const QString base = archive.left(archive.lastIndexOf('.') + 1);
            for (const char* ext : {"ZIP", "LZH", "BH", "zip", "lzh", "bh"})
                EXPECT_FALSE(QFile::exists(base + ext)) << "no stray archive " << ext;
            continue;
        }
        EXPECT_TRUE(MessagesWith("Unsupported").empty());
        const std::string listing = Sh(c.check + " " + Q(archive));
        EXPECT_NE(listing.find("new.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find("more.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find("a.txt"), std::string::npos) << listing;
        if (c.check == "zipinfo") {
            const std::string line = Sh("zipinfo " + Q(archive) + " '*new.txt'");
            // zipinfo prints "stor" for a stored entry and "defN" for normal deflate. So
            // compression 0 must give "stor", and 6 must give "defN".
            EXPECT_NE(line.find(c.compression == 0 ? "stor" : "defN"), std::string::npos) << line;
            // The archive must still pass unzip's integrity test after the addition; a failure
            // throws from Sh.
            Sh("unzip -tq " + Q(archive));
        } else {
            Sh("lhasa t " + Q(archive));
        }
        EXPECT_EQ(Shown(), archive) << "listed again";
        // Four rows: the two files of MakeArchive plus new.txt and more.txt.
        EXPECT_EQ(window->Rows().rowCount(), 4);
    }
    // Nothing open: the contents list takes nothing.
    window->Close1Click();
    const int beeps = Beeps();
    // With no archive open, the drop neither adds nor beeps, and the drag itself is refused.
    window->ExtListView1DragDrop("TPTShellList");
    EXPECT_EQ(Beeps(), beeps);
    EXPECT_FALSE(window->DragAccepted("TPTShellList", "TExtListView"));
}

TEST_F(WindowEvents, FilesFromAnotherProgramAreListedPackedOrAdded)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    Write("out/one.txt", "one\n");
    Write("out/two.txt", "two two\n");
    QDir().mkpath(Work("folder"));

    // One archive: listed, the tree on its folder.
    window->SetTreeFolder(Work("folder"));
    window->LMDForm1FMDragDrop({zip});
    EXPECT_EQ(Shown(), zip);
    // Dropping a single archive lists it and moves the tree to the archive's own folder, not the
    // folder chosen before.
    EXPECT_EQ(window->TreeFolder(), root + "/work");
    EXPECT_EQ(window->Rows().rowCount(), 2);

    // With it open, files are added to it.
    window->LMDForm1FMDragDrop({Work("out/one.txt"), Work("out/two.txt")});
    // Two stored files plus the two dropped ones make four rows.
    EXPECT_EQ(window->Rows().rowCount(), 4);
    EXPECT_NE(Sh("zipinfo -1 " + Q(zip)).find("two.txt"), std::string::npos);

    // With none open, one file that is no archive goes into a new temporary archive in the
    // tree's folder, which joins the recent lists.
    window->Close1Click();
    window->SetTreeFolder(Work("folder"));
    window->LMDForm1FMDragDrop({Work("out/one.txt")});
    // With no archive open, a single non-archive file is packed into this fixed name in the tree's
    // folder.
    const QString temporary = Work("folder/Temporary Zip File.ZIP");
    ASSERT_TRUE(QFile::exists(temporary));
    const std::string stored = Sh("zipinfo -1 " + Q(temporary));
    // The stored name carries the file's whole path. Cutting at "work/" drops the temporary root,
    // which differs on each run, leaving "work/out/one.txt".
    EXPECT_EQ(stored.substr(stored.find("work/")), "work/out/one.txt\n") << "stored with its full name, as set";
    EXPECT_EQ(Shown(), temporary);
    // Recent lists 1 and 2 both get the new archive at the top.
    EXPECT_EQ(window->MRUFileList(1)->Items().value(0), temporary);
    EXPECT_EQ(window->MRUFileList(2)->Items().value(0), temporary);

    // An ARJ archive open: a beep and nothing written.
    const QString arj = MakeArchive("a.arj", "arj a");
    OpenArchive(arj);
    const int beeps = Beeps();
    window->LMDForm1FMDragDrop({Work("out/one.txt"), Work("out/two.txt")});
    EXPECT_EQ(Beeps(), beeps + 1);
    // The refused add leaves no converted sibling under any extension, and the ARJ keeps its two
    // rows.
    EXPECT_FALSE(QFile::exists(Work("a.LZH")) || QFile::exists(Work("a.BH")) || QFile::exists(Work("a.ZIP")));
    EXPECT_EQ(window->Rows().rowCount(), 2);
}

TEST_F(WindowEvents, DropEventsReachTheHandlersAndNeverTheViewsOwnFileMoves)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    Write("elsewhere/loose.txt", "loose\n");
    QDir().mkpath(Work("folder"));
    window->SetTreeFolder(Work("folder"));
    ASSERT_TRUE(FolderListShows(Work("folder")));
    auto drop = [&](QWidget* target, QMimeData& data) {
        const QPoint at(5, 5);
        // Qt delivers a drop only after the drag-enter was accepted, so the drop event is sent
        // only in that case. processEvents then lets any work the handler queued finish before the
        // checks.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
            QCoreApplication::processEvents();
        }
        return accepted;
    };
    // A file from another program dropped on the folder list is packed, never moved there by
    // the file model.
    QMimeData outside;
    outside.setUrls({QUrl::fromLocalFile(Work("elsewhere/loose.txt"))});
    // Item views receive drag events on their viewport, not on the view itself.
    ASSERT_TRUE(drop(View("PTShellList1")->viewport(), outside));
    EXPECT_TRUE(QFile::exists(Work("elsewhere/loose.txt")));
    EXPECT_FALSE(QFile::exists(Work("folder/loose.txt")));
    EXPECT_EQ(Shown(), Work("folder/Temporary Zip File.ZIP"));
    // An archive from another program dropped anywhere on the window is listed.
    QMimeData archive;
    archive.setUrls({QUrl::fromLocalFile(zip)});
    ASSERT_TRUE(drop(window.get(), archive));
    EXPECT_EQ(Shown(), zip);
    // Remote addresses are no files; a drag inside one control is refused.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.zip")});
    EXPECT_FALSE(drop(View("ExtListView1")->viewport(), remote));
    QMimeData fromTree;
    // Internal drags carry the source control's class in this custom format. Tree to tree is
    // refused by the same-class rule.
    fromTree.setData("application/x-parcelon-source", "TPTShellTree");
    EXPECT_FALSE(drop(View("PTShellTree1")->viewport(), fromTree));
}

// Each view style is a face of one list: the one shown of the list (its details face or the
// face of the other three styles).
QAbstractItemView* Face(TExplorer2& window, const QString& list)
{
    // The details face bears the list's own name and the other three styles share the "Icons"
    // face. Only the visible face counts; if neither is visible the result is null.
    for (const QString& name : {list, list + "Icons"})
        if (auto* view = window.findChild<QAbstractItemView*>(name); view && view->isVisible())
            return view;
    return nullptr;
}

// Presses on an item and moves far enough to start a drag; the drag that started, or null.
// (Offscreen a drag ends at once; its object lives on until the deferred deletes run.)
QDrag* DragItem(QAbstractItemView* view, const QModelIndex& index)
{
    // Offscreen the drag ends at once but its object lingers until deferred deletes run. Flushing
    // them first keeps findChildren from returning a drag left over from an earlier call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty rectangle means the item has not been laid out yet, and a press there would hit
    // nothing.
    if (!QTest::qWaitFor([&] { return !view->visualRect(index).isEmpty(); }, 5000))
        return nullptr;
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    // The two moves are 35 and 70 pixels from the press in Manhattan length, both well past the
    // usual drag start distance.
    QTest::mouseMove(view->viewport(), at + QPoint(20, 15));  // (the first move readies the drag)
    QTest::mouseMove(view->viewport(), at + QPoint(40, 30));
    // Released away from any item, so the press and release do not also count as a click that
    // would change the selection or open something.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(-5, -5));  // on no item: no click
    const QList<QDrag*> drags = view->findChildren<QDrag*>();
    // The newest drag object is the last child, since the flush above removed older ones.
    return drags.isEmpty() ? nullptr : drags.last();
}

// Sends a drag of `data` over a control and drops it there when accepted; whether it was.
bool DropOn(QWidget* target, QMimeData& data)
{
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return true;
}

// Large icons, Small icons, List and Details show the same two lists: rows dragged out start an
// extract drag, rows dropped on the folder list are extracted there, files dropped on the
// contents list join the archive, and the lists' keys work, whichever style is chosen.
TEST_F(WindowEvents, EveryViewStyleTakesTheSameDragsDropsAndKeys)
{
    Write("out/added.txt", "added\n");
    Write("into/seed.txt", "seed\n");
    window->SetTreeFolder(Work("into"));
    ASSERT_TRUE(FolderListShows(Work("into"), {"seed.txt"}));
    auto* model = static_cast<QFileSystemModel*>(View("PTShellList1")->model());
    const char* const styles[] = {"icons1", "Smallicons1", "List1", "Report1"};
    // Index 3 is Details, the only style whose contents face is ExtListView1 itself.
    for (int style = 0; style < 4; ++style) {
        SCOPED_TRACE(styles[style]);
        window->findChild<QAction*>(styles[style])->trigger();
        // A fresh archive for each style keeps earlier additions out of the counts: two files plus
        // the one dropped later give three rows.
        const QString zip = MakeArchive(QString("style%1.zip").arg(style), "zip -q");
        OpenArchive(zip);
        QAbstractItemView* contents = Face(*window, "ExtListView1");
        QAbstractItemView* folders = Face(*window, "PTShellList1");
        ASSERT_TRUE(contents && folders);
        EXPECT_EQ(contents->objectName() == "ExtListView1", style == 3);

        // A row dragged out is an extract drag of the contents list.
        contents->selectAll();
        QDrag* rows = DragItem(contents, contents->model()->index(0, 0));
        EXPECT_TRUE(rows) << "no drag from the contents list";
        if (rows) {
            EXPECT_EQ(rows->mimeData()->data(TArchiveContentsModel::kDragSourceType), "TExtListView");
        }
        // An item of the folder list dragged out carries its file.
        QDrag* item = DragItem(folders, model->index(Work("into/seed.txt")));
        EXPECT_TRUE(item) << "no drag from the folder list";
        if (item) {
            EXPECT_EQ(item->mimeData()->urls().value(0).toLocalFile(), Work("into/seed.txt"));
        }

        // Rows dropped on the folder list are extracted into its folder.
        contents->selectAll();
        QMimeData fromContents;
        fromContents.setData(TArchiveContentsModel::kDragSourceType, "TExtListView");
        EXPECT_TRUE(DropOn(folders->viewport(), fromContents));
        EXPECT_TRUE(QFile::exists(Work("into/a.txt")) && QFile::exists(Work("into/b.txt")));
        // Removing the extracted files keeps the next style's check from passing on leftovers.
        QFile::remove(Work("into/a.txt"));
        QFile::remove(Work("into/b.txt"));

        // A file from another program dropped on the contents list joins the archive.
        QMimeData outside;
        outside.setUrls({QUrl::fromLocalFile(Work("out/added.txt"))});
        EXPECT_TRUE(DropOn(Face(*window, "ExtListView1")->viewport(), outside));
        EXPECT_NE(Sh("unzip -Z1 " + Q(zip)).find("added.txt"), std::string::npos);
        EXPECT_EQ(window->Rows().rowCount(), 3);

        // A key in the folder list gives the default cursor back; Esc in the contents list
        // closes the archive.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QTest::keyClick(folders, Qt::Key_Down);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        QTest::keyClick(Face(*window, "ExtListView1"), Qt::Key_Escape);
        EXPECT_EQ(Shown(), "");
    }
}

// Ctrl+F and Ctrl+U, the contents list's popup keys, filter and unfilter the open archive while
// that list has the focus, in every style.
TEST_F(WindowEvents, CtrlFFiltersAndCtrlUUnfiltersTheContentsListInEveryStyle)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    Write("src/other.dat", "other\n");
    // A third entry, other.dat, is added, so "*.txt" leaves two rows (a.txt and sub/b.txt) and
    // unfiltering brings back three.
    Sh("cd " + Q(Work("src")) + " && zip -q " + Q(zip) + " other.dat");
    const char* const styles[] = {"icons1", "Smallicons1", "List1", "Report1"};
    for (int style = 0; style < 4; ++style) {
        SCOPED_TRACE(styles[style]);
        window->findChild<QAction*>(styles[style])->trigger();
        OpenArchive(zip);
        ASSERT_EQ(window->Rows().rowCount(), 3);
        QAbstractItemView* contents = Face(*window, "ExtListView1");
        ASSERT_TRUE(contents);
        contents->setFocus();
        // The dialog callback fills the filter pattern and accepts, standing in for the user.
        ui.AnswerDialog([](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("*.txt");
            return int(QDialog::Accepted);
        });
        QTest::keyClick(contents, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(window->Rows().rowCount(), 2);
        QTest::keyClick(Face(*window, "ExtListView1"), Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(window->Rows().rowCount(), 3);
        // Closed so the next style's OpenArchive starts from nothing.
        window->Close1Click();
    }
}

TEST_F(WindowEvents, TheOpenArchiveRemovedFromDiskIsClosedAfterOneMessage)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    Write("other.txt", "x");
    window->SetTreeFolder(root + "/work");
    OpenArchive(zip);
    PostedCounter counter;
    window->installEventFilter(&counter);
    // Deleting several items posts one message until it is handled.
    window->PTShellList1DeleteItem();
    window->PTShellList1DeleteItem();
    EXPECT_TRUE(window->ArchiveGonePending);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.archiveGone, 1);
    EXPECT_FALSE(window->ArchiveGonePending);
    EXPECT_EQ(Shown(), zip) << "the archive is still there";

    // The removal is noticed by the folder list in the background, hence the wait of up to 5 s.
    QFile::remove(zip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().isEmpty(); }, 5000)) << "the folder list saw it go";
    EXPECT_EQ(window->Rows().rowCount(), 0);
    window->removeEventFilter(&counter);
}

TEST_F(WindowEvents, DeleteInTheTreeStartsTheChecksThatFollowAVanishedFolder)
{
    QDir().mkpath(Work("parent/child"));
    window->SetTreeFolder(Work("parent/child"));
    auto* tree = View("PTShellTree1");
    // The checks run every 3000 ms once started. The test fires timeout directly instead of
    // waiting that long.
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 3000);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_TRUE(window->Timer1->isActive());
    PostedCounter counter;
    window->installEventFilter(&counter);
    // The folder is removed before the tick, so the check finds it gone, posts one refresh and
    // moves the tree up to the parent.
    QDir().rmdir(Work("parent/child"));
    QMetaObject::invokeMethod(window->Timer1, "timeout", Qt::DirectConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.refreshTree, 1);
    EXPECT_EQ(window->TreeFolder(), Work("parent")) << "the tree left the folder that went";
    window->removeEventFilter(&counter);
    // Another folder chosen in the tree ends them.
    QTest::keyClick(tree, Qt::Key_Delete);
    window->SetTreeFolder(root + "/work");
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(WindowEvents, AKeyPressedInTheFolderListGivesTheDefaultCursorBack)
{
    auto* list = View("PTShellList1");
    // Two levels are stacked, so the key press alone must clear the whole stack, not just one
    // level. The result is read before the cleanup loop and the release comes after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTest::keyPress(list, Qt::Key_Down);
    const bool reset = QApplication::overrideCursor() == nullptr;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QTest::keyRelease(list, Qt::Key_Down);
    EXPECT_TRUE(reset);
}

TEST_F(WindowEvents, NewDownloadsJoinTheRecentListsAndTheLastIsListedWhenItIsAnArchive)
{
    const QString downloads = Work("downloads");
    QDir().mkpath(downloads);
    window->SetDownloadWatch(downloads);
    EXPECT_TRUE(window->Spy->GetEnabled());
    EXPECT_EQ(window->Spy->GetFolder(), downloads);
    // These are whole entries of the watched-extension list; the next loop checks that a two-part
    // extension is not split into pieces.
    for (const char* ext : {".bh.gz", ".zip", ".exe"})
        EXPECT_TRUE(window->Spy->Extensions.contains(ext)) << ext;
    // ".bh.gz" is one entry of the list, not two.
    for (const char* ext : {".bh", ".gz"})
        EXPECT_FALSE(window->Spy->Extensions.contains(ext)) << ext;

    Write("downloads/notes.zip", "not really an archive");
    const QString zip = MakeArchive("downloads/real.zip", "zip -q");
    // The last one is no archive: nothing is listed and nothing opened.
    window->SpyFilesChanged({"real.zip", "notes.zip"}, {});
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(window->MRUFileList(3)->Items(), QStringList({"notes.zip", "real.zip"}));
    EXPECT_EQ(window->MRUFileList(1)->Items().mid(0, 2), QStringList({downloads + "/notes.zip", zip}));
    // The last one is an archive: listed.
    window->SpyFilesChanged({"notes.zip", "real.zip"}, {});
    EXPECT_EQ(Shown(), zip);
    EXPECT_TRUE(window->PopupAutoPopup());

    // The watcher itself: what came since it started is reported once things are quiet, in
    // name order, and the last archive is listed.
    window->Close1Click();
    const QString later = MakeArchive("zz-later.zip", "zip -q");
    // The archive is built outside and then moved in, so the watcher only ever sees a complete
    // file. The 8 s wait covers the quiet period before the watcher reports.
    QFile::rename(later, downloads + "/zz-later.zip");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == downloads + "/zz-later.zip"; }, 8000));
    EXPECT_EQ(window->MRUFileList(3)->Items().value(0), "zz-later.zip");
}

TEST_F(WindowEvents, ALastDownloadIsListedOpenedOrRunOnlyAfterAQuestion)
{
    const QString downloads = Work("downloads");
    QDir().mkpath(downloads);
    window->SetDownloadWatch(downloads);
    const QString zip = MakeArchive("downloads/a.zip", "zip -q");
    Write("downloads/readme.txt", "text\n");
    Write("downloads/setup.sh", "#!/bin/sh\necho hi\n");
    // Owner-only execute permission makes setup.sh count as a program, which calls for a question
    // before running.
    QFile::setPermissions(downloads + "/setup.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Recent list 3 holds bare names, resolved inside the watched folder, so a missing file is
    // reported with its full path.
    window->MRUFileList3MRUItemClick("gone.zip");
    const auto missing = MessagesWith("not found");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].text, "File " + downloads + "/gone.zip not found");
    EXPECT_EQ(missing[0].owner, "Explorer2");

    window->MRUFileList3MRUItemClick("readme.txt");
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].target, downloads + "/readme.txt");

    ui.calls.clear();
    ui.AnswerMessage(platform::mrNo);
    window->MRUFileList3MRUItemClick("setup.sh");
    // Answered No, nothing new is launched: the one launch on record is still readme.txt's.
    EXPECT_EQ(ui.CallsOf(Kind::Message).size(), 1u) << "a program is run only after a question";
    EXPECT_EQ(launcher.calls.size(), 1u) << "No runs nothing";

    window->MRUFileList3MRUItemClick("a.zip");
    EXPECT_EQ(Shown(), zip);
    // Choosing an archive lists it and moves the tree to the downloads folder.
    EXPECT_EQ(window->TreeFolder(), downloads);
}

TEST_F(WindowEvents, EscapeClosesTheArchiveAndMinimisingRunsTheScheduler)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    OpenArchive(zip);
    QTest::keyClick(View("ExtListView1"), Qt::Key_Escape);
    EXPECT_EQ(Shown(), "");
    int starts = 0;
    // Minimising must call OnStart exactly once, after the events the minimise posts have been
    // handled.
    window->OnStart = [&] { ++starts; };
    window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
}

// Esc closes a dialog or question on its press; the release then reaches the contents list,
// which has the focus again. That release is no key-up of the list: the archive stays open.
TEST_F(WindowEvents, EscapeThatClosedADialogLeavesTheArchiveOpen)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    Write("src/setup.sh", "#!/bin/sh\necho hello\n");
    Sh("cd " + Q(Work("src")) + " && chmod 755 setup.sh && zip -q " + Q(zip) + " setup.sh");
    auto selectRow = [this](const QString& name) {
        auto* view = View("ExtListView1");
        view->clearSelection();
        for (int r = 0; r < window->Rows().rowCount(); ++r)
            if (QString::fromStdString(window->Rows().Row(r).Name) == name)
                view->selectionModel()->select(window->Rows().index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Each dialog takes the Esc press, as the window it is.
    auto escInto = [](QDialog& dialog, int result) {
        QTest::keyPress(&dialog, Qt::Key_Escape);
        return result;
    };
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"Extract cancelled",
         [&] {
             SelectAllRows();
             ui.AnswerDialog([&](QDialog& d) { return escInto(d, platform::mrCancel); });
             window->ExtractClick();
             ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
         }},
        {"the program question answered No",
         [&] {
             selectRow("setup.sh");
             ui.AnswerMessage(platform::mrNo);
             window->ExtListView1DblClick();
             ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
             EXPECT_TRUE(launcher.calls.empty());
         }},
        {"the comment confirmed (Esc is OK)",
         [&] {
             ui.AnswerDialog([&](QDialog& d) {
                 d.findChild<QPlainTextEdit*>()->setPlainText("kept by Esc");
                 return escInto(d, platform::mrOk);
             });
             window->Addacomment1Click();
             ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        ui.calls.clear();
        // Reopened only when closed, so each case starts with the archive listed.
        if (Shown() != zip)
            OpenArchive(zip);
        c.run();
        // The stray release reaches the contents list after each dialog or question; the archive
        // must remain open with its rows.
        QTest::keyRelease(View("ExtListView1"), Qt::Key_Escape);
        EXPECT_EQ(Shown().toStdString(), zip.toStdString()) << c.what;
        EXPECT_GT(window->Rows().rowCount(), 0) << c.what;
    }
    // The comment confirmed by Esc was written into the zip; unzip -z prints an archive's comment.
    EXPECT_NE(Sh("unzip -z " + Q(zip)).find("kept by Esc"), std::string::npos);
    // Esc pressed and released in the list still closes the archive.
    QTest::keyClick(View("ExtListView1"), Qt::Key_Escape);
    EXPECT_EQ(Shown(), "");
}

TEST_F(WindowEvents, WebViewsNeedTheBrowsersShellFolders)
{
    const QString zip = MakeArchive("a.zip", "zip -q");
    QDir().mkpath(Work("history"));
    OpenArchive(zip);
    // Without the shell folder entry, the command refuses with a message and leaves the archive
    // open.
    window->WebClick();
    auto messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Works only with Microsoft Internet");
    EXPECT_EQ(messages[0].owner, "");
    EXPECT_EQ(Shown(), zip);

    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    // Writing the History shell folder under the key the window reads enables the web commands;
    // WebClick then takes the tree to that folder.
    reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true);
    reg.WriteString("History", Work("history"));
    ui.calls.clear();
    window->FwebClick();
    messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Works only with Microsoft Internet 4");
    // The archive is closed before the second command reports its message.
    EXPECT_EQ(Shown(), "") << "the archive is closed first";
    window->WebClick();
    EXPECT_EQ(window->TreeFolder(), Work("history"));
    ui.calls.clear();
    // With no browser start page set, the command launches nothing and the window stays.
    window->HomePage1Click();
    EXPECT_TRUE(window->isVisible()) << "without a browser start page nothing happens";
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(WindowEvents, AnUncaughtExceptionClosesTheProgressWindowAndSaysWhoReportedIt)
{
    // A progress window must exist first so the handler can be shown to close it.
    CreateStatusform(false, "/x.zip", "a.txt", false);
    ASSERT_TRUE(Statusform);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPushButton button;
    // The button is only the reporting object: its class name ends the message, as the expected
    // text shows.
    LMDApp1Exception(&button);
    EXPECT_FALSE(Statusform);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const auto messages = ui.CallsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "An exception error has occured\rif you reproduce the case, please contact tech support \rQPushButton");
    EXPECT_EQ(messages[0].caption, "Parcelon");
    EXPECT_EQ(messages[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(messages[0].owner, "");
    // Lets deferred deletions from closing the progress window run before the fixture tears down.
    QCoreApplication::processEvents();
}

}  // namespace
