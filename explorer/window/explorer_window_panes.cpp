// The explorer's panes, status bar and recent-file lists.
#include "explorer/window/explorer_window.h"
#include "operations/forms/keep_folder_in_view.h"

#include "explorer/window/column_fit.h"
#include "explorer/host/explorer_job_host.h"
#include "operations/forms/fallback_icons.h"
#include "explorer/forms/filter_dialog.h"
#include "explorer/forms/splash_window.h"
#include "explorer/window/window_placement.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"

#include <QStatusBar>
#include <QHeaderView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Builds the central layout: a horizontal split with the path box, up button and folder tree on
// the left, and on the right a vertical split of the folder list over the contents list, then
// wires their signals.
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
    // The typed folders are offered as a list under the box; a completion written into the box
    // would make Enter go to a folder the user never typed. Folder names differ by case.
    PTShellCombo1_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    PTShellCombo1_->completer()->setCaseSensitivity(Qt::CaseSensitive);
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

    treeModel_ = platform::NewFolderTreeModel(this);
    // The tree starts at the file-system root.
    treeModel_->setRootPath("/");
    // Before the view's own handlers, which move its current row (see below).
    auto moving = [this] { treeRowsMoving_ = true; };
    // The flag stops the currentChanged handler below from treating the model's own row moves as a
    // user's choice, until the moved handler clears it.
    connect(treeModel_, &QAbstractItemModel::rowsAboutToBeRemoved, this, moving);
    connect(treeModel_, &QAbstractItemModel::layoutAboutToBeChanged, this, moving);
    PTShellTree1_ = new QTreeView(left);
    PTShellTree1_->setObjectName("PTShellTree1");
    PTShellTree1_->setModel(treeModel_);
    // Only the name column stays; the model's other columns are hidden.
    for (int c = 1; c < treeModel_->columnCount(); ++c)
        PTShellTree1_->hideColumn(c);
    PTShellTree1_->setHeaderHidden(true);
    PTShellTree1_->setRootIsDecorated(true);
    leftLayout->addWidget(PTShellTree1_, 1);

    oxSplit2_ = new QSplitter(Qt::Vertical, oxSplit1_);
    oxSplit2_->setObjectName("oxSplit2");
    oxSplit2_->setHandleWidth(4);
    auto pane = [this](const char* dockName, QWidget* view) {
        // Each list has a dock of its own above it for toolbars moved there.
        auto* holder = new QMainWindow(oxSplit2_);
        // Qt::Widget makes the main window an ordinary child of the splitter rather than a
        // top-level window, so it can carry a toolbar area inside the pane.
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
    // No "." or ".." rows appear in the folder list.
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
    ExtListView2_ = new QTreeView(upper);
    ExtListView2_->setObjectName("ExtListView2");
    // The second list shares the upper pane with the folder list but starts hidden.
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
    // No column shows a sort indicator when the window opens.
    ExtListView1_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ExtListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
    ExtListView1_->setAlternatingRowColors(true);
    AdjustContentsColumns();
    contentsPane_ = pane("Dock973", ExtListView1_);
    oxSplit2_->addWidget(contentsPane_);
    // Neither list can be dragged down to nothing.
    oxSplit2_->setCollapsible(0, false);
    oxSplit2_->setCollapsible(1, false);

    oxSplit1_->addWidget(left);
    oxSplit1_->addWidget(oxSplit2_);
    // Extra width goes to the right split; 260 and 860 pixels are only the starting widths.
    oxSplit1_->setStretchFactor(1, 1);
    oxSplit1_->setSizes({260, 860});
    setCentralWidget(oxSplit1_);

    // The file-system model drops and inserts rows as it learns about folders; the tree's current
    // row then moves by itself, which is no choice of the user's: the tree is put back instead.
    auto moved = [this] {
        treeRowsMoving_ = false;
        const QModelIndex wanted = treeModel_->index(treeFolder_);
        // Nothing is done when no folder is chosen, the model cannot find it yet, or the tree
        // already shows it.
        if (!treeFolder_.isEmpty() && wanted.isValid() && PTShellTree1_->currentIndex() != wanted) {
            // Blocking the selection model's signals keeps this restore from reaching
            // PTShellTree1Change.
            const QSignalBlocker quiet(PTShellTree1_->selectionModel());
            PTShellTree1_->setCurrentIndex(wanted);
        }
    };
    connect(treeModel_, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(treeModel_, &QAbstractItemModel::layoutChanged, this, moved);
    KeepCurrentFolderInView(this, PTShellTree1_, treeModel_, &followTreeFolder_);
    connect(PTShellTree1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // Rows moved by the model, and an empty current index, are no navigation.
                if (!index.isValid() || treeRowsMoving_)
                    return;
                PTShellTree1Change(platform::RowPath(index));
            });
    // A single click hands the row to OpenFolderListItem, which ignores folders; a double click on
    // a folder moves the tree there.
    connect(PTShellList1_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { OpenFolderListItem(platform::RowPath(index)); });
    connect(PTShellList1_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (platform::RowIsDir(index))
            SetTreeFolder(platform::RowPath(index));
    });
    connect(up, &QToolButton::clicked, this, [this] { GOupClick(); });
    connect(PTShellCombo1_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The box's shown text is turned back into a path; Enter on anything but an existing
        // folder does nothing.
        const QString folder = platform::PathFromShownText(PTShellCombo1_->currentText());
        if (platform::PathIsFolder(folder))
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

// Widths come from the table by column index, so TArchiveContentsModel::kColumns must stay at most
// seven; the stretched last section then fills the rest of the view.
void TExplorer2::AdjustContentsColumns()
{
    // The seven columns fit the first-start width; the comment column takes what is left.
    const int widths[] = {220, 80, 130, 56, 90, 180, 120};
    for (int c = 0; c < TArchiveContentsModel::kColumns; ++c)
        ExtListView1_->setColumnWidth(c, widths[c]);
    ExtListView1_->header()->setStretchLastSection(true);
}

// The menu shows only while popupAutoPopup_ is set; SetAction sets it when rows are listed and
// Close1Click clears it. The request's position is in viewport coordinates, hence the mapping
// through the viewport.
void TExplorer2::ShowContentsPopup(const QPoint& at)
{
    if (popupAutoPopup_)
        PopupMenu1_->popup(ExtListView1_->viewport()->mapToGlobal(at));
}

// Lays out the status bar: the file name panel takes the spare width, followed by the close
// button, the nbr, files and kb count panels and three buttons that start hidden; Closeit calls
// Close1Click, and the panels and filter box get this window's event filter.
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
    // Makes an auto-raised tool button with the given name, hint, theme icon and starting
    // visibility and enabled state.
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
    // Makes a sunken, right-aligned count panel at least 70 pixels wide; a null style leaves the
    // default look.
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
    // Starts disabled: SetAction enables Closeit when an archive is open, Close1Click disables it
    // again.
    auto* closeit = button("Closeit", "Close archive file", "window-close", true, false);
    // nbr is red, and ClearStatus leaves it alone while FolderFilterOn is set.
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
    Filename_->installEventFilter(this);
    bar->installEventFilter(this);
    filteron2_->installEventFilter(this);
    nbr_->installEventFilter(this);
    files_->installEventFilter(this);
    kb_->installEventFilter(this);
}

// Creates the four recent lists with their sizes, stored keys and menus. Lists 1 and 2 share one
// key, both take each listed archive from SetStatus and both open through
// MRUFileList1MRUItemClick; list 4 holds folders and opens through MRUFileList4MRUItemClick; list
// 3 gets no click handler here.
void TExplorer2::BuildRecentLists()
{
    auto list = [this](int most, const QString& key, const char* menu, QAction* anchor) {
        auto* mru = new platform::TMRUFileList(this);
        mru->SetMaxItems(most);
        if (!key.isEmpty())
            mru->SetRegistryKey(key);
        // A null menu name puts the list in Files3, at the blank21 action for list 1.
        mru->AttachToMenu(menu ? findChild<QMenu*>(menu) : findChild<QMenu*>("Files3"), anchor);
        return mru;
    };
    MRUFileList1_ = list(7, "\\Software\\Parcelon", nullptr, findChild<QAction*>("blank21"));
    MRUFileList2_ = list(7, "\\Software\\Parcelon", "PopupMenu3", nullptr);
    // With an empty key SetRegistryKey is skipped, so this list keeps no stored key.
    MRUFileList3_ = list(25, {}, "PopupMenu4", nullptr);
    MRUFileList4_ = list(12, "\\Software\\Parcelon\\last folder", "PopupMenu5", nullptr);
    auto open = [this](platform::TMRUFileList*, const QString& name) { MRUFileList1MRUItemClick(name); };
    MRUFileList1_->OnMRUItemClick = open;
    MRUFileList2_->OnMRUItemClick = open;
    MRUFileList4_->OnMRUItemClick = [this](platform::TMRUFileList*, const QString& folder) {
        MRUFileList4MRUItemClick(folder);
    };
}

// Numbers 1 to 3 give those lists; any other number, 0 or negative included, gives list 4.
platform::TMRUFileList* TExplorer2::MRUFileList(int n) const
{
    switch (n) {
    case 1: return MRUFileList1_;
    case 2: return MRUFileList2_;
    case 3: return MRUFileList3_;
    default: return MRUFileList4_;
    }
}
