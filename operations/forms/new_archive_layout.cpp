// The new-archive dialog's widgets and menus.
#include "operations/forms/new_archive_dialog.h"
#include "operations/forms/new_archive_paths.h"

#include "operations/core/dropped_files.h"
#include "operations/forms/form_widgets.h"
#include "operations/forms/keep_folder_in_view.h"

#include "operations/core/archive_names.h"
#include "operations/forms/file_comment_dialog.h"
#include "operations/core/target_history.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/help_file.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace newform;

namespace {

// The files' paths are kept as typed or picked (a name that is not UTF-8 holds its bytes) and
// shown readable.
class ShownPathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        return platform::ShownPathText(QStyledItemDelegate::displayText(value, locale));
    }
};

}  // namespace

// Builds every widget, then lays them out and wires them, and runs FormCreate last. The order
// matters. PageControl1 must exist before the page builders, because each one parents its page to
// it and adds a tab, so the tabs read What, How to, Where, Advanced in call order. BuildMenus must
// follow BuildWhat, because it attaches actions to Selection and PTShellList1. The connections
// further down also need Path, Update1Items and the toolbar to exist already.
TNewForm::TNewForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
{
    setObjectName("NewForm");
    platform::SetHelpContext(this, 45);
    setWindowTitle(kCaption);
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    resize(721, 506);
    // The whole dialog takes drops, not only the Selection list, so files can be dropped anywhere
    // on it.
    setAcceptDrops(true);

    BuildTop();
    BuildLeft();
    // Created between BuildLeft and the page builders because BuildWhat, BuildHowTo, BuildWhere
    // and BuildAdvanced all parent a page to this tab widget.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    BuildWhat();
    BuildHowTo();
    BuildWhere();
    BuildAdvanced();
    // Must run after BuildWhat: it adds the popup actions to Selection and PTShellList1 as widget
    // actions, so both views have to exist by now.
    BuildMenus();

    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    // With autoDefault off on both buttons and no default button set, Enter pressed in an edit
    // presses neither Cancel nor New.
    Cancel->setAutoDefault(false);
    Createit = new QPushButton("&New", this);
    Createit->setObjectName("Createit");
    // New starts disabled; the constructor itself never enables it.
    Createit->setEnabled(false);
    Createit->setAutoDefault(false);

    // The left pane holds the folder combo and Up button over the folder tree, and the right pane
    // holds the tab pages. Stretch factor 1 on index 1 gives any extra width to the pages when the
    // dialog grows. The starting sizes 200 + 520 roughly fill the 721-pixel width set above.
    oxSplit2 = new QSplitter(Qt::Horizontal, this);
    oxSplit2->setObjectName("oxSplit2");
    auto* left = new QWidget(oxSplit2);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* comboRow = new QHBoxLayout;
    // Only the combo stretches, so the Up button keeps its natural size.
    comboRow->addWidget(PTShellCombo1, 1);
    comboRow->addWidget(GOup);
    leftLayout->addLayout(comboRow);
    leftLayout->addWidget(PTShellTree1, 1);
    oxSplit2->addWidget(left);
    oxSplit2->addWidget(PageControl1);
    oxSplit2->setStretchFactor(1, 1);
    oxSplit2->setSizes({200, 520});

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    top->addWidget(ZipType);
    layout->addLayout(top);
    layout->addWidget(oxSplit2, 1);
    auto* panel1 = new QHBoxLayout;
    panel1->addStretch();  // the buttons stay at the right edge
    panel1->addWidget(Cancel);
    panel1->addWidget(Createit);
    layout->addLayout(panel1);

    // While a job is running (running_ true), a Cancel click is ignored. Otherwise the dialog
    // closes with mrCancel.
    connect(Cancel, &QPushButton::clicked, this, [this] {
        if (!running_)
            done(platform::mrCancel);
    });
    connect(Createit, &QPushButton::clicked, this, &TNewForm::CreateitClick);
    // activated fires only for a user's pick, so setting the type from code does not run
    // ZipTypeChange.
    connect(ZipType, &QComboBox::activated, this, [this] { ZipTypeChange(); });
    // editingFinished fires both on Enter and when the name edit loses focus.
    connect(Edit1, &QLineEdit::editingFinished, this, &TNewForm::Edit1Exit);
    connect(Update1Items, &QButtonGroup::idClicked, this, [this] { Update1Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // PathChange runs both when an entry of the list is picked and when Enter is pressed in the
    // typed text.
    connect(Path, &QComboBox::textActivated, this, [this] { PathChange(); });
    connect(Path->lineEdit(), &QLineEdit::returnPressed, this, [this] { PathChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TNewForm::SpeedButton1Click);
    connect(GOup, &QToolButton::clicked, this, &TNewForm::GOupClick);
    // Once every control exists: the filter looks at several of them.
    for (QObject* watched : std::initializer_list<QObject*>{PTShellTree1, PTShellTree1->viewport(), Filtre,
                                                            Selection->viewport()})
        watched->installEventFilter(this);

    // Runs last, once every widget, connection and event filter is in place.
    FormCreate();
}

void TNewForm::BuildTop()
{
    Label1 = new QLabel("Name", this);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    // 255 characters at most for the archive's name.
    Edit1->setMaxLength(255);
    Label1->setBuddy(Edit1);
    ZipType = new QComboBox(this);
    ZipType->setObjectName("ZipType");
    // Item indices follow this order: 0 Zip, 1 Lha, 2 Bh. Three visible items show the whole list
    // without scrolling.
    ZipType->addItems({"Zip", "Lha", "Bh"});
    ZipType->setMaxVisibleItems(3);
}

void TNewForm::BuildLeft()
{
    PTShellCombo1 = new QComboBox(this);
    PTShellCombo1->setObjectName("PTShellCombo1");
    PTShellCombo1->setEditable(true);
    // The combo and tree start disabled; this function never enables them.
    PTShellCombo1->setEnabled(false);
    GOup = new QToolButton(this);
    GOup->setObjectName("GOup");
    GOup->setToolTip("Up One Level");
    GOup->setStatusTip("Go to the folder one level up.");
    GOup->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    // The tree's model is rooted at "/", so the whole file system can be browsed from the top.
    treeModel_ = platform::NewFolderTreeModel(this);
    treeModel_->setRootPath("/");
    PTShellTree1 = new QTreeView(this);
    PTShellTree1->setObjectName("PTShellTree1");
    PTShellTree1->setModel(treeModel_);
    // Hides every column after the first, so the tree shows names only. A model with a single
    // column hides nothing.
    for (int c = 1; c < treeModel_->columnCount(); ++c)
        PTShellTree1->hideColumn(c);
    PTShellTree1->setHeaderHidden(true);
    PTShellTree1->setEnabled(false);
    PTShellTree1->setDragEnabled(true);
    KeepCurrentFolderInView(this, PTShellTree1, treeModel_, &followTreeFolder_);
    // Ignores an invalid index, for example when the current row is cleared. The combo shows the
    // folder readable through ShownPathText, while `folder` keeps the raw path. When linked_ is
    // set, the file list's root follows the tree. PTShellTree1Change runs after the list has been
    // moved.
    connect(PTShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!index.isValid())
                    return;
                const QString folder = platform::RowPath(index);
                PTShellCombo1->setEditText(platform::ShownPathText(folder));
                if (linked_)
                    PTShellList1->setRootIndex(listModel_->setRootPath(platform::FolderAlias(folder)));
                PTShellTree1Change();
            });
    // Converts the shown text back into a raw path with PathFromShownText, the reverse of the
    // ShownPathText call above. Only an existing folder moves the tree; any other text is left in
    // the combo and nothing else happens.
    connect(PTShellCombo1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString folder = platform::PathFromShownText(PTShellCombo1->currentText());
        if (platform::PathIsFolder(folder))
            SetTreeFolder(folder);
    });
}

// The What page is a vertical splitter. The upper part holds the action toolbar over the file
// list, and the lower part holds the Selection list with its Include, Exclude and Modified
// filters.
void TNewForm::BuildWhat()
{
    What = new QWidget(PageControl1);
    What->setObjectName("What");
    PageControl1->addTab(What, "What");
    oxSplit1 = new QSplitter(Qt::Vertical, What);
    oxSplit1->setObjectName("oxSplit1");

    auto* upper = new QWidget(oxSplit1);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    Folder = new QToolBar("Actions", upper);
    Folder->setObjectName("Folder");
    Folder->setIconSize(QSize(16, 16));
    // The toolbar's four actions are connected at the end of this function. The first two reach
    // the same slots as the list menu's Filter and Select all items.
    ToolbarButton972 = Folder->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "Filter-Unfilter");
    ToolbarButton972->setObjectName("ToolbarButton972");
    // The list filter starts as "*.*"; the event filter on this edit is installed in the
    // constructor.
    Filtre = new QLineEdit("*.*", Folder);
    Filtre->setObjectName("Filtre");
    Filtre->setToolTip("Filter in use");
    Filtre->setMaximumWidth(70);
    Folder->addWidget(Filtre);
    ToolbarButton973 = Folder->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), "Selectall");
    ToolbarButton973->setObjectName("ToolbarButton973");
    ToolbarButton974 = Folder->addAction(style()->standardIcon(QStyle::SP_FileIcon), "View with Notepad");
    ToolbarButton974->setObjectName("ToolbarButton974");
    ToolbarButton975 = Folder->addAction(style()->standardIcon(QStyle::SP_ArrowDown), "Add to current archive");
    ToolbarButton975->setObjectName("ToolbarButton975");
    upperLayout->addWidget(Folder);

    listModel_ = platform::NewFileSystemModel(this);
    // The list shows files only, hidden ones included, and never "." or "..". With
    // setNameFilterDisables(false), files that miss the name filter are hidden rather than greyed
    // out.
    listModel_->setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    listModel_->setNameFilterDisables(false);
    PTShellList1 = new QTreeView(upper);
    PTShellList1->setObjectName("PTShellList1");
    PTShellList1->setModel(listModel_);
    PTShellList1->setRootIsDecorated(false);
    PTShellList1->setItemsExpandable(false);
    PTShellList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PTShellList1->setSortingEnabled(true);
    // The list starts sorted by name, ascending.
    PTShellList1->sortByColumn(0, Qt::AscendingOrder);
    PTShellList1->setDragEnabled(true);
    // The file list is only a drag source; files are dropped onto Selection instead.
    PTShellList1->setDragDropMode(QAbstractItemView::DragOnly);
    PTShellList1->setColumnWidth(0, 220);
    upperLayout->addWidget(PTShellList1, 1);

    auto* lower = new QWidget(oxSplit1);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    Selection = new QTreeWidget(lower);
    Selection->setObjectName("Selection");
    Selection->setColumnCount(2);
    Selection->setHeaderLabels({"Files", "Comments"});
    // Only the path column goes through ShownPathDelegate; comments in column 1 are shown as
    // stored.
    Selection->setItemDelegateForColumn(0, new ShownPathDelegate(Selection));
    Selection->setColumnWidth(0, 250);
    Selection->setColumnWidth(1, 320);
    Selection->setRootIsDecorated(false);
    Selection->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Items are edited only with the platform's edit key, not by double-clicking, and only items
    // whose flags make them editable.
    Selection->setEditTriggers(QAbstractItemView::EditKeyPressed);
    Selection->setAcceptDrops(true);
    // Both the list and its viewport accept drops, because drag events reach the viewport, which
    // is also the object the constructor's event filter watches.
    Selection->viewport()->setAcceptDrops(true);
    Selection->setContextMenuPolicy(Qt::CustomContextMenu);
    lowerLayout->addWidget(Selection, 1);
    Include = new QLineEdit("*.*", lower);
    Include->setObjectName("Include");
    Include->setMaxLength(255);
    Exclude = new QLineEdit(lower);
    Exclude->setObjectName("Exclude");
    Exclude->setMaxLength(255);
    Modified = new QLineEdit(lower);
    Modified->setObjectName("Modified");
    // Each 9 in the mask is an optional digit, so the field can stay blank. DateText then reads a
    // blank field as kNoDate.
    Modified->setInputMask("99/99/99");
    // Wide enough for "00/00/00" in the current font, plus 16 pixels of margin.
    Modified->setMinimumWidth(Modified->fontMetrics().horizontalAdvance("00/00/00") + 16);
    auto* filters = new QHBoxLayout;
    auto* includeLabel = new QLabel("Include :", lower);
    includeLabel->setBuddy(Include);
    auto* excludeLabel = new QLabel("Exclude :", lower);
    excludeLabel->setBuddy(Exclude);
    filters->addWidget(includeLabel);
    filters->addWidget(Include, 2);
    filters->addWidget(excludeLabel);
    filters->addWidget(Exclude, 2);
    filters->addWidget(new QLabel("Modified", lower));
    filters->addWidget(Modified, 1);
    lowerLayout->addLayout(filters);

    oxSplit1->addWidget(upper);
    oxSplit1->addWidget(lower);
    auto* whatLayout = new QVBoxLayout(What);
    whatLayout->setContentsMargins(2, 2, 2, 2);
    whatLayout->addWidget(oxSplit1);

    connect(ToolbarButton972, &QAction::triggered, this, &TNewForm::Filter1Click);
    connect(ToolbarButton973, &QAction::triggered, this, &TNewForm::AllClick);
    connect(ToolbarButton974, &QAction::triggered, this, &TNewForm::ViewitClick);
    connect(ToolbarButton975, &QAction::triggered, this, &TNewForm::AddtoZipClick);
    // PopupMenu1Popup runs before exec, so the menu is prepared before it shows. The requested
    // point is in viewport coordinates and is mapped from the viewport to screen coordinates.
    connect(Selection, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1Popup();
        PopupMenu1->exec(Selection->viewport()->mapToGlobal(at));
    });
}

void TNewForm::BuildHowTo()
{
    HowTo = new QWidget(PageControl1);
    HowTo->setObjectName("HowTo");
    PageControl1->addTab(HowTo, "How to");
    // BuildHowToPage creates the page's controls and sets the dialog's How-to members, among them
    // IFld, RFLD and Erase. These must exist before the lines below use them.
    BuildHowToPage(HowTo, *this);
    // A new archive takes full names and recurses by default.
    IFld->setChecked(true);
    RFLD->setChecked(true);
    Erase->setToolTip("Take care this can be dangerous for yours datas");
}

void TNewForm::BuildWhere()
{
    Where = new QWidget(PageControl1);
    Where->setObjectName("Where");
    PageControl1->addTab(Where, "Where");
    Label9 = new QLabel("Folder where the Archive file will be placed", Where);
    Label9->setObjectName("Label9");
    Path = new QComboBox(Where);
    Path->setObjectName("Path");
    Path->setEditable(true);
    // Enter in the path combo does not add the typed text to its list.
    Path->setInsertPolicy(QComboBox::NoInsert);
    Label9->setBuddy(Path);
    SpeedButton1 = new QToolButton(Where);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setToolTip("Create a new folder");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    auto* layout = new QVBoxLayout(Where);
    layout->addWidget(Label9);
    auto* row = new QHBoxLayout;
    row->addWidget(Path, 1);
    row->addWidget(SpeedButton1);
    layout->addLayout(row);
    layout->addStretch();
}

void TNewForm::BuildAdvanced()
{
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Advanced");
    Update1 = NamedRadios(TabSheet2, "Update1", " Update ", {"None", "Twice a day", "Every day", "Every week"}, Update1Items);
    Update1->setToolTip("If you choose one of this item, the new archive file will be created as a favorit");
    ModeGroup = NamedRadios(TabSheet2, "Mode", "Mode", {"Full", "Refresh", "Update"}, ModeItems);
    // Id 0 is checked in both radio groups, so each starts with a choice made.
    Update1Items->button(0)->setChecked(true);
    ModeItems->button(0)->setChecked(true);
    // "Keep the definition" starts checked.
    keep = NamedCheck(TabSheet2, "keep", "Keep the definition", true);
    keep->setToolTip("Keep the definition in a .Qdx file");
    auto* grid = new QGridLayout(TabSheet2);
    grid->addWidget(Update1, 0, 0);
    grid->addWidget(ModeGroup, 0, 1);
    // The check box spans both columns, and the stretch on row 2 keeps the content at the top of
    // the page.
    grid->addWidget(keep, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
}

void TNewForm::BuildMenus()
{
    // PopupMenu1 belongs to the Selection list and is opened by its context-menu handler in
    // BuildWhat. PopupMenu2 carries the file list's actions.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Addcomment1 = PopupMenu1->addAction("Add c&omment ", this, &TNewForm::Addcomment1Click);
    Addcomment1->setObjectName("Addcomment1");
    Addcomment1->setShortcut(QKeySequence("Ctrl+Q"));
    // Delete is bound to the Selection list only, through the loop below, so the key still edits
    // text in the name or filter edits.
    Delete1 = PopupMenu1->addAction("&Delete ", this, &TNewForm::Delete1Click);
    Delete1->setObjectName("Delete1");
    Delete1->setShortcut(QKeySequence(Qt::Key_Delete));
    Clearall1 = PopupMenu1->addAction("&Clear all", this, &TNewForm::Clearall1Click);
    Clearall1->setObjectName("Clearall1");
    PopupMenu1->addSeparator();
    Zoom2 = PopupMenu1->addAction("Zoom", this, &TNewForm::Zoom2Click);
    Zoom2->setObjectName("Zoom2");
    Zoom2->setCheckable(true);
    // The selection's shortcuts work while it has the focus, also with its menu closed.
    for (QAction* a : {Addcomment1, Delete1, Clearall1, Zoom2}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Selection->addAction(a);
    }

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    All = PopupMenu2->addAction("&Select all", this, &TNewForm::AllClick);
    All->setObjectName("All");
    All->setShortcut(QKeySequence("Ctrl+A"));
    Addtoselection1 = PopupMenu2->addAction("&Add to selection", this, &TNewForm::Addtoselection1Click);
    Addtoselection1->setObjectName("Addtoselection1");
    Addtoselection1->setShortcut(QKeySequence("Ctrl+S"));
    Filter1 = PopupMenu2->addAction("&Filter", this, &TNewForm::Filter1Click);
    Filter1->setObjectName("Filter1");
    Filter1->setShortcut(QKeySequence("Ctrl+F"));
    PopupMenu2->addSeparator();
    Zoom1 = PopupMenu2->addAction("Zoom", this, &TNewForm::Zoom1Click);
    Zoom1->setObjectName("Zoom1");
    Zoom1->setShortcut(QKeySequence("Ctrl+Z"));
    Zoom1->setCheckable(true);
    // Like the Selection's actions, Ctrl+A, Ctrl+S, Ctrl+F and Ctrl+Z act only while the file list
    // or a child of it has the focus. This keeps them from firing inside the dialog's line edits.
    for (QAction* a : {All, Addtoselection1, Filter1, Zoom1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        PTShellList1->addAction(a);
    }
}
