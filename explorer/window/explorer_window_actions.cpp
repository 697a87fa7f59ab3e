// The explorer's actions, its menu bar and its toolbars: one table each, built once at start.
#include "explorer/window/explorer_window.h"
#include "operations/forms/keep_folder_in_view.h"

#include "explorer/host/explorer_job_host.h"
#include "operations/forms/fallback_icons.h"
#include "explorer/forms/filter_dialog.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/ui_service.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

// Creates one window-owned action whose object name is the key that BuildMenus, BuildToolbars and
// WireCommandsNotBuilt later pass to findChild, so names must stay unique: findChild returns the
// first match. An empty shortcut leaves the action without one, and a null icon leaves it without
// an icon.
QAction* TExplorer2::Act(const char* name, const QString& caption, const QString& shortcut, const char* icon,
                         bool enabled)
{
    // Parenting to the window makes the action a direct child. WireCommandsNotBuilt relies on that
    // to find it, and the window deletes it with itself.
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (icon)
        action->setIcon(ThemeIcon(icon));
    action->setEnabled(enabled);
    return action;
}

// BuildMenus looks these actions up by name, so this must run first. Names left out of wired_ here
// fall to WireCommandsNotBuilt.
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
    // The five View > Toolbar toggles start checked because every toolbar starts shown.
    // BuildToolbars connects them to their toolbars.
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
    // The action was created on the line above, so the lookup cannot miss unless another action
    // already has this name.
    findChild<QAction*>("ShowTreeview1")->setChecked(true);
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
    // Not a real separator: add() treats only the name "-" as one, and WireCommandsNotBuilt skips
    // it because its text is "-". It stays hidden until other code shows it.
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

    // Connects the action and records its name in wired_, which keeps WireCommandsNotBuilt from
    // adding a second "not available" handler to it. The slots take no arguments, so triggered's
    // checked flag is dropped. Using this as the context ends the connection when the window is
    // destroyed.
    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("Open1", [this] { Open1Click(); });
    on("Close1", [this] { Close1Click(); });
    // Exit closes the window instead of calling a handler of its own.
    on("Exit1", [this] { close(); });
    on("Parent", [this] { ParentClick(); });
    on("Filter", [this] { FilterClick(); });
    on("Unfilter2", [this] { Unfilter2Click(); });
    on("About1", [this] { About1Click(); });
    on("Help4", [this] { HelpClick(); });
}

// Must run after BuildActions and BuildToolbars, since any name added to wired_ later would keep
// this extra handler as well. Only the window's direct children are walked. The actions made by
// Act are found, but the menus' own menu actions and the separators they own are not.
void TExplorer2::WireCommandsNotBuilt()
{
    // Commands of the window that this version does not carry out yet keep their place, caption
    // and shortcut, and say so when chosen rather than doing nothing.
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const QString name = action->objectName();
        // Skips actions that are unnamed or already wired, separators, submenu actions, and the
        // "-" placeholder. Every remaining name is recorded in notBuilt_.
        if (name.isEmpty() || wired_.contains(name) || action->isSeparator() || action->menu() || action->text() == "-")
            continue;
        notBuilt_ << name;
        connect(action, &QAction::triggered, this, [this, action](bool checked) {
            // triggered arrives after the check state has flipped, so this flips it back. For
            // example, an unchecked "shell" is clicked, checked arrives as true and is reset to
            // false, so the item does not look switched on.
            if (action->isCheckable())
                action->setChecked(!checked);
            // "&Large icons" becomes "Large icons". Toolbar actions already carry their trimmed
            // hint as text; the tooltip is only a fallback when the text is empty.
            QString caption = action->text().remove('&').trimmed();
            if (caption.isEmpty())
                caption = action->toolTip().trimmed();
            platform::Ui().MessageBox(this, "Parcelon", "\"" + caption + "\" is not available in this version.",
                                      platform::MsgIcon::Information, platform::mbOK);
        });
    }
}

// Needs the actions from BuildActions and builds the menus that BuildToolbars attaches by name.
// One action may sit in a menu bar item and also in a toolbar; addAction does not take ownership.
void TExplorer2::BuildMenus()
{
    // A "-" entry becomes a real separator; every other entry is looked up as an action by its
    // object name.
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
    // A final separator in the File menu, given an object name so it can be found by name.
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
    // A submenu of View that holds the five checkable toolbar toggles made in BuildActions.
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

    // The contents list's popup menu. It is kept in a member and owned by the window. Its copies
    // of shortcuts were limited to WidgetShortcut in BuildActions.
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName("PopupMenu1");
    add(PopupMenu1_, {"Parent", "trait", "Openwithnotepad1", "Print1", "-", "Add1", "Extrect1", "Delete1", "-",
                      "Filter", "Unfilter2", "-", "Addacomment1", "-", "Cut2", "Copy2", "Paste2", "-", "Install1",
                      "AddtoFavorits1", "Showproperties1"});
    // Named "PopupMenu11" because the Displayit button in BuildToolbars attaches it as its
    // drop-down by that name.
    auto* display = new QMenu(this);
    display->setObjectName("PopupMenu11");
    add(display, {"Largeicons1", "Smallicons2", "List2", "Reports1", "-", "Showfolder2", "Swappan2", "Rotatepan2",
                  "ShowTreeview2", "BacktoExplorermode1"});
    // Created empty so that the Pickit, Lastdownload and Previous buttons have a menu to attach by
    // name.
    for (const char* name : {"PopupMenu3", "PopupMenu4", "PopupMenu5"})
        (new QMenu(this))->setObjectName(name);
}

// Each Button row becomes an action through Act. Its caption is the trimmed hint and its tooltip
// is the hint exactly as written. A non-null dropDown names a menu built by BuildMenus, so
// BuildMenus must run first.
void TExplorer2::BuildToolbars()
{
    struct Button {
        const char* name;
        const char* hint;
        const char* icon;
        bool enabled;
        const char* dropDown;
    };
    auto toolbar = [this](const char* name, const char* title, std::initializer_list<Button> buttons) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(name);
        // Every toolbar uses 22×22 icons, whatever the style's default size is.
        bar->setIconSize(QSize(22, 22));
        for (const Button& b : buttons) {
            auto* action = Act(b.name, QString(b.hint).trimmed(), {}, b.icon, b.enabled);
            action->setToolTip(b.hint);
            bar->addAction(action);
            if (b.dropDown) {
                // widgetForAction only returns the button that QToolBar made after addAction has
                // run, which is why this follows it.
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                button->setMenu(findChild<QMenu*>(b.dropDown));
                // Displayit opens its menu on any press, and the button's own action is not
                // triggered. The other buttons trigger their action from the main part and open
                // the menu from the arrow.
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
    // The folder filter field starts at "*.*" and is added after the Filterpath button, so it sits
    // beside it. The three buttons below follow it on the same toolbar.
    Filtre_ = new QLineEdit("*.*", folderTb);
    Filtre_->setObjectName("Filtre");
    Filtre_->setToolTip("Filter in use");
    Filtre_->setMaximumWidth(70);
    folderTb->addWidget(Filtre_);
    // The toolbar lambda cannot place buttons after the line edit, so this repeats its steps for
    // the last three Folder buttons. Their only drop-down always uses MenuButtonPopup.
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
    // The archive filter field starts disabled, like every archive button, until other code
    // enables it.
    filteron2_ = new QLineEdit("*.*", archiveTb);
    filteron2_->setObjectName("filteron2");
    filteron2_->setToolTip("Filter in use on archive file");
    filteron2_->setMaximumWidth(70);
    filteron2_->setEnabled(false);
    archiveTb->addWidget(filteron2_);
    // Replaces the caption taken from the hint ("Display last  uploaded files") while keeping that
    // hint as the tooltip. The new caption is also what WireCommandsNotBuilt's message shows.
    findChild<QAction*>("Lastupload")->setText("Last uploaded");

    // TopDock: Files, Tools and Help on the first row, Folder and Archive on the second.
    addToolBar(Qt::TopToolBarArea, filesTb);
    addToolBar(Qt::TopToolBarArea, toolsTb);
    addToolBar(Qt::TopToolBarArea, helpTb);
    // Starts a second row, so Folder and Archive go below Files, Tools and Help.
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
            // isHidden reflects only an explicit hide, so minimizing or hiding the whole window
            // does not uncheck the items. The equality guard stops a setChecked → toggled →
            // setVisible loop once the state already matches.
            if (!bar->isHidden() != action->isChecked())
                action->setChecked(!bar->isHidden());
        });
    }

    // Same helper as in BuildActions, so these toolbar actions also count as wired.
    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("Open", [this] { Open1Click(); });
    on("Closeit2", [this] { Close1Click(); });
    on("Pickit", [this] { PickitClick(); });
    // The archive Filter-unfilter button runs the same handler as the popup's Filter item.
    on("Filteron", [this] { FilterClick(); });
    on("Help", [this] { HelpClick(); });
    on("IDEA", [this] { IDEAClick(); });
    // editingFinished fires on Return or when the field loses focus, so a new archive filter is
    // applied either way.
    connect(filteron2_, &QLineEdit::editingFinished, this, [this] { filteron2Exit(); });
}
