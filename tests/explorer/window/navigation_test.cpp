// The explorer's folder history, folder list, folder filter, view styles, panes and special views.
#include "tests/explorer/window/navigation_window_fixture.h"

#include "explorer/forms/filter_dialog.h"
#include "platform/core/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QToolButton>

namespace {

using namespace nav_test;

class NavigationTest : public WindowTest {
protected:
    // Folders a, b, c, d, e under the test folder.
    QString Dir(const char* name)
    {
        fs::create_directories(root / "tree" / name);
        return Q(root / "tree" / name);
    }
    QString Shown() { return window->TreeFolder(); }
    int TreeWidth()
    {
        return window->findChild<QTreeView*>("PTShellTree1")->parentWidget()->width();
    }
};

TEST_F(NavigationTest, HistoryRecordsChangesAndMovesAsTheirRulesSay)
{
    Open();
    const QString s = Dir("s"), a = Dir("a"), b = Dir("b"), c = Dir("c"), d = Dir("d"), e = Dir("e");
    // The start folder is not recorded; each later change records its folder on top.
    window->SetTreeFolder(s);
    for (const QString& f : {a, b, c})
        window->SetTreeFolder(f);
    EXPECT_EQ(History(), (QStringList{c, b, a}));

    struct Step {
        const char* what;
        QString shown;
        QStringList history;
        int index;
    };
    const Step steps[] = {
        // From index 0, Previous goes to the last item; the move records its target.
        {"previous", a, {a, c, b}, 2},
        // The change after a move is not recorded.
        {"previous", c, {a, c, b}, 1},
        {"next", b, {a, c, b}, 2},
        // From the last item, Next goes to item 0.
        {"next", a, {a, c, b}, 0},
        // The user's first change after a move is not recorded, the second is.
        {"d", d, {a, c, b}, 0},
        {"e", e, {e, a, c, b}, 0},
    };
    for (const Step& step : steps) {
        const std::string what = step.what;
        if (what == "previous")
            Action("Previous")->trigger();
        else if (what == "next")
            Action("next")->trigger();
        else
            window->SetTreeFolder(what == "d" ? d : e);
        EXPECT_EQ(Shown(), step.shown) << what;
        EXPECT_EQ(History(), step.history) << what;
        EXPECT_EQ(window->HistoryIndex, step.index) << what;
    }

    // An item of the drop-down: the tree goes there, the index follows (-1 when absent).
    window->MRUFileList4MRUItemClick(c);
    EXPECT_EQ(Shown(), c);
    EXPECT_EQ(window->HistoryIndex, int(History().indexOf(c)));
    // After a move, a folder the change does not record is not in the history.
    Action("Previous")->trigger();
    window->MRUFileList4MRUItemClick(s);
    EXPECT_EQ(Shown(), s);
    EXPECT_EQ(window->HistoryIndex, -1);

    // Up: the parent folder; at the top, nothing.
    window->GOupClick();
    EXPECT_EQ(Shown(), Q(root / "tree"));
    window->SetTreeFolder("/");
    window->GOupClick();
    EXPECT_EQ(Shown(), "/");
    window->findChild<QToolButton*>("UpOneLevelBtn")->click();
    EXPECT_EQ(Shown(), "/");
}

// The folder box offers the folders typed into it as a list under the box; what the user types
// stays as typed, so Enter goes to the folder typed, never to a longer one from the list.
TEST_F(NavigationTest, TheFolderBoxOffersItsFoldersAsAListAndKeepsWhatIsTyped)
{
    Open();
    const QString data = Dir("data"), deeper = Q(root / "tree" / "data" / "vs");
    fs::create_directories(root / "tree" / "data" / "vs");
    auto* box = window->findChild<QComboBox*>("PTShellCombo1");
    QLineEdit* edit = box->lineEdit();
    auto typeAndEnter = [&](const QString& text) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        const QString typed = edit->text();
        QTest::keyClick(edit, Qt::Key_Return);
        return typed;
    };
    EXPECT_EQ(typeAndEnter(deeper), deeper);
    EXPECT_EQ(Shown(), deeper);

    // A prefix of a typed folder: the box keeps the prefix and lists the longer folder.
    edit->clear();
    QTest::keyClicks(edit, data);
    EXPECT_EQ(edit->text(), data);
    EXPECT_EQ(box->completer()->completionMode(), QCompleter::PopupCompletion);
    EXPECT_EQ(box->completer()->currentCompletion(), deeper);
    QAbstractItemView* list = box->completer()->popup();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), deeper);
    list->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Shown(), data);

    // Folder names differ by case: another spelling is offered nothing.
    edit->clear();
    QTest::keyClicks(edit, data.toUpper());
    EXPECT_EQ(edit->text(), data.toUpper());
    EXPECT_EQ(box->completer()->completionCount(), 0);
}

TEST_F(NavigationTest, AnEmptyHistoryMovesNowhereAndTheHistoryIsKept)
{
    Open();
    const QString start = Shown();
    Action("Previous")->trigger();
    Action("next")->trigger();
    EXPECT_EQ(Shown(), start);
    EXPECT_TRUE(History().isEmpty());
    const QString a = Dir("a"), b = Dir("b");
    window->SetTreeFolder(a);
    window->SetTreeFolder(b);
    window->close();
    window.reset();
    // The next window finds the folders again.
    Open();
    EXPECT_EQ(History(), (QStringList{b}));
}

TEST_F(NavigationTest, ArchiveNamesAreBoldWhenWrittenAndItalicWhenOnlyRead)
{
    const struct {
        const char* name;
        FolderListFont font;
    } cases[] = {
        {"a.zip", FolderListFont::Bold},   {"A.ZIP", FolderListFont::Bold},    {"b.Bh", FolderListFont::Bold},
        {"c.lzh", FolderListFont::Bold},   {"d.arc", FolderListFont::Italic},  {"e.ARJ", FolderListFont::Italic},
        {"f.tar", FolderListFont::Italic}, {"x.tar.gz", FolderListFont::Italic}, {"g.rar", FolderListFont::Italic},
        {"h.cab", FolderListFont::Italic}, {"i.zoo", FolderListFont::Italic},  {"j.pak", FolderListFont::Italic},
        {"k.ha", FolderListFont::Italic},  {"l.lha", FolderListFont::Normal},  {"m.txt", FolderListFont::Normal},
        {"zip", FolderListFont::Normal},   {"n.zipx", FolderListFont::Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderListFontFor(c.name), c.font) << c.name;
}

TEST_F(NavigationTest, ShowFolderHidesSubfoldersAndIsWrittenAtOnce)
{
    Open();
    WriteFile(root / "list" / "one.txt", "1");
    fs::create_directories(root / "list" / "sub");
    window->SetTreeFolder(Q(root / "list"));
    ASSERT_TRUE(ListedBecomes({"one.txt", "sub"}));
    EXPECT_TRUE(Action("Showfolder1")->isChecked());
    // The menu item, its drop-down twin and the toolbar button all switch it.
    for (const char* item : {"Showfolder1", "Showfolder2", "Showfolder"}) {
        const bool before = window->ShowFolders;
        Action(item)->trigger();
        EXPECT_EQ(window->ShowFolders, !before) << item;
        EXPECT_EQ(Action("Showfolder1")->isChecked(), !before) << item;
        EXPECT_EQ(Action("Showfolder2")->isChecked(), !before) << item;
        EXPECT_TRUE(ListedBecomes(before ? QStringList{"one.txt"} : QStringList{"one.txt", "sub"})) << item;
        platform::TRegistry reg(platform::HKEY_USERS);
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\.Default\\Software\\Parcelon\\Explorer"));
        EXPECT_EQ(reg.ReadBool("ShowDir"), !before) << item;
    }
}

TEST_F(NavigationTest, TheFolderFilterShowsMatchingFilesWithTheirCount)
{
    Open();
    for (const char* name : {"a.zip", "b.ZIP", "c.arj", "d.txt"})
        WriteFile(root / "one" / name, "x");
    fs::create_directories(root / "one" / "sub");
    WriteFile(root / "two" / "e.zip", "x");
    WriteFile(root / "two" / "f.txt", "x");
    auto* edit = window->findChild<QLineEdit*>("Filtre");
    window->SetTreeFolder(Q(root / "one"));
    ASSERT_TRUE(ListedBecomes({"a.zip", "b.ZIP", "c.arj", "d.txt", "sub"}));

    // Not permanent: the filter goes at the next folder change, the edit keeps showing it.
    ui.AnswerDialog([](QDialog& d) {
        auto& f = static_cast<Tfilterform&>(d);
        f.Edit1->setText("*.zip");
        f.Permanent->setChecked(false);
        return int(QDialog::Accepted);
    });
    Action("Filterpath")->trigger();
    EXPECT_TRUE(window->FolderFilterOn);
    EXPECT_EQ(edit->text(), "*.zip");
    EXPECT_TRUE(ListedBecomes({"a.zip", "b.ZIP", "sub"}));
    EXPECT_EQ(Panel("nbr"), "2");
    window->SetTreeFolder(Q(root / "two"));
    EXPECT_TRUE(ListedBecomes({"e.zip", "f.txt"}));
    EXPECT_EQ(window->FolderFilter(), "*.*");
    EXPECT_EQ(edit->text(), "*.zip");

    // A second click unfilters; the count panel empties.
    Action("Filterpath")->trigger();
    EXPECT_FALSE(window->FolderFilterOn);
    EXPECT_EQ(edit->text(), "*.*");
    EXPECT_EQ(Panel("nbr"), "");

    // Permanent: kept across folders, with the count of each.
    ui.AnswerDialog([](QDialog& d) {
        static_cast<Tfilterform&>(d).Edit1->setText("*.zip;*.arj");
        return int(QDialog::Accepted);
    });
    Action("Filterpath")->trigger();
    EXPECT_TRUE(window->FolderFilterKept);
    EXPECT_TRUE(ListedBecomes({"e.zip"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel("nbr") == "1"; }, 3000));
    window->SetTreeFolder(Q(root / "one"));
    EXPECT_TRUE(ListedBecomes({"a.zip", "b.ZIP", "c.arj", "sub"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel("nbr") == "3"; }, 3000));

    // Cancel changes nothing.
    window->Unfilter1Click();
    ui.AnswerDialog(int(QDialog::Rejected));
    Action("Filterpath")->trigger();
    EXPECT_FALSE(window->FolderFilterOn);
    EXPECT_EQ(window->FolderFilter(), "*.*");

    // The edit: a typed mask filters and stays; an empty one is "*.*" and unfilters.
    edit->setText("*.txt");
    window->FiltreExit();
    EXPECT_TRUE(window->FolderFilterOn);
    EXPECT_TRUE(window->FolderFilterKept);
    EXPECT_TRUE(ListedBecomes({"d.txt", "sub"}));
    edit->setText("");
    window->FiltreExit();
    EXPECT_EQ(edit->text(), "*.*");
    EXPECT_FALSE(window->FolderFilterOn);
    EXPECT_TRUE(ListedBecomes({"a.zip", "b.ZIP", "c.arj", "d.txt", "sub"}));
    edit->setText("*.arj");
    window->FiltreExit();
    EXPECT_TRUE(ListedBecomes({"c.arj", "sub"}));
    window->FiltreDblClick();
    EXPECT_EQ(edit->text(), "*.*");
    EXPECT_FALSE(window->FolderFilterOn);

    // Unfiltering clears the status panels, those of an open archive too.
    const fs::path archive = MakeZip(root / "one" / "open.zip");
    window->OpenFolderListItem(Q(archive));
    ASSERT_EQ(FilenamePanel(), Q(archive));
    edit->setText("*.zip");
    window->FiltreExit();
    window->Unfilter1Click();
    EXPECT_EQ(FilenamePanel(), "");
    EXPECT_EQ(Panel("nbr"), "");
}

TEST_F(NavigationTest, ViewStylesApplyToBothListsWithTheirCheckMarks)
{
    Open();
    auto* folderIcons = window->findChild<QListView*>("PTShellList1Icons");
    auto* contentsIcons = window->findChild<QListView*>("ExtListView1Icons");
    auto* contents = window->findChild<QTreeView*>("ExtListView1");
    ASSERT_TRUE(folderIcons && contentsIcons);
    const char* const items[4][2] = {
        {"icons1", "Largeicons1"}, {"Smallicons1", "Smallicons2"}, {"List1", "List2"}, {"Report1", "Reports1"}};
    const char* const saved[4] = {"vsIcon", "vsSmallicon", "vsList", "vsReport"};
    const struct {
        const char* item;
        int style;
        QListView::ViewMode mode;
        QListView::Flow flow;
    } cases[] = {
        {"icons1", 0, QListView::IconMode, QListView::LeftToRight},
        {"Smallicons2", 1, QListView::ListMode, QListView::LeftToRight},
        {"List1", 2, QListView::ListMode, QListView::TopToBottom},
        {"Reports1", 3, QListView::ListMode, QListView::TopToBottom},
        {"Largeicons1", 0, QListView::IconMode, QListView::LeftToRight},
        {"Report1", 3, QListView::ListMode, QListView::TopToBottom},
        {"List2", 2, QListView::ListMode, QListView::TopToBottom},
        {"Smallicons1", 1, QListView::ListMode, QListView::LeftToRight},
    };
    platform::TRegistry folderKey(platform::HKEY_USERS);
    ASSERT_TRUE(folderKey.OpenKey("\\.Default\\Software\\Parcelon\\Folder", true));
    for (const auto& c : cases) {
        Action(c.item)->trigger();
        EXPECT_EQ(window->ViewStyle(), c.style) << c.item;
        for (int s = 0; s < 4; ++s)
            for (const char* name : items[s])
                EXPECT_EQ(Action(name)->isChecked(), s == c.style) << c.item << " / " << name;
        const bool details = c.style == 3;
        EXPECT_EQ(FolderList()->isVisibleTo(window.get()), details) << c.item;
        EXPECT_EQ(folderIcons->isVisibleTo(window.get()), !details) << c.item;
        EXPECT_EQ(contents->isVisibleTo(contents->parentWidget()), details) << c.item;
        EXPECT_EQ(contentsIcons->isVisibleTo(contents->parentWidget()), !details) << c.item;
        if (!details) {
            for (QListView* view : {folderIcons, contentsIcons}) {
                EXPECT_EQ(view->viewMode(), c.mode) << c.item;
                EXPECT_EQ(view->flow(), c.flow) << c.item;
            }
        }
        // The style is what the window saves at close.
        window->close();
        platform::TRegistry display(platform::HKEY_USERS);
        ASSERT_TRUE(display.OpenKeyReadOnly("\\.Default\\Software\\Parcelon\\Display"));
        EXPECT_EQ(display.ReadString("Display"), saved[c.style]) << c.item;
        window->show();
    }
}

// In the Small icons and List styles every item's rectangle holds its whole name, however short
// the first name is, in the folder list and in the contents list.
TEST_F(NavigationTest, SmallIconsAndListShowWholeNames)
{
    Open();
    const fs::path folder = root / "names";
    const QStringList names = {"a", "a rather longer folder name", "b.zip", "the longest name of them all.txt"};
    for (const QString& name : names)
        WriteFile(folder / name.toStdString(), "x");
    fs::create_directories(root / "src");
    for (const QString& name : names)
        WriteFile(root / "src" / name.toStdString(), "x");
    nav_test::RunTool("cd '" + (root / "src").string() + "' && zip -q ../names.zip a 'a rather longer folder name' "
                      "b.zip 'the longest name of them all.txt'");
    window->SetTreeFolder(Q(folder));
    ASSERT_TRUE(ListedBecomes(names));
    window->OpenFolderListItem(Q(root / "names.zip"));
    ASSERT_EQ(window->Rows().rowCount(), names.size());
    for (const char* style : {"Smallicons1", "List1"}) {
        Action(style)->trigger();
        for (const char* face : {"PTShellList1Icons", "ExtListView1Icons"}) {
            auto* view = window->findChild<QListView*>(face);
            const QModelIndex parent = view->rootIndex();
            // A large list is laid out in batches: until the last item has its place.
            const QModelIndex last = view->model()->index(view->model()->rowCount(parent) - 1, 0, parent);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->visualRect(last).isValid(); }, 5000)) << face;
            ASSERT_EQ(view->model()->rowCount(parent), names.size()) << face;
            for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                const QModelIndex index = view->model()->index(r, 0, parent);
                const QString name = index.data().toString();
                QFont font = view->font();
                font.setBold(QString(face) == "PTShellList1Icons" && name.endsWith(".zip"));  // archives in bold
                const int needed = QFontMetrics(font).horizontalAdvance(name) + view->iconSize().width();
                EXPECT_GE(view->visualRect(index).width(), needed) << style << " " << face << " " << name.toStdString();
            }
        }
    }
}

TEST_F(NavigationTest, TheIconFacesShareSelectionAndOpenWhatTheyShow)
{
    Open();
    const fs::path archive = MakeZip(root / "arcs" / "one.zip");
    fs::create_directories(root / "arcs" / "inner");
    window->SetTreeFolder(Q(root / "arcs"));
    ASSERT_TRUE(ListedBecomes({"inner", "one.zip"}));
    Action("icons1")->trigger();
    auto* icons = window->findChild<QListView*>("PTShellList1Icons");
    auto* model = static_cast<QFileSystemModel*>(FolderList()->model());
    EXPECT_EQ(icons->rootIndex(), model->index(Q(root / "arcs")));
    // A click on an archive in the icon face lists it, as in the details face.
    const QModelIndex item = model->index(Q(archive));
    emit icons->clicked(item);
    EXPECT_EQ(FilenamePanel(), Q(archive));
    EXPECT_EQ(window->Rows().rowCount(), 1);
    // (The model may have sorted its rows since: the index is taken again.)
    icons->selectionModel()->select(model->index(Q(archive)),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(window->FolderSelection(false), QStringList{Q(archive)});
    // Activating a folder enters it.
    emit icons->activated(model->index(Q(root / "arcs" / "inner")));
    EXPECT_EQ(window->TreeFolder(), Q(root / "arcs" / "inner"));
}

TEST_F(NavigationTest, SwapRotateAndTreeViewMoveThePanes)
{
    Open();
    auto* split1 = window->findChild<QSplitter*>("oxSplit1");
    auto* split2 = window->findChild<QSplitter*>("oxSplit2");
    QWidget* treeSide = window->findChild<QTreeView*>("PTShellTree1")->parentWidget();
    window->SetTreePercent(25);
    const QList<int> before = split1->sizes();

    // Swap twice: the first layout and widths again; each pane keeps its width on the way.
    Action("Swappan1")->trigger();
    EXPECT_TRUE(window->PanesSwapped);
    EXPECT_EQ(split1->widget(1), treeSide);
    EXPECT_EQ(split1->sizes(), (QList<int>{before[1], before[0]}));
    EXPECT_EQ(window->TreePercent(), 25);
    Action("Swappan2")->trigger();
    EXPECT_FALSE(window->PanesSwapped);
    EXPECT_EQ(split1->widget(0), treeSide);
    EXPECT_EQ(split1->sizes(), before);

    // Show Tree view off after a swap first swaps back, then hides the tree pane; on again: 29 %.
    Action("Swappan1")->trigger();
    Action("ShowTreeview1")->trigger();
    EXPECT_FALSE(window->PanesSwapped);
    EXPECT_EQ(split1->widget(0), treeSide);
    EXPECT_EQ(window->TreePercent(), 0);
    EXPECT_FALSE(Action("ShowTreeview1")->isChecked());
    EXPECT_FALSE(Action("ShowTreeview2")->isChecked());
    Action("ShowTreeview2")->trigger();
    EXPECT_NEAR(window->TreePercent(), 29, 1);
    EXPECT_TRUE(Action("ShowTreeview1")->isChecked());
    EXPECT_TRUE(Action("ShowTreeview2")->isChecked());

    // Rotate: only while the contents list shows; closing the archive turns it back.
    QWidget* folderPane = split2->widget(0);
    window->Rotatepan1Click();
    EXPECT_FALSE(window->PanesRotated);
    const fs::path archive = MakeZip(root / "r" / "rot.zip");
    window->SetTreeFolder(Q(root / "r"));
    window->OpenFolderListItem(Q(archive));
    ASSERT_LT(window->ArchiveSplit(), 100);
    EXPECT_TRUE(Action("Rotatepan1")->isEnabled());
    Action("Rotatepan1")->trigger();
    EXPECT_TRUE(window->PanesRotated);
    EXPECT_EQ(split2->widget(1), folderPane);
    // The folder list keeps its share in either order.
    const int share = window->ArchiveSplit();
    const QList<int> sizes = split2->sizes();
    EXPECT_NEAR(sizes[1] * 100.0 / (sizes[0] + sizes[1]), share, 2);
    window->Close1Click();
    EXPECT_FALSE(window->PanesRotated);
    EXPECT_EQ(split2->widget(0), folderPane);
    EXPECT_TRUE(folderPane->isVisible());
}

TEST_F(NavigationTest, SpecialViewsShowFilesOnlyAndBackReturns)
{
    Open();
    const QString start = Q(root / "start");
    fs::create_directories(root / "start" / "sub");
    WriteFile(root / "downloads" / "new.zip", "x");
    fs::create_directories(root / "downloads" / "folder");
    WriteFile(root / "uploads" / "up.txt", "x");
    window->DownloadFolder = Q(root / "downloads");
    window->UploadFolder = Q(root / "uploads");
    window->SetTreeFolder(start);
    // The commands are enabled by the folders set when the window shows.
    window->hide();
    window->show();

    const struct {
        const char* command;
        QString folder;
        QString caption;
        QStringList listed;
        bool deleteFavourite;
    } cases[] = {
        {"Lastdownload", Q(root / "downloads"), "Parcelnav [  ]", {"new.zip"}, false},
        {"Lastupload1", Q(root / "uploads"), "Parcelnav [ Last uploaded ]", {"up.txt"}, false},
        {"Favorit", platform::WorkFolderPaths().favorites, "Parcelnav [  ]", {}, true},
    };
    for (const auto& c : cases) {
        const int tree = window->TreePercent();
        Action(c.command)->trigger();
        EXPECT_EQ(window->windowTitle(), c.caption) << c.command;
        EXPECT_EQ(window->TreeFolder(), c.folder) << c.command;
        EXPECT_TRUE(window->FilesOnly) << c.command;
        EXPECT_TRUE(ListedBecomes(c.listed)) << c.command;
        EXPECT_FALSE(window->findChild<QTreeView*>("PTShellTree1")->isVisible()) << c.command;
        EXPECT_EQ(window->TreePercent(), 0) << c.command;
        EXPECT_TRUE(Action("Back")->isVisible()) << c.command;
        EXPECT_TRUE(window->findChild<QWidget*>("backtoexplorer")->isVisibleTo(window.get())) << c.command;
        for (const char* off : {"Swappan1", "Lastarchive", "Favorit", "New", "Open1"})
            EXPECT_FALSE(Action(off)->isEnabled()) << c.command << " " << off;
        EXPECT_EQ(Action("DFavorit")->isEnabled(), c.deleteFavourite) << c.command;
        EXPECT_EQ(FolderList()->header()->sortIndicatorSection(), c.deleteFavourite ? 0 : 3) << c.command;
        Action("Back")->trigger();
        EXPECT_EQ(window->windowTitle(), "Parcelnav") << c.command;
        EXPECT_EQ(window->TreeFolder(), start) << c.command;
        EXPECT_TRUE(ListedBecomes({"sub"})) << c.command;
        EXPECT_FALSE(window->FilesOnly || window->DownloadView || window->UploadView || window->FavoritesView)
            << c.command;
        EXPECT_NEAR(window->TreePercent(), tree + 1, 2) << c.command;
        EXPECT_FALSE(Action("Back")->isVisible()) << c.command;
        EXPECT_TRUE(Action("Favorit")->isEnabled()) << c.command;
        EXPECT_FALSE(Action("DFavorit")->isEnabled()) << c.command;
        EXPECT_EQ(FolderList()->header()->sortIndicatorSection(), 0) << c.command;
    }
}

TEST_F(NavigationTest, SpecialViewsCloseTheArchiveAndTakeTurns)
{
    Open();
    const fs::path archive = MakeZip(root / "start" / "open.zip");
    window->SetTreeFolder(Q(root / "start"));
    window->OpenFolderListItem(Q(archive));
    ASSERT_GT(window->Rows().rowCount(), 0);
    fs::create_directories(root / "downloads");
    window->DownloadFolder = Q(root / "downloads");

    window->FavoritClick();
    EXPECT_EQ(window->Rows().rowCount(), 0);
    EXPECT_EQ(FilenamePanel(), "");
    EXPECT_EQ(window->ArchiveSplit(), 100);
    // The download view called up from the favourites (the hot key) leaves them first.
    window->lastdownloadClick();
    EXPECT_TRUE(window->DownloadView);
    EXPECT_FALSE(window->FavoritesView);
    EXPECT_EQ(window->TreeFolder(), Q(root / "downloads"));
    // Again on the same folder: still the view, still the folder.
    window->lastdownloadClick();
    EXPECT_EQ(window->TreeFolder(), Q(root / "downloads"));
    WriteFile(root / "downloads" / "late.zip", "x");
    EXPECT_TRUE(ListedBecomes({"late.zip"}));
    window->BackClick();
    EXPECT_EQ(window->TreeFolder(), Q(root / "start"));

    // Without a download folder the view is not entered.
    window->DownloadFolder.clear();
    window->lastdownloadClick();
    EXPECT_FALSE(window->DownloadView);
    EXPECT_EQ(window->TreeFolder(), Q(root / "start"));

    // Back with no saved folder goes to the root of the download folder's drive.
    window->DownloadFolder = Q(root / "downloads");
    window->FavoritClick();
    window->SavedFolder.clear();
    window->BackClick();
    EXPECT_EQ(window->TreeFolder(), "/");
    // Closing the window leaves a special view first: the normal folder is the one saved.
    window->SetTreeFolder(Q(root / "start"));
    window->FavoritClick();
    platform::TRegistry folderKey(platform::HKEY_USERS);
    ASSERT_TRUE(folderKey.OpenKey("\\.Default\\Software\\Parcelon\\Folder", true));
    window->close();
    platform::TRegistry reg(platform::HKEY_USERS);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\.Default\\Software\\Parcelon\\Folder"));
    EXPECT_EQ(reg.ReadString("Path"), Q(root / "start"));
    EXPECT_FALSE(window->FavoritesView);
}

TEST_F(NavigationTest, NewFolderAndSelectAll)
{
    Open();
    WriteFile(root / "work" / "a.txt", "a");
    fs::create_directories(root / "work" / "New Folder");
    window->SetTreeFolder(Q(root / "work"));
    ASSERT_TRUE(ListedBecomes({"a.txt", "New Folder"}));
    // The tree makes it in its folder, under the first free name, and opens the name for editing.
    const auto renameTo = [&](QWidget* view, const QString& name) {
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : view->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_TRUE(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    Action("ToolbarButton971")->trigger();
    EXPECT_TRUE(fs::is_directory(root / "work" / "New Folder (2)"));
    EXPECT_EQ(window->TreeFolder(), Q(root / "work"));
    renameTo(window->findChild<QTreeView*>("PTShellTree1"), "From the tree");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::is_directory(root / "work" / "From the tree"); }, 3000));
    // With the tree hidden the folder list makes it, in its own folder (once it shows the rename).
    ASSERT_TRUE(ListedBecomes({"a.txt", "From the tree", "New Folder"}));
    window->findChild<QTreeView*>("PTShellTree1")->hide();
    Action("ToolbarButton971")->trigger();
    EXPECT_TRUE(fs::is_directory(root / "work" / "New Folder (2)"));
    renameTo(FolderList(), "From the list");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::is_directory(root / "work" / "From the list"); }, 3000));
    ASSERT_TRUE(ListedBecomes({"a.txt", "From the list", "From the tree", "New Folder"}));
    Action("Selectall")->trigger();
    EXPECT_EQ(window->FolderSelection(false).size(), 4);
}

}  // namespace
