/*
 * Builds and runs the explorer's main window. The constructor makes the actions, menus, panes,
 * toolbars and status bar, wires them, then loads the saved geometry and toolbar state. An archive
 * is opened through the unzipper (SetArchive, then ListCore or ListArchive into the contents
 * model) and followed by SetStatus. SetStatus fills the status panels, may record the file in the
 * recent lists, and calls SetAction to enable commands from the archive's kind and state;
 * Close1Click undoes all of this. The folder tree, folder list and recent lists choose what is
 * listed. The split between the folder list and the contents is kept as a percentage.
 */
#include "explorer/explorer_window.h"
#include "operations/keep_folder_in_view.h"

#include "explorer/busy_cursor.h"
#include "explorer/column_fit.h"
#include "explorer/explorer_job_host.h"
#include "operations/fallback_icons.h"
#include "explorer/filter_dialog.h"
#include "explorer/splash_window.h"
#include "platform/recent_documents.h"
#include "explorer/temporary_pack.h"
#include "explorer/window_placement.h"
#include "operations/archive_contents_model.h"
#include "operations/archive_names.h"
#include "operations/ellipsis_panel.h"
#include "operations/unzipper.h"
#include "operations/xb_string.h"
#include "operations/zipper.h"
#include "platform/file_system_model.h"
#include "platform/mru_file_list.h"
#include "platform/settings_store.h"
#include "platform/ui_service.h"
#include "platform/work_folders.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

// Set only by the first window constructed; as a QPointer it becomes null when that window is
// deleted.
QPointer<TExplorer2> Explorer2;

namespace {
// Window geometry and the show-folders flag are stored here under HKEY_USERS; toolbar state is
// stored under kToolbarKey in HKEY_CURRENT_USER.
const QString kExplorerKey = "\\.Default\\Software\\Parcelon\\Explorer";
const QString kToolbarKey = "\\.Default\\Software\\Parcelon\\Tb";
const QString kParcelonKey = "\\.Default\\Software\\Parcelon";
// A description, a bar, then semicolon-separated patterns, in the form the Open dialog's filter
// option takes.
const QString kArchiveFilter = "Archives|*.Zip;*.Lzh;*.Bh;*.Rar;*.Gz;*.Arc;*.Arj;*.pk;*.ha;*.exe";

// A favourite is an archive that some shortcut (a symbolic link "*.lnk") in the favourites
// folder or below it points at; names compare without regard to case, as the shortcuts' did.
bool IsFavorite(const QString& favorites, const std::string& archive)
{
    if (favorites.isEmpty() || archive.empty())
        return false;
    const QString wanted = QString::fromStdString(archive).toUpper();
    // Walks the favourites tree recursively, hidden and system entries included. Only symbolic
    // links count, and the first target that matches in upper case ends the walk. The walk runs
    // again on every SetAction, so its cost grows with the size of that tree.
    QDirIterator it(favorites, {"*.lnk"}, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        if (link.isSymLink() && link.symLinkTarget().toUpper() == wanted)
            return true;
    }
    return false;
}

// The folder of a path with its trailing slash, for example "/a/b.zip" gives "/a/". Only "/" is
// looked for; a name without one gives an empty string, which callers treat as no folder.
QString FolderOf(const QString& path)
{
    const int cut = path.lastIndexOf('/');
    return cut < 0 ? QString() : path.left(cut + 1);
}
}  // namespace

TExplorer2::TExplorer2(QWidget* parent)
    : QMainWindow(parent),
      jobHost_(std::make_unique<TExplorerJobHost>(*this)),
      unzipper_(new TUnzipper(jobHost_.get(), this)),
      rows_(new TArchiveContentsModel(this))
{
    setObjectName("Explorer2");
    // The program's job controller lives as long as the window (it becomes the global Zipper).
    if (!Zipper)
        new TZipper(jobHost_.get(), this);
    setWindowTitle("Parcelnav ");
    setWindowIcon(ThemeIcon("parcelon"));
    // A first start opens at a size where the seven columns and the tree fit; FormCreate puts
    // a saved geometry in its place.
    QSize size(1120, 740);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
    // The order matters. Menus look up actions made by BuildActions. Toolbars attach drop-downs
    // made by BuildMenus. The status bar filters events of filteron2_, which BuildToolbars
    // creates. WireCommandsNotBuilt must come after every other wiring step, and FormCreate needs
    // the panes and toolbars in place.
    BuildActions();
    BuildMenus();
    BuildPanes();
    BuildToolbars();
    BuildStatusBar();
    BuildRecentLists();
    BuildExtractCommands();
    WireArchiveDialogs();
    WireViewCommands();
    WireNavigation();
    WireFolderCommands();
    WireNameEditing();
    WireShellMenu();
    WireToolbarCloseButtons();
    WireToolbarDocks();
    WireWindowEvents();
    WireSfxCommands();
    WireEncodeCommands();
    WireFindCommands();
    WireClipCommands();
    WireCommandsNotBuilt();
    FormCreate();
    // A later window leaves the global pointer alone while the first one lives.
    if (!Explorer2)
        Explorer2 = this;
}

TExplorer2::~TExplorer2()
{
    DropClip(true);
    // The controllers go before the host they call back.
    if (Zipper && Zipper->parent() == this)
        delete Zipper;
    delete unzipper_;
}

// Creates an action owned by the window and named so that findChild can find it later. An empty
// shortcut or a null icon leaves that property unset; the action is added to no menu here.
QAction* TExplorer2::Act(const char* name, const QString& caption, const QString& shortcut, const char* icon,
                         bool enabled)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (icon)
        action->setIcon(ThemeIcon(icon));
    action->setEnabled(enabled);
    return action;
}

void TExplorer2::BuildActions()
{
    // Menu items; the toolbar buttons are made with their toolbars.
    Act("New1", "&New", {}, "document-new");
    Act("Open1", "&Open", {}, "document-open");
    Act("Saveas1", "&Save as...", {}, nullptr, false);
    Act("MyFavorits1", "&My Favorites", {}, "bookmarks");
    Act("Lastzipentries1", "Last &Archive ", {}, "document-open-recent");
    Act("Lastdownload1", "Last &download", {}, "folder-download");
    Act("Lastupload1", "Last &upload", {}, "folder-upload");
    Act("Assigndrive1", "Assign drive");
    Act("Close1", "&Close", {}, "window-close", false);
    Act("Exit1", "&Exit", "Ctrl+Alt+X");
    Act("Cut1", "Cut", "Ctrl+X", "edit-cut", false);
    Act("Copy1", "Copy", "Ctrl+C", "edit-copy", false);
    Act("Paste1", "Paste", "Ctrl+V", "edit-paste", false);
    Act("ViewwithNotepad1", "&View with Notepad", "Ctrl+N", "text-x-generic", false);
    Act("Print2", "Print", {}, nullptr, false);
    Act("Add2", "&Add", "Ctrl+Ins", "list-add", false);
    Act("Extract1", "&Extract", "Ctrl+E", "archive-extract", false);
    Act("DeletefromZipfile1", "Delete from Archive file", {}, "list-remove", false);
    Act("AddcommenttoZip1", "Add  c&omment to Zip", "Ctrl+O", "document-edit", false);
    Act("Install2", "&Install ", {}, nullptr, false);
    Act("AddtoFavorits2", "Add to &Favorites", {}, "bookmarks", false);
    Act("Findfile1", "Find file ", {}, "system-search", false);
    Act("MakeSelfExe1", "&Make Self Exe", {}, "application-x-executable", false);
    Act("refreshzf", "Refresh archive file", {}, "view-refresh", false);
    Act("Updatezip", "Update archive file", {}, "system-software-update", false);
    Act("UpdateFavorits1", "Update Favorites");
    // The five toolbar toggles start checked. BuildToolbars links each to its toolbar, and
    // FormCreate re-checks them against the restored visibility.
    for (auto [name, caption] : {std::pair{"Files1", "Files"}, {"Tools1", "Tools"}, {"Help3", "Help"},
                                 {"Archive1", "Archive"}, {"Folder1", "Folder"}}) {
        auto* a = Act(name, caption);
        a->setCheckable(true);
        a->setChecked(true);
    }
    Act("icons1", "&Large icons");
    Act("Smallicons1", "&Small icons");
    Act("List1", "&List");
    Act("Report1", "&Details");
    Act("Showfolder1", "Show folder")->setCheckable(true);
    Act("Swappan1", "Swap pan");
    Act("Rotatepan1", "Rotate pan", {}, nullptr, false);
    Act("ShowTreeview1", "Show Tree view")->setCheckable(true);
    findChild<QAction*>("ShowTreeview1")->setChecked(true);
    // FormClose checks whether this is visible to leave a special view before saving the layout.
    Act("Back", "Back to Explorer mode")->setVisible(false);
    Act("Refresh1", "&Refresh", "F5", "view-refresh");
    Act("shell", "Shell context menu")->setCheckable(true);
    Act("Find1", "Find...", {}, "system-search");
    Act("GotoWeb1", "Go to Web", {}, "internet-web-browser");
    Act("Help4", "Help", "F1", "help-contents");
    Act("About1", "&About");
    Act("HomePage1", "Home Page");

    // The contents list's popup menu.
    Act("Parent", "Return to Master file")->setVisible(false);
    // Added to the popup as an ordinary hidden action captioned "-", not as a real separator;
    // WireCommandsNotBuilt skips it by that caption.
    Act("trait", "-")->setVisible(false);
    Act("Openwithnotepad1", "&View with Notepad", "Ctrl+N", "text-x-generic");
    Act("Print1", "Print ", {}, nullptr, false);
    Act("Add1", "&Add", "Ctrl+Ins", "list-add", false);
    Act("Extrect1", "&Extract", "Ctrl+E", "archive-extract");
    Act("Delete1", "&Delete from archive file", {}, "list-remove");
    Act("Filter", "Filter", "Ctrl+F", "view-filter");
    Act("Unfilter2", "Unfilter", "Ctrl+U", "view-filter")->setVisible(false);
    Act("Addacomment1", "Add  c&omment to Zip", "Ctrl+O", "document-edit");
    Act("Cut2", "Cut", "Ctrl+X", "edit-cut", false);
    Act("Copy2", "Copy", "Ctrl+C", "edit-copy", false);
    Act("Paste2", "Paste", "Ctrl+V", "edit-paste", false);
    Act("Install1", "Install", {}, nullptr, false);
    Act("AddtoFavorits1", "Add to &Favorits", {}, "bookmarks");
    Act("Showproperties1", "Show properties", {}, "document-properties", false);

    // The Display button's drop-down.
    Act("Largeicons1", "&Large icons");
    Act("Smallicons2", "&Small icons");
    Act("List2", "&List");
    Act("Reports1", "&Reports");
    Act("Showfolder2", "Show folder")->setCheckable(true);
    Act("Swappan2", "Swap pan");
    Act("Rotatepan2", "Rotate pan", {}, nullptr, false);
    Act("ShowTreeview2", "Show Tree view")->setCheckable(true);
    findChild<QAction*>("ShowTreeview2")->setChecked(true);
    Act("BacktoExplorermode1", "Back to Explorer mode")->setVisible(false);

    // The same shortcut on a menu item and its popup twin must not be ambiguous: the popup's
    // copies act only while their menu is open.
    for (const char* twin : {"Openwithnotepad1", "Add1", "Extrect1", "Addacomment1", "Cut2", "Copy2", "Paste2"})
        findChild<QAction*>(twin)->setShortcutContext(Qt::WidgetShortcut);

    // Connects an action to its handler and records the name in wired_, which keeps
    // WireCommandsNotBuilt from giving it the not-available message.
    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("Open1", [this] { Open1Click(); });
    on("Close1", [this] { Close1Click(); });
    on("Exit1", [this] { close(); });
    on("Parent", [this] { ParentClick(); });
    on("Filter", [this] { FilterClick(); });
    on("Unfilter2", [this] { Unfilter2Click(); });
    on("About1", [this] { About1Click(); });
    on("Help4", [this] { HelpClick(); });
}

// Reads wired_ to find every remaining action, so it runs after all other wiring. Only direct
// children are visited, which takes in every action made by Act. Unnamed actions, separators,
// submenu actions and "-" captions are skipped.
void TExplorer2::WireCommandsNotBuilt()
{
    // Commands of the window that this version does not carry out yet keep their place, caption
    // and shortcut, and say so when chosen rather than doing nothing.
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const QString name = action->objectName();
        if (name.isEmpty() || wired_.contains(name) || action->isSeparator() || action->menu() || action->text() == "-")
            continue;
        notBuilt_ << name;
        // A checkable action has already flipped when triggered ("checked" is its new state), so
        // it is flipped back before the message and the choice has no effect.
        connect(action, &QAction::triggered, this, [this, action](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            // Accelerator ampersands are removed; an action with no text falls back to its
            // tooltip.
            QString caption = action->text().remove('&').trimmed();
            if (caption.isEmpty())
                caption = action->toolTip().trimmed();
            platform::Ui().MessageBox(this, "Parcelon", "\"" + caption + "\" is not available in this version.",
                                      platform::MsgIcon::Information, platform::mbOK);
        });
    }
}

void TExplorer2::BuildMenus()
{
    // Adds the named actions in order. The literal "-" becomes a real separator; every other name
    // is looked up with findChild, so it must already exist from BuildActions.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (std::string_view(name) == "-")
                menu->addSeparator();
            else
                menu->addAction(findChild<QAction*>(name));
        }
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto* files = bar->addMenu("&File");
    files->setObjectName("Files3");
    add(files, {"New1", "Open1", "Saveas1", "-", "MyFavorits1", "Lastzipentries1", "Lastdownload1", "Lastupload1",
                "-", "Assigndrive1", "-", "Close1", "Exit1"});
    // A named separator at the end of File; BuildRecentLists passes it to MRUFileList1_ as the
    // place for the recent archives.
    auto* anchor = files->addSeparator();
    anchor->setObjectName("blank21");
    auto* edit = bar->addMenu("&Edit");
    edit->setObjectName("Edit1");
    add(edit, {"Cut1", "Copy1", "Paste1"});
    auto* actions = bar->addMenu("&Actions");
    actions->setObjectName("Actions1");
    add(actions, {"ViewwithNotepad1", "Print2", "-", "Add2", "Extract1", "DeletefromZipfile1", "AddcommenttoZip1",
                  "-", "Install2", "AddtoFavorits2", "Findfile1", "MakeSelfExe1", "-", "refreshzf", "Updatezip",
                  "UpdateFavorits1"});
    auto* view = bar->addMenu("&View");
    view->setObjectName("Display1");
    auto* toolbars = view->addMenu("&Toolbar");
    toolbars->setObjectName("Toolbar1");
    add(toolbars, {"Files1", "Tools1", "Help3", "Archive1", "Folder1"});
    add(view, {"-", "icons1", "Smallicons1", "List1", "Report1", "-", "Showfolder1", "Swappan1", "Rotatepan1",
               "ShowTreeview1", "Back", "-", "Refresh1", "shell"});
    auto* tools = bar->addMenu("&Tools");
    tools->setObjectName("Tools3");
    add(tools, {"Find1", "GotoWeb1"});
    auto* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    add(help, {"Help4", "About1", "HomePage1"});

    // The contents list's right-click menu; ShowContentsPopup opens it.
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName("PopupMenu1");
    add(PopupMenu1_, {"Parent", "trait", "Openwithnotepad1", "Print1", "-", "Add1", "Extrect1", "Delete1", "-",
                      "Filter", "Unfilter2", "-", "Addacomment1", "-", "Cut2", "Copy2", "Paste2", "-", "Install1",
                      "AddtoFavorits1", "Showproperties1"});
    // The Display button's drop-down, which BuildToolbars finds by this object name.
    auto* display = new QMenu(this);
    display->setObjectName("PopupMenu11");
    add(display, {"Largeicons1", "Smallicons2", "List2", "Reports1", "-", "Showfolder2", "Swappan2", "Rotatepan2",
                  "ShowTreeview2", "BacktoExplorermode1"});
    // Empty menus made so that the Pickit, Lastdownload and Previous buttons and recent lists 2, 4
    // and 3 can find them by name.
    for (const char* name : {"PopupMenu3", "PopupMenu4", "PopupMenu5"})
        (new QMenu(this))->setObjectName(name);
}

void TExplorer2::BuildToolbars()
{
    // dropDown names a menu made in BuildMenus; null means a plain button.
    struct Button {
        const char* name;
        const char* hint;
        const char* icon;
        bool enabled;
        const char* dropDown;
    };
    // Builds a toolbar of new window-owned actions. Each caption is the trimmed hint, and each
    // tooltip the hint as written. A button with a drop-down gets its menu by name. Displayit
    // opens the menu on any click; the others run their action and open the menu only from the
    // arrow.
    auto toolbar = [this](const char* name, const char* title, std::initializer_list<Button> buttons) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(name);
        bar->setIconSize(QSize(22, 22));
        for (const Button& b : buttons) {
            auto* action = Act(b.name, QString(b.hint).trimmed(), {}, b.icon, b.enabled);
            action->setToolTip(b.hint);
            bar->addAction(action);
            if (b.dropDown) {
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                button->setMenu(findChild<QMenu*>(b.dropDown));
                button->setPopupMode(std::string_view(b.name) == "Displayit" ? QToolButton::InstantPopup
                                                                                : QToolButton::MenuButtonPopup);
            }
        }
        return bar;
    };
    auto* filesTb = toolbar("FilesTb", "Files", {
        {"Pickit", "Previous used archives files", "document-open-recent", true, "PopupMenu3"},
        {"New", "Create a new archive file", "document-new", true, nullptr},
        {"Open", "Open an archive file", "document-open", true, nullptr},
        {"Closeit2", "Close archive file", "window-close", false, nullptr},
        {"Favorit", "Display  favorites", "bookmarks", true, nullptr},
        {"DFavorit", "Delete a favorite", "bookmark-remove", false, nullptr},
        {"Lastarchive", "Last archives files", "view-list-details", true, nullptr},
        {"Lastdownload", "Display last downloaded files ", "folder-download", true, "PopupMenu4"},
        {"Lastupload", "Display last  uploaded files", "folder-upload", false, nullptr},
    });
    auto* toolsTb = toolbar("Toolstb", "Tools", {
        {"Displayit", "Display", "view-list-details", true, "PopupMenu11"},
        {"ToolbarButton975", "Find", "system-search", true, nullptr},
        {"Fweb", "Favorites web sites", "starred", true, nullptr},
        {"Web", "Go to web history", "internet-web-browser", true, nullptr},
    });
    auto* helpTb = toolbar("HelpTb", "Help", {
        {"IDEA", "Tips", "help-hint", true, nullptr},
        {"Help", "Help", "help-contents", true, nullptr},
    });
    auto* folderTb = toolbar("Foldertb", "Folder ", {
        {"ToolbarButton971", "New folder", "folder-new", true, nullptr},
        {"Selectall", "Selectall", "edit-select-all", true, nullptr},
        {"Viewit", "View with Notepad", "text-x-generic", true, nullptr},
        {"AddtoZip", "Quick add", "archive-insert", true, nullptr},
        {"Cut", "Cut selected items", "edit-cut", true, nullptr},
        {"Paste", "Copy selected items", "edit-copy", true, nullptr},
        {"PasteButton", "Paste selected items", "edit-paste", true, nullptr},
        {"Delit", "Delete selected items", "edit-delete", true, nullptr},
        {"Property1", "Show properties", "document-properties", true, nullptr},
        {"Encode", "Encode selected item", "document-encrypt", true, nullptr},
        {"Decode", "Decode selected item", "document-decrypt", true, nullptr},
        {"Filterpath", "Filter-Unfilter folder ", "view-filter", true, nullptr},
    });
    // The folder filter field; the three buttons added next come after it on the Folder toolbar.
    Filtre_ = new QLineEdit("*.*", folderTb);
    Filtre_->setObjectName("Filtre");
    Filtre_->setToolTip("Filter in use");
    Filtre_->setMaximumWidth(70);
    folderTb->addWidget(Filtre_);
    // Added by hand after Filtre_ so that they come after the field; Previous opens the folder
    // history from its arrow.
    for (const Button& b : {Button{"Showfolder", "Show-hide folders", "view-hidden", true, nullptr},
                            Button{"Previous", "Previous folder ", "go-previous", true, "PopupMenu5"},
                            Button{"next", "Next folder", "go-next", true, nullptr}}) {
        auto* action = Act(b.name, QString(b.hint).trimmed(), {}, b.icon, b.enabled);
        action->setToolTip(b.hint);
        folderTb->addAction(action);
        if (b.dropDown) {
            auto* button = qobject_cast<QToolButton*>(folderTb->widgetForAction(action));
            button->setMenu(findChild<QMenu*>(b.dropDown));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    auto* archiveTb = toolbar("Archivetb", "Archive ", {
        {"View", "View file in archive with Notepad", "text-x-generic", false, nullptr},
        {"Add", "Add files to archive ", "list-add", false, nullptr},
        {"Extract", "Extract archive file", "archive-extract", false, nullptr},
        {"Delete", "Delete file(s) in archive file", "list-remove", false, nullptr},
        {"Comment", "Add or view comment  to archive file", "document-edit", false, nullptr},
        {"Cut3", "Cut in archive file", "edit-cut", false, nullptr},
        {"Copy3", "copy selected files", "edit-copy", false, nullptr},
        {"Paste3", "Paste from archive file", "edit-paste", false, nullptr},
        {"refreshzf2", "refresh archive file", "view-refresh", false, nullptr},
        {"Updatezf", "Update archive file", "system-software-update", false, nullptr},
        {"Makesfx", "Make Self extractible ", "application-x-executable", false, nullptr},
        {"Unsfx", "back to native format", "edit-undo", false, nullptr},
        {"Filteron", "Filter-unfilter  archive", "view-filter", false, nullptr},
    });
    // Starts disabled; SetAction enables it once an open archive is recognised.
    filteron2_ = new QLineEdit("*.*", archiveTb);
    filteron2_->setObjectName("filteron2");
    filteron2_->setToolTip("Filter in use on archive file");
    filteron2_->setMaximumWidth(70);
    filteron2_->setEnabled(false);
    archiveTb->addWidget(filteron2_);
    findChild<QAction*>("Lastupload")->setText("Last uploaded");

    // TopDock: Files, Tools and Help on the first row, Folder and Archive on the second.
    addToolBar(Qt::TopToolBarArea, filesTb);
    addToolBar(Qt::TopToolBarArea, toolsTb);
    addToolBar(Qt::TopToolBarArea, helpTb);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, folderTb);
    addToolBar(Qt::TopToolBarArea, archiveTb);

    // The View > Toolbar items show and hide their toolbars.
    for (auto [item, bar] : {std::pair{"Files1", filesTb}, {"Tools1", toolsTb}, {"Help3", helpTb},
                             {"Archive1", archiveTb}, {"Folder1", folderTb}}) {
        auto* action = findChild<QAction*>(item);
        connect(action, &QAction::toggled, bar, &QToolBar::setVisible);
        wired_.insert(item);
        connect(bar, &QToolBar::visibilityChanged, action, [action, bar](bool) {
            if (!bar->isHidden() != action->isChecked())
                action->setChecked(!bar->isHidden());
        });
    }

    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("Open", [this] { Open1Click(); });
    on("Closeit2", [this] { Close1Click(); });
    on("Pickit", [this] { PickitClick(); });
    on("Filteron", [this] { FilterClick(); });
    on("Help", [this] { HelpClick(); });
    on("IDEA", [this] { IDEAClick(); });
    // Leaving the archive filter field applies what was typed; see filteron2Exit.
    connect(filteron2_, &QLineEdit::editingFinished, this, [this] { filteron2Exit(); });
}

void TExplorer2::BuildPanes()
{
    oxSplit1_ = new QSplitter(Qt::Horizontal, this);
    oxSplit1_->setObjectName("oxSplit1");
    oxSplit1_->setHandleWidth(4);

    auto* left = new QWidget(oxSplit1_);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto* panel1 = new QWidget(left);
    panel1->setObjectName("Panel1");
    panel1->setFixedHeight(33);
    auto* panelLayout = new QHBoxLayout(panel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    PTShellCombo1_ = new QComboBox(panel1);
    PTShellCombo1_->setObjectName("PTShellCombo1");
    PTShellCombo1_->setEditable(true);
    PTShellCombo1_->setMinimumWidth(185);
    PTShellCombo1_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* up = new QToolButton(panel1);
    up->setObjectName("UpOneLevelBtn");
    up->setFixedSize(25, 25);
    up->setIcon(ThemeIcon("go-up"));
    up->setToolTip("Go to the folder one level up.");
    panelLayout->addWidget(PTShellCombo1_, 1);
    panelLayout->addWidget(up);
    leftLayout->addWidget(panel1);

    // The tree's own model, rooted at "/"; the columns after the first are hidden below.
    treeModel_ = platform::NewFolderTreeModel(this);
    treeModel_->setRootPath("/");
    // Before the view's own handlers, which move its current row (see below).
    auto moving = [this] { treeRowsMoving_ = true; };
    connect(treeModel_, &QAbstractItemModel::rowsAboutToBeRemoved, this, moving);
    connect(treeModel_, &QAbstractItemModel::layoutAboutToBeChanged, this, moving);
    PTShellTree1_ = new QTreeView(left);
    PTShellTree1_->setObjectName("PTShellTree1");
    PTShellTree1_->setModel(treeModel_);
    for (int c = 1; c < treeModel_->columnCount(); ++c)
        PTShellTree1_->hideColumn(c);
    PTShellTree1_->setHeaderHidden(true);
    PTShellTree1_->setRootIsDecorated(true);
    leftLayout->addWidget(PTShellTree1_, 1);

    oxSplit2_ = new QSplitter(Qt::Vertical, oxSplit1_);
    oxSplit2_->setObjectName("oxSplit2");
    oxSplit2_->setHandleWidth(4);
    // Wraps a list in an embedded QMainWindow (the Qt::Widget flag keeps it from being a top-level
    // window) whose dock is a hidden, named toolbar.
    auto pane = [this](const char* dockName, QWidget* view) {
        // Each list has a dock of its own above it for toolbars moved there.
        auto* holder = new QMainWindow(oxSplit2_);
        holder->setWindowFlags(Qt::Widget);
        holder->setObjectName(QString(dockName) + "Host");
        auto* dock = new QToolBar(holder);
        dock->setObjectName(dockName);
        dock->hide();
        holder->addToolBar(Qt::TopToolBarArea, dock);
        holder->setCentralWidget(view);
        return holder;
    };
    listModel_ = platform::NewFileSystemModel(this);
    // No "." or ".." entries, so each row is a real file or folder.
    listModel_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    PTShellList1_ = new QTreeView(upper);
    PTShellList1_->setObjectName("PTShellList1");
    PTShellList1_->setModel(listModel_);
    PTShellList1_->setRootIsDecorated(false);
    PTShellList1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PTShellList1_->setSortingEnabled(true);
    PTShellList1_->sortByColumn(0, Qt::AscendingOrder);
    PTShellList1_->setItemsExpandable(false);
    // A second list stacked under the folder list, hidden from the start and given no model here.
    ExtListView2_ = new QTreeView(upper);
    ExtListView2_->setObjectName("ExtListView2");
    ExtListView2_->hide();
    upperLayout->addWidget(PTShellList1_);
    upperLayout->addWidget(ExtListView2_);
    folderPane_ = pane("Dock971", upper);
    oxSplit2_->addWidget(folderPane_);

    ExtListView1_ = new QTreeView(this);
    ExtListView1_->setObjectName("ExtListView1");
    ExtListView1_->setModel(rows_);
    ExtListView1_->setRootIsDecorated(false);
    ExtListView1_->setUniformRowHeights(true);  // 100,000 rows lay out at once
    ExtListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExtListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExtListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExtListView1_->setSortingEnabled(true);
    // A section of -1 shows no sort indicator, so rows keep the model's order until a header is
    // clicked.
    ExtListView1_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ExtListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
    ExtListView1_->setAlternatingRowColors(true);
    AdjustContentsColumns();
    contentsPane_ = pane("Dock973", ExtListView1_);
    oxSplit2_->addWidget(contentsPane_);
    // Neither pane can be dragged to zero height; hiding the contents pane is left to
    // SetArchiveSplit.
    oxSplit2_->setCollapsible(0, false);
    oxSplit2_->setCollapsible(1, false);

    oxSplit1_->addWidget(left);
    oxSplit1_->addWidget(oxSplit2_);
    oxSplit1_->setStretchFactor(1, 1);
    // Starting widths; only the right side stretches when the window is resized.
    oxSplit1_->setSizes({260, 860});
    setCentralWidget(oxSplit1_);

    // The file-system model drops and inserts rows as it learns about folders; the tree's current
    // row then moves by itself, which is no choice of the user's: the tree is put back instead.
    auto moved = [this] {
        treeRowsMoving_ = false;
        const QModelIndex wanted = treeModel_->index(treeFolder_);
        if (!treeFolder_.isEmpty() && wanted.isValid() && PTShellTree1_->currentIndex() != wanted) {
            const QSignalBlocker quiet(PTShellTree1_->selectionModel());
            PTShellTree1_->setCurrentIndex(wanted);
        }
    };
    connect(treeModel_, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(treeModel_, &QAbstractItemModel::layoutChanged, this, moved);
    // followTreeFolder_ is passed by address; SetTreeFolder sets it after moving the tree.
    KeepCurrentFolderInView(this, PTShellTree1_, treeModel_, &followTreeFolder_);
    // Only changes the user makes reach PTShellTree1Change; an invalid index or a change while the
    // model moves rows is dropped.
    connect(PTShellTree1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!index.isValid() || treeRowsMoving_)
                    return;
                PTShellTree1Change(treeModel_->filePath(index));
            });
    // A single click opens a file as an archive; OpenFolderListItem ignores folders, which open on
    // double click.
    connect(PTShellList1_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { OpenFolderListItem(listModel_->filePath(index)); });
    connect(PTShellList1_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (listModel_->isDir(index))
            SetTreeFolder(listModel_->filePath(index));
    });
    connect(up, &QToolButton::clicked, this, [this] { GOupClick(); });
    // A typed path is followed only when it is an existing folder; other text stays in the box.
    connect(PTShellCombo1_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString folder = PTShellCombo1_->currentText();
        if (QFileInfo(folder).isDir())
            SetTreeFolder(folder);
    });
    connect(ExtListView1_, &QWidget::customContextMenuRequested, this, &TExplorer2::ShowContentsPopup);
    // Enter opens the current item of either list, as a click or a double click does.
    PTShellList1_->installEventFilter(this);
    ExtListView1_->installEventFilter(this);
    // The folder list's columns fit its names once they are in: the model adds them in batches
    // after reading the folder, so the fit waits until they stop coming.
    auto* fitFolderList = new QTimer(this);
    fitFolderList->setSingleShot(true);
    fitFolderList->setInterval(150);
    connect(fitFolderList, &QTimer::timeout, this, [this] { FitColumnsToContents(*PTShellList1_); });
    connect(listModel_, &QFileSystemModel::directoryLoaded, fitFolderList, qOverload<>(&QTimer::start));
    connect(listModel_, &QAbstractItemModel::rowsInserted, fitFolderList, qOverload<>(&QTimer::start));
}

// The seven widths add up to 876 pixels; the array must hold at least kColumns entries.
void TExplorer2::AdjustContentsColumns()
{
    // The seven columns fit the first-start width; the comment column takes what is left.
    const int widths[] = {220, 80, 130, 56, 90, 180, 120};
    for (int c = 0; c < TArchiveContentsModel::kColumns; ++c)
        ExtListView1_->setColumnWidth(c, widths[c]);
    ExtListView1_->header()->setStretchLastSection(true);
}

// popupAutoPopup_ is set by SetAction, OpenFolderListItem, Open1Click and Close1Click; while it is
// false a right click shows nothing.
void TExplorer2::ShowContentsPopup(const QPoint& at)
{
    if (popupAutoPopup_)
        PopupMenu1_->popup(ExtListView1_->viewport()->mapToGlobal(at));
}

void TExplorer2::BuildStatusBar()
{
    auto* bar = statusBar();
    bar->setObjectName("FriendlyStatusBar1");
    bar->setSizeGripEnabled(true);
    Filename_ = new TEllipsisPanel(bar);
    Filename_->setObjectName("Filename");
    Filename_->SetIsPath(true);
    Filename_->setStyleSheet("color: navy;");
    Filename_->setMinimumWidth(120);
    auto button = [this, bar](const char* name, const char* hint, const char* icon, bool visible, bool enabled) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(ThemeIcon(icon));
        b->setAutoRaise(true);
        b->setVisible(visible);
        b->setEnabled(enabled);
        return b;
    };
    auto panel = [bar](const char* name, const char* style) {
        auto* label = new QLabel(bar);
        label->setObjectName(name);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(70);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (style)
            label->setStyleSheet(style);
        return label;
    };
    // Status order: the name panel takes the stretch, then the close button, the three count
    // panels and the three buttons that start hidden.
    auto* closeit = button("Closeit", "Close archive file", "window-close", true, false);
    // Shown in red; ClearStatus keeps its text while a folder filter is on.
    nbr_ = panel("nbr", "color: red;");
    files_ = panel("files", nullptr);
    kb_ = panel("kb", nullptr);
    auto* back = button("backtoexplorer", "Back to Explorer mode", "go-previous", false, true);
    auto* find = button("find", "Find file(s) in archive", "system-search", false, true);
    auto* next = button("nextfile", "Continue", "go-next", false, true);
    bar->addWidget(Filename_, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{closeit, nbr_, files_, kb_, back, find, next})
        bar->addWidget(w);
    connect(closeit, &QToolButton::clicked, this, [this] { Close1Click(); });
    // This window filters the panels' events, so eventFilter can turn clicks on them into tree
    // moves; filteron2_ must already exist here.
    Filename_->installEventFilter(this);
    bar->installEventFilter(this);
    filteron2_->installEventFilter(this);
    nbr_->installEventFilter(this);
    files_->installEventFilter(this);
    kb_->installEventFilter(this);
}

void TExplorer2::BuildRecentLists()
{
    // Makes a recent list of at most "most" entries, stored under key when one is given. It
    // attaches to the named menu, or to File at the anchor when no menu is named.
    auto list = [this](int most, const QString& key, const char* menu, QAction* anchor) {
        auto* mru = new platform::TMRUFileList(this);
        mru->SetMaxItems(most);
        if (!key.isEmpty())
            mru->SetRegistryKey(key);
        mru->AttachToMenu(menu ? findChild<QMenu*>(menu) : findChild<QMenu*>("Files3"), anchor);
        return mru;
    };
    // Lists 1 and 2 share a key and each receives every archive SetStatus records. List 3 has no
    // key and only ScanDownloads fills it. List 4's clicks go to MRUFileList4MRUItemClick as
    // folders.
    MRUFileList1_ = list(7, "\\Software\\Parcelon", nullptr, findChild<QAction*>("blank21"));
    MRUFileList2_ = list(7, "\\Software\\Parcelon", "PopupMenu3", nullptr);
    MRUFileList3_ = list(25, {}, "PopupMenu4", nullptr);
    MRUFileList4_ = list(12, "\\Software\\Parcelon\\last folder", "PopupMenu5", nullptr);
    auto open = [this](platform::TMRUFileList*, const QString& name) { MRUFileList1MRUItemClick(name); };
    MRUFileList1_->OnMRUItemClick = open;
    MRUFileList2_->OnMRUItemClick = open;
    MRUFileList4_->OnMRUItemClick = [this](platform::TMRUFileList*, const QString& folder) {
        MRUFileList4MRUItemClick(folder);
    };
}

// 1 to 3 select those lists; any other number, including 0 or a negative one, gives list 4.
platform::TMRUFileList* TExplorer2::MRUFileList(int n) const
{
    switch (n) {
    case 1: return MRUFileList1_;
    case 2: return MRUFileList2_;
    case 3: return MRUFileList3_;
    default: return MRUFileList4_;
    }
}

void TExplorer2::FormCreate()
{
    HistoryMove = false;
    // The shell-menu check starts off and is turned on only by a readable Menu value; a read error
    // leaves it off.
    platform::TRegistry shellReg(platform::HKEY_USERS);
    auto* shell = findChild<QAction*>("shell");
    shell->setChecked(false);
    if (shellReg.OpenKeyReadOnly("\\.Default\\Software\\Parcelon\\Shell") && shellReg.ValueExists("Menu")) {
        try {
            shell->setChecked(shellReg.ReadBool("Menu"));
        } catch (const platform::ERegistryException&) {
        }
    }

    platform::TRegistry reg(platform::HKEY_USERS);
    if (reg.OpenKeyReadOnly(kExplorerKey)) {
        try {
            const QString left = reg.ReadString("HLeft");
            if (!left.isEmpty()) {
                const QString width = reg.ReadString("HWidth");
                // The 9999 width is the marker SaveLayout writes for a maximized window.
                if (width == "9999") {
                    setWindowState(windowState() | Qt::WindowMaximized);
                } else {
                    // The saved place is the frame's; the size the client area's.
                    resize(width.toInt(), reg.ReadString("HHeight").toInt());
                    move(left.toInt(), reg.ReadString("HTop").toInt());
                }
                // ShowFolders is read only when a saved left position exists.
                if (reg.ValueExists("ShowDir"))
                    ShowFolders = reg.ReadBool("ShowDir");
            }
        } catch (const platform::ERegistryException&) {
            // A damaged value keeps the design geometry.
        }
    }
    // A geometry saved under another scale factor or screen may not fit this one.
    KeepOnScreen(*this);
    findChild<QAction*>("Showfolder1")->setChecked(ShowFolders);
    findChild<QAction*>("Showfolder2")->setChecked(ShowFolders);
    LastTreeFolder.clear();

    // Toolbar state is under HKEY_CURRENT_USER, unlike the geometry.
    platform::TRegistry tb(platform::HKEY_CURRENT_USER);
    if (tb.OpenKeyReadOnly(kToolbarKey)) {
        try {
            if (tb.ValueExists("State"))
                restoreState(tb.ReadBinaryData("State"));
            RestoreToolbarDocks(tb);
        } catch (const platform::ERegistryException&) {
            // A damaged value keeps the toolbars where they are.
        }
    }
    // After restoreState, the View > Toolbar checks follow the toolbars' actual visibility.
    for (auto [item, bar] : {std::pair{"Files1", "FilesTb"}, {"Tools1", "Toolstb"}, {"Help3", "HelpTb"},
                             {"Archive1", "Archivetb"}, {"Folder1", "Foldertb"}})
        findChild<QAction*>(item)->setChecked(!findChild<QToolBar*>(bar)->isHidden());
    // The folder shown before the program body chooses one is no change of the user's: it is
    // not recorded in the history.
    {
        const QModelIndex home = treeModel_->index(QDir::homePath());
        // With the signals blocked the tree's handler never runs, so the home folder is put in the
        // list directly instead.
        const QSignalBlocker quiet(PTShellTree1_->selectionModel());
        if (home.isValid())
            PTShellTree1_->setCurrentIndex(home);
        ShowTreeFolderInList(QDir::homePath());
    }
    // 100 gives the folder list the whole height and hides the contents pane.
    SetArchiveSplit(100);
}

void TExplorer2::SaveLayout()
{
    platform::TRegistry folderReg(platform::HKEY_USERS);
    // OpenKey with false writes the folder only when the Folder key already exists, and the
    // display style only in that case. viewStyle_ is clamped to 0..3, so a value above 3 writes
    // "vsReport" and one below 0 writes "vsIcon".
    if (folderReg.OpenKey(kParcelonKey + "\\Folder", false)) {
        folderReg.WriteString("Path", TreeFolder());
        platform::TRegistry display(platform::HKEY_USERS);
        static const char* const styles[] = {"vsIcon", "vsSmallicon", "vsList", "vsReport"};
        if (display.OpenKey(kParcelonKey + "\\Display", true))
            display.WriteString("Display", styles[qBound(0, viewStyle_, 3)]);
    }
    platform::TRegistry reg(platform::HKEY_USERS);
    if (reg.OpenKey(kExplorerKey, true)) {
        // A maximized window saves its normal geometry with the 9999 width marker, so the next
        // start maximizes again and still has a position.
        const QRect g = isMaximized() ? normalGeometry() : geometry();
        const QPoint at = isMaximized() ? g.topLeft() : pos();  // the frame's place
        reg.WriteString("HLeft", QString::number(at.x()));
        reg.WriteString("HTop", QString::number(at.y()));
        reg.WriteString("HHeight", QString::number(g.height()));
        reg.WriteString("HWidth", isMaximized() ? QString("9999") : QString::number(g.width()));
    }
    platform::TRegistry tb(platform::HKEY_CURRENT_USER);
    if (tb.OpenKey(kToolbarKey, true)) {
        // Toolbar positions go into one binary value; SaveToolbarDocks adds the docks' own state
        // beside it.
        tb.WriteBinaryData("State", saveState());
        SaveToolbarDocks(tb);
    }
}

void TExplorer2::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager framed the window: the frame, title bar and all, goes on the screen,
    // once; later moves are the user's.
    if (!frameKept_ && isVisible() && frameGeometry() != geometry() && !isMaximized()) {
        frameKept_ = true;
        KeepOnScreen(*this);
    }
}

void TExplorer2::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TExplorer2::FormShow()
{
    QCoreApplication::processEvents();
    ClicksEnabled = true;
    // The contents pane is closed on the first show, and on later shows only when nothing is
    // listed; a listed archive keeps its split when the window is shown again.
    if (!shownOnce_ || rows_->rowCount() == 0)
        SetArchiveSplit(100);
    shownOnce_ = true;
    // Last upload and Last download are usable only while the host has those folders.
    const bool upload = !HostUploadFolder().isEmpty();
    const bool download = !HostDownloadFolder().isEmpty();
    Enable({"Lastupload", "Lastupload1"}, upload);
    Enable({"Lastdownload", "Lastdownload1"}, download);
    if (OnStop)
        OnStop();
    // Downloads are scanned once per window, on the first show that knows a download folder.
    if (!DownloadsScanned && download)
        ScanDownloads();
    // Rows listed before the window was first laid out take their widths from the shown pane.
    QTimer::singleShot(0, this, [this] {
        if (rows_->rowCount() > 0)
            FitColumnsToContents(*ExtListView1_);
    });
}

// The window starts at midnight yesterday, so at 10:00 today files up to 34 hours old are added.
// Only bare file names go into list 3, in name order, without subfolders.
void TExplorer2::ScanDownloads()
{
    // Files written since the start of yesterday.
    const QDateTime since(QDate::currentDate().addDays(-1), QTime(0, 0));
    const auto entries = QDir(HostDownloadFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : entries)
        if (file.lastModified() >= since)
            MRUFileList3_->AddItem(file.fileName());
    DownloadsScanned = true;
}

void TExplorer2::closeEvent(QCloseEvent* event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TExplorer2::FormClose()
{
    // Guards against re-entry while the close work runs; the flag is cleared at the end, so a
    // later close does the work again.
    if (closing_)
        return;
    closing_ = true;
    DropClip(true);  // before the Temp folder that holds the clip is emptied
    EmptyTempFolder();
    {
        BusyCursor busy;
        // A special view is left first, so that the normal folder is the one saved.
        if (findChild<QAction*>("Back")->isVisible())
            BackClick();
        SaveLayout();
    }
    ClipEntriesExist = false;
    // Close1Click resets the listing and panes. Then lists 1, 2 and 4 are saved; list 3, the
    // downloads, is not saved here.
    Close1Click();
    MRUFileList1_->Save();
    MRUFileList2_->Save();
    MRUFileList4_->Save();
    closing_ = false;
}

void TExplorer2::EmptyTempFolder()
{
    // Only the work folder's own Temp; its subfolders go too, links are never followed.
    platform::EmptyTempFolderTree(TempFolder);
}

void TExplorer2::resizeEvent(QResizeEvent* event)
{
    // After the first show each resize resets the split: 74 percent for the folder list while rows
    // are listed, otherwise the whole height. A split dragged by hand is not kept.
    QMainWindow::resizeEvent(event);
    if (shownOnce_)
        SetArchiveSplit(rows_->rowCount() > 0 ? 74 : 100);
}

void TExplorer2::SetArchiveSplit(int percent)
{
    // Clamped to 0..100 and applied to at least 100 pixels. For example, a 600-pixel splitter at
    // 74 gives the folder list 444 pixels and the contents 156. The contents pane is hidden only
    // at exactly 100.
    archiveSplit_ = qBound(0, percent, 100);
    const int total = qMax(100, oxSplit2_->height());
    const int folderShare = total * archiveSplit_ / 100;
    // The percentage is the folder list's share, in whichever order the panes stand.
    contentsPane_->setVisible(archiveSplit_ < 100);
    // The folder pane may not be first, so the sizes are given in the splitter's current order.
    if (oxSplit2_->widget(0) == folderPane_)
        oxSplit2_->setSizes({folderShare, total - folderShare});
    else
        oxSplit2_->setSizes({total - folderShare, folderShare});
}

void TExplorer2::RestoreSplit()
{
    // Only a closed contents pane is reopened, to ArchivePercent; a split that is already open is
    // left alone.
    if (archiveSplit_ == 100)
        SetArchiveSplit(ArchivePercent);
}

void TExplorer2::SetTreeFolder(const QString& wanted)
{
    // The tree's change event records the move (navigation.cpp); a folder that is already shown
    // is no change.
    const QString folder = QDir::cleanPath(wanted);
    if (folder.isEmpty())
        return;
    const QModelIndex index = treeModel_->index(folder);
    // Moving the tree's current index fires currentChanged, whose handler calls
    // PTShellTree1Change. When that has already set treeFolder_, nothing more is done.
    if (index.isValid() && PTShellTree1_->currentIndex() != index) {
        PTShellTree1_->setCurrentIndex(index);
        PTShellTree1_->scrollTo(index);
        followTreeFolder_ = true;
        if (treeFolder_ == folder)
            return;
    }
    // A folder the tree has no index for still reaches PTShellTree1Change directly; an unchanged
    // folder only clears HistoryMove.
    if (treeFolder_ != folder)
        PTShellTree1Change(folder);
    else
        HistoryMove = false;
}

// The shown folder is the list model's root path, not the tree's selection.
QString TExplorer2::TreeFolder() const { return listModel_->rootPath(); }

void TExplorer2::Enable(std::initializer_list<const char*> names, bool on)
{
    // Each name is tried first as an action, then as a widget; a name matching neither is ignored,
    // and a widget that shares an action's name cannot be reached.
    for (const char* name : names) {
        if (auto* action = findChild<QAction*>(name))
            action->setEnabled(on);
        else if (auto* widget = findChild<QWidget*>(name))
            widget->setEnabled(on);
    }
}

void TExplorer2::SetVisibleByName(const char* name, bool on)
{
    if (auto* action = findChild<QAction*>(name))
        action->setVisible(on);
    else if (auto* widget = findChild<QWidget*>(name))
        widget->setVisible(on);
}

void TExplorer2::ClearStatus()
{
    Filename_->SetCaption({});
    kb_->clear();
    files_->clear();
    if (!FolderFilterOn)
        nbr_->clear();
    Enable({"Close1", "Saveas1"}, false);
}

// Called after every listing. With entries it fills the panels, records the file and enables
// commands. With none it explains why and closes the archive.
void TExplorer2::SetStatus()
{
    TUnzipper& u = *unzipper_;
    Enable({"Saveas1", "Close1"}, false);
    Filename_->SetCaption(QString::fromStdString(u.ArchiveName));
    if (u.EntryCount > 0) {
        files_->setText(QString::number(u.EntryCount));
        // Whole kilobytes plus one, halves to even.
        u.TotalSize = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(u.TotalSize) / 1024.0 + 1.0));
        kb_->setText(QString::number(u.TotalSize) + " kb");
        Enable({"Saveas1", "Close1"}, true);
        // Only a top-level archive (no MasterArchive) is recorded, and only while the window is
        // visible, in both recent lists, the host's list and the desktop's recent documents.
        if (MasterArchive.isEmpty() && isVisible()) {
            const QString name = Filename_->GetCaption();
            MRUFileList1_->AddItem(name);
            MRUFileList2_->AddItem(name);
            if (HostMRU)
                HostMRU->AddItem(name);
            platform::AddToRecentDocuments(name, "Parcelon", "parcelon");
        }
        RestoreSplit();
        SetAction();
        FitColumnsToContents(*ExtListView1_);
        emit Listed(Filename_->GetCaption(), rows_->rowCount());
        return;
    }
    // In find mode an empty result is left as it is, with no message and no close.
    if (FindMode)
        return;
    // A listing that ended in an error has said so: the file is damaged, not empty, and its
    // definition stays.
    if (!u.ListingClean) {
        const QString damaged = QString::fromStdString(u.ArchiveName);
        ClearStatus();
        Close1Click();
        emit Listed(damaged, 0);
        return;
    }
    // Any archive filter other than "*.*" turns the message into "No files found".
    const bool filtered = filteron2_->text() != "*.*";
    const QString message = filtered ? "No files found" : "This file is empty";
    // An empty listing drops the definition beside the archive, but only when a whole,
    // unfiltered walk of that archive found no entry at all: empty files and folders are no
    // rows, yet the archive is not empty; a filtered walk proves nothing.
    if (!filtered && u.ListedEmptyArchive() && !u.ArchiveName.empty() && HasDefinitionFile(u.ArchiveName)) {
        const std::string definition = FindDerivedName(DefinitionFileBeside(u.ArchiveName));
        if (!definition.empty())
            QFile::remove(QString::fromStdString(definition));
    }
    ClearStatus();
    // A message is shown only when an archive was named.
    if (!u.ArchiveName.empty())
        platform::Ui().MessageBox(this, "Parcelon", message, platform::MsgIcon::Error, platform::mbOK);
    Close1Click();
}

void TExplorer2::SetAction()
{
    TUnzipper& u = *unzipper_;
    // W: a job writes the archive's kind (ZIP, LHA or BH); Make Self Exe has a stub for it.
    const bool Z = u.IsZip(), W = !u.JobFormat().empty(), E = u.ZipEngineMode;
    const bool D = HasDefinitionFile(Filename_->GetCaption().toStdString());
    const bool F = IsFavorite(FavoritesFolder, u.ArchiveName), X = u.CanExtract(), S = u.IsSelfExtracting(), I = u.Installable;
    const bool P = ClipEntriesExist && !ClipEntries.isEmpty();
    const bool R = rows_->rowCount() > 0;
    const bool M = !MasterArchive.isEmpty();

    Enable({"AddtoZip"}, true);
    Enable({"Add1", "Extrect1", "Delete1", "Addacomment1", "AddtoFavorits1", "Showproperties1", "Openwithnotepad1",
            "Install1", "Closeit", "Closeit2", "Makesfx", "MakeSelfExe1", "Unsfx", "Print1", "Add2", "Extract1",
            "DeletefromZipfile1", "AddcommenttoZip1", "refreshzf", "Updatezip", "AddtoFavorits2", "ViewwithNotepad1",
            "Install2", "Rotatepan1", "Print2", "Cut1", "Copy1", "Paste1", "Cut2", "Copy2", "Paste2", "Cut3", "Copy3",
            "Paste3", "Add", "Delete", "Comment", "Extract", "View", "Filteron", "filteron2", "refreshzf2",
            "Updatezf"},
           false);
    if (!u.SfxStub().empty())
        Enable({"Makesfx", "MakeSelfExe1"}, true);
    if (W && !E) {
        Enable({"Add1", "Add2", "Add", "Delete1", "DeletefromZipfile1", "Delete", "Extract"}, true);
        Enable({"Addacomment1", "AddcommenttoZip1", "Comment"}, Z);
        Enable({"AddtoFavorits1", "AddtoFavorits2", "Updatezip", "Updatezf"}, D);
        Enable({"Paste1", "Paste2", "Paste3"}, P);
        Enable({"refreshzf", "refreshzf2"}, true);
    }
    if (F) {
        Enable({"Showproperties1"}, true);
        Enable({"AddtoFavorits1", "AddtoFavorits2"}, D);
    }
    // Properties follow Update, which earlier steps enable only when the archive is writable, not
    // in zip-engine mode, and has a definition.
    if (findChild<QAction*>("Updatezip")->isEnabled())
        Enable({"Showproperties1"}, true);
    if (W) {
        Enable({"Cut1", "Cut2", "Cut3", "Copy1", "Copy2", "Copy3", "ViewwithNotepad1", "Openwithnotepad1", "Extrect1",
                "Extract", "Extract1", "View"},
               true);
        if (I)
            Enable({"Install1", "Install2"}, true);
    } else {
        Enable({"ViewwithNotepad1", "Openwithnotepad1", "AddtoZip"}, false);
    }
    if (u.IsArchive())
        Enable({"Closeit", "Closeit2", "Rotatepan1", "Filteron", "filteron2"}, true);
    popupAutoPopup_ = R;
    // SetAction only ever shows Parent; ParentClick hides it again when leaving the inner archive.
    if (M)
        SetVisibleByName("Parent", true);
    if (X)
        Enable({"Openwithnotepad1", "Print1", "Print2", "Extrect1", "Extract", "Extract1", "Copy1", "Copy2", "Copy3",
                "ViewwithNotepad1"},
               true);
    if (S)
        Enable({"Unsfx", "Extrect1", "Extract", "Extract1"}, true);
}

// Returns the window to a state with no archive. ArchivePercent goes back to 53, so the next
// RestoreSplit opens the contents at that share, and rotated panes are turned back.
void TExplorer2::Close1Click()
{
    Enable({"AddtoZip"}, true);
    ClearStatus();
    unzipper_->ResetListing();
    ArchivePercent = 53;
    SetArchiveSplit(100);
    Enable({"Closeit", "Closeit2", "Rotatepan1"}, false);
    popupAutoPopup_ = false;
    if (PanesRotated)
        RotatePanes();
    Enable({"Add2", "Extract1", "DeletefromZipfile1", "AddcommenttoZip1", "refreshzf", "Updatezip", "AddtoFavorits2",
            "ViewwithNotepad1", "Install2", "Cut1", "Copy1", "Paste1", "Cut2", "Copy2", "Paste2", "Cut3", "Copy3",
            "Paste3", "Filteron", "filteron2", "Add", "Delete", "Comment", "Extract", "View", "refreshzf2",
            "Updatezf"},
           false);
    // Lets the emptied list repaint before the caller continues.
    rows_->Clear();
    QCoreApplication::processEvents();
}

// Does nothing while another listing is under way. clearFilter resets the archive filter to "*.*"
// and shows Filter instead of Unfilter; without it the unzipper keeps its filter.
void TExplorer2::ListCore(const QString& name, bool keepMode, bool clearFilter)
{
    if (ListingUnderWay())
        return;
    ClearStatus();
    rows_->Clear();
    // The folder-list click and the Open dialog keep the zip-library mode that SetArchive found.
    const bool zipMode = unzipper_->ZipEngineMode;
    unzipper_->ResetListing();
    if (keepMode)
        unzipper_->ZipEngineMode = zipMode;
    if (clearFilter) {
        unzipper_->ClearFilter();
        filteron2_->setText("*.*");
        SetVisibleByName("Filter", true);
        SetVisibleByName("Unfilter2", false);
    }
    unzipper_->ListArchive(name.toStdString(), ExtListView1_);
    SetStatus();
}

void TExplorer2::OpenFolderListItem(const QString& path)
{
    // Ignored until FormShow sets ClicksEnabled, and for folders, which open on double click.
    if (!ClicksEnabled || path.isEmpty() || QFileInfo(path).isDir())
        return;
    popupAutoPopup_ = false;
    BusyCursor busy;
    QString name = path;
    bool favourite = false;
    // A .lnk file is followed to its target. In the favourites folder, a target that no longer
    // exists is replaced by the favourite's definition name.
    if (QFileInfo(name).suffix().compare("lnk", Qt::CaseInsensitive) == 0) {
        const QString target = QFileInfo(name).symLinkTarget();
        if (!target.isEmpty())
            name = target;
        if (!QFileInfo::exists(name) && !FavoritesFolder.isEmpty() && TreeFolder() == FavoritesFolder) {
            // A favourite's definition is named after its shortcut ("Docs(2).LNK": "Docs(2).Pnq").
            name = QString::fromStdString(FavoriteDefinitionName(FavoritesFolder.toStdString(), path.toStdString()));
            favourite = true;
        }
    }
    // A definition file opens its archive: the base name with ZIP, LZH or BH, the first one found
    // winning. When none is found the user may rebuild it, and after a successful rebuild the new
    // archive is listed.
    if (IsDefinitionFile(name.toStdString())) {
        const std::string base = BaseNameWithDot(name.toStdString());
        QString found;
        for (const char* ext : {"ZIP", "LZH", "BH"}) {
            const std::string candidate = FindDerivedName(base + ext);
            if (!candidate.empty()) {
                found = QString::fromStdString(candidate);
                break;
            }
        }
        if (found.isEmpty()) {
            const int answer = platform::Ui().MessageBox(this, "Parcelon", "File not found\rdo you want to rebuild it ?",
                                                         platform::MsgIcon::Error, platform::mbYesNo);
            const std::string definition = favourite ? name.toStdString() : base + "BH";
            name.clear();
            // The job controller finds the definition from either name and rebuilds its archive.
            if (answer == platform::mrYes && Zipper) {
                Zipper->Rebuild(definition, 0);
                if (Zipper->JobResult == 0 && QFileInfo::exists(QString::fromStdString(Zipper->ArchiveName))) {
                    name = QString::fromStdString(Zipper->ArchiveName);
                    unzipper_->ArchiveName.clear();  // listed again below
                }
            }
        } else {
            name = found;
        }
    }
    if (name.isEmpty())
        return;
    // Clicking the archive that is already open lists nothing again.
    if (name.toStdString() != unzipper_->ArchiveName) {
        const std::string open = unzipper_->ArchiveName;
        const bool openZipMode = unzipper_->ZipEngineMode;
        unzipper_->SetArchive(name.toStdString());
        if (unzipper_->IsArchive()) {
            ListCore(name, true, !ArchiveFilterKept);
        } else if (!open.empty()) {
            // A click that selects a file which is no archive leaves the open archive, and its
            // kind, as what the archive commands act on.
            unzipper_->ZipEngineMode = false;
            unzipper_->SetArchive(open);
            unzipper_->ZipEngineMode = openZipMode;
        }
    }
    // The popup and contents pane come back whenever an archive is open or rows remain, even when
    // this click listed nothing.
    if (unzipper_->IsArchive() || rows_->rowCount() > 0) {
        popupAutoPopup_ = true;
        RestoreSplit();
    }
}

void TExplorer2::Open1Click()
{
    platform::FileDialogOptions options;
    options.caption = "Open";
    options.folder = TreeFolder().isEmpty() ? QDir::homePath() : TreeFolder();
    options.filter = kArchiveFilter;
    options.defaultExt = "Zip";
    options.mustExist = true;
    const QString name = platform::Ui().OpenFile(this, options);
    if (name.isEmpty())
        return;
    // Choosing the archive already open does not list it again, but the contents pane still
    // reopens.
    if (name.toStdString() != unzipper_->ArchiveName) {
        BusyCursor busy;
        unzipper_->SetArchive(name.toStdString());
        ListCore(name, true, !ArchiveFilterKept);
    }
    popupAutoPopup_ = true;
    RestoreSplit();
}

void TExplorer2::MRUFileList1MRUItemClick(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        platform::Ui().MessageBox(this, "Parcelon", "File " + fileName + " not found", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    // Unlike Open1Click, the archive is always listed again, without carrying over the zip-engine
    // mode or clearing the filter; then the tree moves to its folder.
    BusyCursor busy;
    unzipper_->SetArchive(fileName.toStdString());
    ListCore(fileName, false, false);
    SetTreeFolder(QFileInfo(fileName).absolutePath());
    RestoreSplit();
}

// Steps through the recent archives: the one after the open archive, wrapping to the first, or the
// first when the open one is not in the list. With A, B, C and B open, C is chosen; with C open, A
// is chosen. A pick that no longer exists falls back to the first existing entry, and when none
// exists the call only beeps.
void TExplorer2::PickitClick()
{
    const QStringList items = MRUFileList1_->Items();
    if (items.isEmpty())
        return;
    if (std::none_of(items.begin(), items.end(), [](const QString& f) { return QFileInfo::exists(f); })) {
        platform::Ui().Beep();
        return;
    }
    const int at = items.indexOf(QString::fromStdString(unzipper_->ArchiveName));
    QString candidate = items.value(at < 0 || at + 1 >= items.size() ? 0 : at + 1);
    if (!QFileInfo::exists(candidate))
        candidate = *std::find_if(items.begin(), items.end(), [](const QString& f) { return QFileInfo::exists(f); });
    BusyCursor busy;
    unzipper_->SetArchive(candidate.toStdString());
    // Painting is off during the listing so the rows are drawn once.
    ExtListView1_->setUpdatesEnabled(false);
    ListCore(candidate, false, false);
    ExtListView1_->setUpdatesEnabled(true);
    SetTreeFolder(QFileInfo(candidate).absolutePath());
    SetArchiveSplit(ArchivePercent);
}

// Lists a path given at start. It returns false for an empty path, a folder or a file
// TakeCandidate refuses. Unlike ListCore, it does not check for a listing under way and leaves the
// filter as it is.
bool TExplorer2::ListCommandLineArchive(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    if (!unzipper_->TakeCandidate(path.toStdString()))
        return false;
    BusyCursor busy;
    SetTreeFolder(QFileInfo(path).absolutePath());
    unzipper_->ResetListing();
    ClearStatus();
    rows_->Clear();
    unzipper_->ListArchive(path.toStdString(), ExtListView1_);
    SetStatus();
    return true;
}

void TExplorer2::DragParam(const QStringList& paths)
{
    unzipper_->ResetListing();
    // A temporary archive never goes into a drive root: the home folder stands for it.
    const QString archive = PackIntoTemporaryArchive(paths, QDir::homePath());
    if (archive.isEmpty() || !QFileInfo::exists(archive))
        return;
    BusyCursor busy;
    SetTreeFolder(QFileInfo(archive).absolutePath());
    const QModelIndex item = listModel_->index(archive);
    if (item.isValid())
        PTShellList1_->setCurrentIndex(item);
    ClearStatus();
    rows_->Clear();
    unzipper_->ListArchive(archive.toStdString(), ExtListView1_);
    if (rows_->rowCount() > 0)
        RestoreSplit();
    SetStatus();
}

// Lists the master archive again under the filter in force and leaves the inner view.
void TExplorer2::ParentClick()
{
    ClearStatus();
    unzipper_->ListArchive(MasterArchive.toStdString(), ExtListView1_);
    SetStatus();
    SetVisibleByName("Parent", false);
    MasterArchive.clear();
}

// Lists the open archive again under spec and shows Unfilter instead of Filter. permanent sets
// ArchiveFilterKept, which makes later opens through ListCore keep this filter instead of clearing
// it.
void TExplorer2::ApplyFilter(const QString& spec, bool permanent)
{
    ClearStatus();
    SetVisibleByName("Filter", false);
    SetVisibleByName("Unfilter2", true);
    unzipper_->SetFilter(spec.toStdString());
    rows_->Clear();
    const QString archive = QString::fromStdString(unzipper_->ArchiveName);
    unzipper_->ListArchive(archive.toStdString(), ExtListView1_);
    filteron2_->setText(spec);
    SetStatus();
    ArchiveFilterKept = permanent;
}

// Works as a toggle. With a filter in the field it unfilters; otherwise it asks for specs,
// starting from the current filter. It does nothing while no archive is named.
void TExplorer2::FilterClick()
{
    if (Filename_->GetCaption().isEmpty())
        return;
    if (filteron2_->text() != "*.*") {
        Unfilter2Click();
        return;
    }
    Tfilterform dialog(this);
    dialog.Edit1->setText(QString::fromStdString(unzipper_->GetFilter()));
    if (platform::Ui().ExecDialog(dialog) == QDialog::Accepted)
        ApplyFilter(dialog.Edit1->text(), dialog.Permanent->isChecked());
}

void TExplorer2::Unfilter2Click()
{
    if (Filename_->GetCaption().isEmpty())
        return;
    SetVisibleByName("Unfilter2", false);
    SetVisibleByName("Filter", true);
    ClearStatus();
    rows_->Clear();
    unzipper_->SetFilter("*.*");
    unzipper_->ListArchive(unzipper_->ArchiveName, ExtListView1_);
    filteron2_->setText("*.*");
    SetStatus();
    // Also hides Continue.
    SetVisibleByName("nextfile", false);
}

// An emptied field means "*.*". "*.*" unfilters only when the controller still filters. The
// current filter typed again does nothing, and any other text is applied as a permanent filter.
void TExplorer2::filteron2Exit()
{
    if (filteron2_->text().isEmpty())
        filteron2_->setText("*.*");
    if (filteron2_->text() == "*.*") {
        if (QString::fromStdString(unzipper_->GetFilter()) != "*.*")
            Unfilter2Click();
        return;
    }
    if (QString::fromStdString(unzipper_->GetFilter()) == filteron2_->text())
        return;
    ApplyFilter(filteron2_->text(), true);
}

void TExplorer2::About1Click()
{
    TSplash splash(this);
    splash.Button1->setVisible(true);
    platform::Ui().ExecDialog(splash);
}

void TExplorer2::MoveTreeToArchiveFolder()
{
    const QString folder = FolderOf(Filename_->GetCaption());
    if (!folder.isEmpty())
        SetTreeFolder(folder);
}

void TExplorer2::FilenameDblClick()
{
    if (Filename_->GetCaption().isEmpty())
        PickitClick();
    else
        MoveTreeToArchiveFolder();
}

// With no current item it returns false and the key goes on to the list. The contents list
// re-emits its double-click signal, so whatever handles that double click handles Enter too.
bool TExplorer2::OpenCurrentItem(QTreeView* list)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())  // (while a name is edited, the keys go to its editor)
        return false;
    if (list == PTShellList1_) {
        // A folder is entered, a file opened as a click opens it.
        const QString path = listModel_->filePath(current);
        if (listModel_->isDir(current))
            SetTreeFolder(path);
        else
            OpenFolderListItem(path);
    } else {
        emit list->doubleClicked(current);  // the row opens as its double click opens it
    }
    return true;
}

bool TExplorer2::eventFilter(QObject* watched, QEvent* event)
{
    // The status panels: a double click on the name panel, on the counts, or a click on the
    // size moves the tree to the archive's folder (the name panel opens the next recent archive
    // when none is open).
    if (event->type() == QEvent::KeyPress && (watched == PTShellList1_ || watched == ExtListView1_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The Enter that ends a name's editing comes up from the editor: it opens nothing.
        QWidget* focus = QApplication::focusWidget();
        // An Enter from a focused descendant of the list, such as an open name editor, is not
        // taken.
        const bool fromEditor = focus && focus != watched && static_cast<QWidget*>(watched)->isAncestorOf(focus);
        // Only an Enter that opened something is swallowed; other keys, and Enter with no current
        // item, go on to the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !fromEditor &&
            OpenCurrentItem(static_cast<QTreeView*>(watched)))
            return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Filename_)
            FilenameDblClick();
        else if (watched == nbr_ || watched == files_ || watched == statusBar())
            MoveTreeToArchiveFolder();
        else if (watched == filteron2_ && filteron2_->text() != "*.*")
            Unfilter2Click();
        else if (watched == Filtre_)
            FiltreDblClick();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == kb_) {
        // A release, not a double click, is enough on the size panel.
        MoveTreeToArchiveFolder();
    }
    return QMainWindow::eventFilter(watched, event);
}
