// The window's last commands: View > "Shell context menu", the toolbars' close buttons and names
// edited in place in the folder list and the tree; and no command of the window falls through
// to the answer that it is not available.
#include "explorer/host/shell_integration.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "tests/explorer/window/navigation_window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

using nav_test::Q;
using nav_test::WindowTest;
using nav_test::WriteFile;
using Kind = platform::ScriptedUiService::Kind;
namespace fs = std::filesystem;

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string ReadStd(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A stored Boolean, or -1 when the value is missing.
int StoredBool(platform::HKEY root, const QString& key, const QString& name)
{
    platform::TRegistry reg(root);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
        return -1;
    return reg.ReadBool(name) ? 1 : 0;
}

class WindowCommands : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The programs the desktop entries name: stand-ins in a program folder of the test's own.
        for (const char* program : {"parcelon", "parcelpeek"}) {
            WriteFile(root / "bin" / program, "#!/bin/sh\n");
            fs::permissions(root / "bin" / program, fs::perms::owner_all);
        }
        ::setenv("PARCELON_PROGRAM_DIR", (root / "bin").c_str(), 1);
        fs::create_directories(root / "work");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        ::unsetenv("PARCELON_PROGRAM_DIR");
    }
    TExplorer2& OpenOnWork()
    {
        TExplorer2& w = Open();
        w.SetTreeFolder(Q(root / "work"));
        return w;
    }
    std::vector<platform::ScriptedUiService::Call> Messages() const { return ui.CallsOf(Kind::Message); }
    QString Work(const std::string& name) const { return Q(root / "work" / name); }
};

// ---- every command is built ----

TEST_F(WindowCommands, NoCommandOfTheWindowAnswersThatItIsNotAvailable)
{
    TExplorer2& w = Open();
    EXPECT_EQ(w.CommandsNotBuilt(), QStringList());
    // The Display button's item, chosen by itself, drops the Display menu down.
    const size_t before = Messages().size();
    Action("Displayit")->trigger();
    EXPECT_EQ(Messages().size(), before);
    auto* menu = w.findChild<QMenu*>("PopupMenu11");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->close();
}

// ---- View > "Shell context menu" ----

TEST_F(WindowCommands, ShellContextMenuRegistersTheVerbsAndSwitchingOffKeepsTheFileTypes)
{
    Open();
    QAction* item = Action("shell");
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());  // no Shell "Menu" yet
    const QString menuFile = shell::ServiceMenuFile();
    const QString shellKey = SettingsSubkey("Shell");

    item->trigger();  // on
    EXPECT_TRUE(item->isChecked());
    QByteArray verbs;
    for (const QString& file : shell::ServiceMenuFiles())
        verbs += Read(file);
    ASSERT_FALSE(verbs.isEmpty()) << menuFile.toStdString();
    for (const char* verb : {"Name=Compress with Parcelon", "Name=Add to archive file", "Name=Extract with Parcelon"})
        EXPECT_TRUE(verbs.contains(verb)) << verb;
    EXPECT_EQ(verbs.count(QByteArray("Exec=") + (root / "bin" / "parcelpeek").c_str() + " %f"), 3) << verbs.toStdString();
    EXPECT_TRUE(menuFile.startsWith(Q(root / "data")));  // under the test's own XDG folders
    const QByteArray types = Read(shell::MimeappsList());
    EXPECT_TRUE(types.contains("application/zip=parcelpeek.desktop;")) << types.toStdString();
    EXPECT_TRUE(QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop"));
    EXPECT_EQ(StoredBool(platform::HKEY_USERS, shellKey, "Menu"), 1);
    EXPECT_EQ(StoredBool(platform::HKEY_CURRENT_USER, kAssociationKey, "Default"), 1);
    EXPECT_EQ(StoredBool(platform::HKEY_CURRENT_USER, kAssociationKey, "Ask"), 0);

    // The next window starts with the item checked.
    window.reset();
    Open();
    item = Action("shell");
    EXPECT_TRUE(item->isChecked());

    item->trigger();  // off: the verbs go, the file types stay, the question comes back
    EXPECT_FALSE(item->isChecked());
    for (const QString& file : shell::ServiceMenuFiles())
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(Read(shell::MimeappsList()), types);
    EXPECT_TRUE(QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop"));
    EXPECT_EQ(StoredBool(platform::HKEY_USERS, shellKey, "Menu"), 0);
    EXPECT_EQ(StoredBool(platform::HKEY_CURRENT_USER, kAssociationKey, "Default"), 0);
    EXPECT_EQ(StoredBool(platform::HKEY_CURRENT_USER, kAssociationKey, "Ask"), 1);
    EXPECT_TRUE(Messages().empty());
    window.reset();
    Open();
    EXPECT_FALSE(Action("shell")->isChecked());
}

TEST_F(WindowCommands, ShellContextMenuThatCannotBeWrittenStaysOffAndSaysSo)
{
    Open();
    // A file where the verbs' folder should be: nothing can be written there, whoever runs.
    const QString folder = QFileInfo(shell::ServiceMenuFile()).path();
    WriteFile(folder.toStdString(), "in the way\n");
    QAction* item = Action("shell");
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(StoredBool(platform::HKEY_USERS, SettingsSubkey("Shell"), "Menu"), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "File " + shell::ServiceMenuFile() + " can not be written");
    EXPECT_EQ(Messages()[0].icon, platform::MsgIcon::Error);
}

// ---- the toolbars' close buttons ----

TEST_F(WindowCommands, ToolbarCloseButtonsUncheckTheirItemAndTheItemsBringThemBack)
{
    TExplorer2& w = Open();
    const std::pair<const char*, const char*> toolbars[] = {
        {"FilesTb", "Files1"}, {"Toolstb", "Tools1"}, {"HelpTb", "Help3"}, {"Archivetb", "Archive1"}, {"Foldertb", "Folder1"}};
    for (auto [name, itemName] : toolbars) {
        SCOPED_TRACE(name);
        auto* bar = w.findChild<QToolBar*>(name);
        QAction* item = Action(itemName);
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(item->isChecked());
        auto* close = qobject_cast<QToolButton*>(
            bar->widgetForAction(bar->findChild<QAction*>(QString(name) + "CloseButton")));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(item->isChecked());
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WindowCommands, AClosedToolbarStaysClosedAtTheNextStartWithItsItemUnchecked)
{
    TExplorer2& w = Open();
    w.HelpTbClose();
    w.ArchivetbClose();
    w.close();  // saves the layout
    window.reset();
    TExplorer2& next = Open();
    for (auto [name, itemName, shown] : {std::tuple{"HelpTb", "Help3", false}, {"Archivetb", "Archive1", false},
                                         {"FilesTb", "Files1", true}, {"Foldertb", "Folder1", true}}) {
        EXPECT_EQ(next.findChild<QToolBar*>(name)->isVisible(), shown) << name;
        EXPECT_EQ(Action(itemName)->isChecked(), shown) << itemName;
    }
    // One choice of the item brings it back.
    Action("Help3")->trigger();
    EXPECT_TRUE(next.findChild<QToolBar*>("HelpTb")->isVisible());
}

// A toolbar let go over a list docks above it, over the window's top or bottom edge docks
// there, and anywhere else it floats; where each one docked comes back at the next start.
TEST_F(WindowCommands, ToolbarsDockInAllFourPlacesAndStayThere)
{
    nav_test::RunTool("cd '" + (root / "work").string() + "' && echo a > a.txt && zip -q a.zip a.txt");
    TExplorer2& w = OpenOnWork();
    w.OpenFolderListItem(Work("a.zip"));
    ASSERT_EQ(w.Rows().rowCount(), 1);
    QApplication::processEvents();
    auto centre = [&](const char* name) {
        auto* pane = w.findChild<QWidget*>(name);
        return pane->mapToGlobal(pane->rect().center());
    };
    // The places move as toolbars come and go: each is taken when the toolbar is let go.
    auto top = [&] { return w.mapToGlobal(QPoint(w.width() / 2, w.centralWidget()->y() - 2)); };
    auto bottom = [&] { return w.mapToGlobal(QPoint(w.width() / 2, w.centralWidget()->geometry().bottom() + 3)); };
    const struct {
        const char* toolbar;
        std::function<QPoint()> at;
        const char* dock;
    } drops[] = {
        {"Foldertb", [&] { return centre("Dock971Host"); }, "Dock971"},
        {"Archivetb", [&] { return centre("Dock973Host"); }, "Dock973"},
        {"HelpTb", bottom, "Dock972"},
        {"Foldertb", top, "TopDock"},
        {"Foldertb", [&] { return centre("Dock971Host"); }, "Dock971"},
    };
    for (const auto& d : drops) {
        auto* bar = w.findChild<QToolBar*>(d.toolbar);
        QApplication::processEvents();
        ASSERT_TRUE(w.DockToolbar(bar, d.at())) << d.toolbar << " to " << d.dock;
        EXPECT_EQ(w.ToolbarDock(d.toolbar), QString(d.dock));
        EXPECT_TRUE(bar->isVisible()) << d.toolbar;
        // Docked above a list, the toolbar lies over it: inside the pane, above the list's top.
        if (QString(d.dock).startsWith("Dock97") && d.dock != QString("Dock972")) {
            auto* pane = w.findChild<QWidget*>(QString(d.dock) + "Host");
            const QRect placed(bar->mapTo(pane, QPoint(0, 0)), bar->size());
            EXPECT_TRUE(pane->rect().contains(placed)) << d.dock;
            auto* list = pane->findChild<QWidget*>(d.dock == QString("Dock971") ? "PTShellList1" : "ExtListView1");
            EXPECT_LE(placed.bottom(), list->mapTo(pane, QPoint(0, 0)).y()) << d.dock;
        }
    }
    // Over the tree: no dock takes it.
    auto* tree = w.findChild<QWidget*>("PTShellTree1");
    EXPECT_FALSE(w.DockToolbar(w.findChild<QToolBar*>("FilesTb"), tree->mapToGlobal(tree->rect().center())));
    EXPECT_EQ(w.ToolbarDock("FilesTb"), "TopDock");
    // The View > "Toolbar" item still hides and shows a toolbar in a pane.
    Action("Folder1")->trigger();
    EXPECT_FALSE(w.findChild<QToolBar*>("Foldertb")->isVisible());
    Action("Folder1")->trigger();
    EXPECT_TRUE(w.findChild<QToolBar*>("Foldertb")->isVisible());

    w.close();  // saves the layout
    window.reset();
    TExplorer2& next = Open();
    for (auto [name, dock] : {std::pair{"Foldertb", "Dock971"}, {"Archivetb", "Dock973"}, {"HelpTb", "Dock972"},
                              {"FilesTb", "TopDock"}, {"Toolstb", "TopDock"}})
        EXPECT_EQ(next.ToolbarDock(name), QString(dock)) << name;
    EXPECT_TRUE(next.findChild<QToolBar*>("Foldertb")->isVisible());
    EXPECT_TRUE(Messages().empty());
}

// ---- names edited in place ----

TEST_F(WindowCommands, RenamingInTheFolderListStaysInTheFolderAndNeverReplaces)
{
    TExplorer2& w = OpenOnWork();
    WriteFile(root / "work" / "a.txt", "alpha\n");
    WriteFile(root / "work" / "taken.txt", "taken\n");
    fs::create_directories(root / "work" / "sub");
    WriteFile(root / "work" / "sub" / "in.txt", "inside\n");
    fs::create_symlink(root / "nowhere", root / "work" / "dangling.txt");
    struct Case {
        const char* name;
        const char* from;
        QString to;
        QString message;  // "" : renamed without a word (or nothing to do)
        bool renamed;
    };
    const Case cases[] = {
        {"a name that is taken", "a.txt", "taken.txt", "File " + Work("taken.txt") + " already exists", false},
        {"a link that points nowhere", "a.txt", "dangling.txt", "File " + Work("dangling.txt") + " already exists", false},
        {"a slash leads elsewhere", "a.txt", "../out.txt", "\"../out.txt\" is not a valid file name", false},
        {"into a subfolder", "a.txt", "sub/a.txt", "\"sub/a.txt\" is not a valid file name", false},
        {"the parent", "a.txt", "..", "\"..\" is not a valid file name", false},
        {"a line break", "a.txt", "a\nb.txt", "\"a\nb.txt\" is not a valid file name", false},
        {"an empty name", "a.txt", "  ", "", false},
        {"the same name", "a.txt", "a.txt", "", false},
        {"a file", "a.txt", "b c.txt", "", true},
        {"a folder", "sub", "Sub folder", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Messages().size();
        const fs::path from = root / "work" / c.from;
        const std::string content = fs::is_regular_file(from) ? ReadStd(from) : "";
        EXPECT_EQ(w.RenameItem(Q(from), c.to), c.renamed);
        if (c.message.isEmpty()) {
            EXPECT_EQ(Messages().size(), before);
        } else {
            ASSERT_EQ(Messages().size(), before + 1);
            EXPECT_EQ(Messages().back().text, c.message);
            EXPECT_EQ(Messages().back().caption, "Parcelon");
            EXPECT_EQ(Messages().back().icon, platform::MsgIcon::Error);
        }
        if (!c.renamed) {
            EXPECT_TRUE(fs::exists(from));
            if (!content.empty()) {
                EXPECT_EQ(ReadStd(from), content);
            }
        }
    }
    EXPECT_EQ(ReadStd(root / "work" / "b c.txt"), "alpha\n");
    EXPECT_EQ(ReadStd(root / "work" / "taken.txt"), "taken\n");
    EXPECT_EQ(ReadStd(root / "work" / "Sub folder" / "in.txt"), "inside\n");
    EXPECT_FALSE(fs::exists(root / "out.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "work" / "dangling.txt"));
    EXPECT_TRUE(ListedBecomes({"b c.txt", "taken.txt", "Sub folder"})) << Listed().join(", ").toStdString();

    // A file that went meanwhile cannot be renamed, and the window says so.
    EXPECT_FALSE(w.RenameItem(Work("gone.txt"), "still gone.txt"));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().text, "File " + Work("gone.txt") + " can not be renamed");
}

TEST_F(WindowCommands, F2InTheFolderListRenamesTheItemOnDisk)
{
    WriteFile(root / "work" / "old.txt", "kept\n");
    OpenOnWork();
    ASSERT_TRUE(ListedBecomes({"old.txt"}));
    QTreeView* list = FolderList();
    auto* model = static_cast<QFileSystemModel*>(list->model());
    // Once the model knows the file (its size): until then it may lay its rows out again, which
    // closes an editor that is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->size(model->index(Work("old.txt"))) == 5; }, 5000));
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        list->setFocus();
        list->setCurrentIndex(model->index(Work("old.txt")));
        QTest::keyClick(list, Qt::Key_F2);
        QPointer<QLineEdit> editor = list->findChild<QLineEdit*>();
        ASSERT_FALSE(editor.isNull());
        editor->selectAll();
        QTest::keyClicks(editor, "new.txt");
        typed = editor && editor->isVisible();
        if (typed)
            QTest::keyClick(editor, Qt::Key_Return);
    }
    ASSERT_TRUE(typed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(root / "work" / "new.txt"); }, 2000));
    EXPECT_FALSE(fs::exists(root / "work" / "old.txt"));
    EXPECT_EQ(ReadStd(root / "work" / "new.txt"), "kept\n");
    EXPECT_TRUE(ListedBecomes({"new.txt"}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WindowCommands, RenamingTheOpenArchiveClosesItAndLeavesItsDefinition)
{
    TExplorer2& w = OpenOnWork();
    const fs::path archive = MakeZip(root / "work" / "Docs.zip");
    const fs::path definition = MakeDefinition(archive);
    w.OpenFolderListItem(Q(archive));
    ASSERT_EQ(FilenamePanel(), Q(archive));
    ASSERT_TRUE(w.RenameItem(Q(archive), "Papers.zip"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FilenamePanel().isEmpty(); }, 2000));
    EXPECT_EQ(w.Rows().rowCount(), 0);
    EXPECT_TRUE(fs::exists(root / "work" / "Papers.zip"));
    EXPECT_TRUE(fs::exists(definition));  // Save as is the command that takes it along

    // Another item renamed keeps the open archive.
    w.OpenFolderListItem(Work("Papers.zip"));
    ASSERT_EQ(FilenamePanel(), Work("Papers.zip"));
    WriteFile(root / "work" / "other.txt", "other\n");
    ASSERT_TRUE(w.RenameItem(Work("other.txt"), "renamed.txt"));
    // Once the folder list has seen the old name go, and the window has handled what that posts.
    auto* list = w.findChild<QTreeView*>("PTShellList1");
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    auto listed = [&](const QString& name) {
        for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
            if (model->fileName(model->index(r, 0, list->rootIndex())) == name)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed("renamed.txt") && !listed("other.txt"); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(FilenamePanel(), Work("Papers.zip"));
}

TEST_F(WindowCommands, RenamingTheTreesFolderMovesTheTreeWithIt)
{
    TExplorer2& w = Open();
    fs::create_directories(root / "work" / "inner" / "deep");
    w.SetTreeFolder(Q(root / "work" / "inner" / "deep"));
    ASSERT_TRUE(w.RenameItem(Q(root / "work" / "inner"), "outer"));
    EXPECT_EQ(QDir::cleanPath(w.TreeFolder()), Q(root / "work" / "outer" / "deep"));
    EXPECT_TRUE(fs::is_directory(root / "work" / "outer" / "deep"));
}

}  // namespace
