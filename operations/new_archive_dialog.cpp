/*
 * Dialog that either creates a new archive (Mode 1) or adds files to the archive already open
 * (Mode 0, set up by PresetAdd). A folder tree on the left drives a file list; files chosen there,
 * dropped on the dialog, or the tree folder itself become rows of Selection, each with an optional
 * comment. On the Where page the tree instead picks the target folder, which PathChange writes
 * into Edit1. The constructor builds the widgets and calls FormCreate once; every shown-by-program
 * event runs FormShow, which resets the pages. Createit runs RunAdd or RunCreate, and both hand
 * the options and rows to Zipper through SetUpJob before Execute.
 */
#include "operations/new_archive_dialog.h"

#include "operations/dropped_files.h"
#include "operations/form_widgets.h"

#include "operations/archive_names.h"
#include "operations/file_comment_dialog.h"
#include "operations/target_history.h"
#include "operations/unzipper.h"
#include "operations/zipper.h"
#include "platform/drive_map.h"
#include "platform/file_system_model.h"
#include "platform/launcher.h"
#include "platform/ui_service.h"
#include "platform/work_folders.h"
#include "platform/help_file.h"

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

namespace {

// Text of the Modified edit meaning no date filter; DateText returns it for a blank mask and
// FormShow puts it back on each show.
const char* const kNoDate = "01/01/80";
// Base for the proposed archive name, made unique in the tree folder by UniqueArchiveBaseName.
const char* const kProposedName = "Newone";

// The folder part of a path without its trailing "/", and its file-name part.
QString FolderOf(const QString& path)
{
    // Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c" (no slash) gives an empty string.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QString("/") : path.left(slash);
}

// With no slash lastIndexOf is -1, so mid(0) returns the whole text; a path ending in "/" gives an
// empty name.
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// What the class library calls the extension: from the last "." of the file name on.
QString ExtensionOf(const QString& path)
{
    // Only the file name is searched, so "d.x/arch" has no extension, "x.tar.gz" gives ".gz" and
    // "x." gives ".".
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

// True when FindDerivedName returns a non-empty name for the path.
bool Exists(const QString& path) { return !FindDerivedName(path.toStdString()).empty(); }

// A masked date edit's text; one left blank means no date filter.
QString DateText(const QLineEdit* edit)
{
    // The "99/99/99" mask keeps its separators in a blank edit, so the test is for any digit: a
    // date only partly typed is still returned as typed.
    for (QChar c : edit->text())
        if (c.isDigit())
            return edit->text();
    return kNoDate;
}

bool OnOpticalDrive(const QString& path)
{
    platform::DriveMap drives;
    // The path is reduced to its drive letter first, so any path on an optical drive counts.
    return drives.IsOptical(drives.LetterOf(path));
}

}  // namespace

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
    // The starting size is shrunk to the screen's available area in FormCreate.
    resize(721, 506);
    setAcceptDrops(true);

    // The order matters: PageControl1 must exist before the page builders add tabs to it, and
    // BuildMenus adds its actions to Selection and PTShellList1, which BuildWhat creates.
    BuildTop();
    BuildLeft();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    BuildWhat();
    BuildHowTo();
    BuildWhere();
    BuildAdvanced();
    BuildMenus();

    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);
    Createit = new QPushButton("&New", this);
    Createit->setObjectName("Createit");
    // Stays disabled until RowsChanged finds at least one row and a target the dialog can write.
    Createit->setEnabled(false);
    Createit->setAutoDefault(false);

    oxSplit2 = new QSplitter(Qt::Horizontal, this);
    oxSplit2->setObjectName("oxSplit2");
    auto* left = new QWidget(oxSplit2);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* comboRow = new QHBoxLayout;
    comboRow->addWidget(PTShellCombo1, 1);
    comboRow->addWidget(GOup);
    leftLayout->addLayout(comboRow);
    leftLayout->addWidget(PTShellTree1, 1);
    oxSplit2->addWidget(left);
    oxSplit2->addWidget(PageControl1);
    // Extra width goes to the pages, not to the tree side.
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

    // Cancel is disabled during a run as well; the check keeps a queued click from closing the
    // dialog mid-job.
    connect(Cancel, &QPushButton::clicked, this, [this] {
        if (!running_)
            done(platform::mrCancel);
    });
    connect(Createit, &QPushButton::clicked, this, &TNewForm::CreateitClick);
    // activated fires only for the user's choice, so the setCurrentIndex calls in FormShow do not
    // run ZipTypeChange or rename the archive.
    connect(ZipType, &QComboBox::activated, this, [this] { ZipTypeChange(); });
    connect(Edit1, &QLineEdit::editingFinished, this, &TNewForm::Edit1Exit);
    connect(Update1Items, &QButtonGroup::idClicked, this, [this] { Update1Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(Path, &QComboBox::textActivated, this, [this] { PathChange(); });
    // Return in the editable combo applies a typed folder the same way as choosing an entry.
    connect(Path->lineEdit(), &QLineEdit::returnPressed, this, [this] { PathChange(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TNewForm::SpeedButton1Click);
    connect(GOup, &QToolButton::clicked, this, &TNewForm::GOupClick);
    // Once every control exists: the filter looks at several of them.
    for (QObject* watched : std::initializer_list<QObject*>{PTShellTree1, PTShellTree1->viewport(), Filtre,
                                                            Selection->viewport()})
        watched->installEventFilter(this);

    // Runs last because it fills Path and Modified and reads the tree, which all have to exist by
    // now.
    FormCreate();
}

// FormDestroy is guarded by destroyed_, so running it here is harmless if it already ran.
TNewForm::~TNewForm() { FormDestroy(); }

void TNewForm::BuildTop()
{
    Label1 = new QLabel("Name", this);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(255);
    Label1->setBuddy(Edit1);
    ZipType = new QComboBox(this);
    ZipType->setObjectName("ZipType");
    // The index order 0 Zip, 1 Lha, 2 Bh is the one kNames, kExtensions and the format checks
    // elsewhere rely on.
    ZipType->addItems({"Zip", "Lha", "Bh"});
    ZipType->setMaxVisibleItems(3);
}

void TNewForm::BuildLeft()
{
    PTShellCombo1 = new QComboBox(this);
    PTShellCombo1->setObjectName("PTShellCombo1");
    PTShellCombo1->setEditable(true);
    // The combo and the tree are enabled in FormShow and disabled again in closeEvent.
    PTShellCombo1->setEnabled(false);
    GOup = new QToolButton(this);
    GOup->setObjectName("GOup");
    GOup->setToolTip("Up One Level");
    GOup->setStatusTip("Go to the folder one level up.");
    GOup->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    treeModel_ = platform::NewFolderTreeModel(this);
    treeModel_->setRootPath("/");
    PTShellTree1 = new QTreeView(this);
    PTShellTree1->setObjectName("PTShellTree1");
    PTShellTree1->setModel(treeModel_);
    // Only the name column stays visible, so the tree shows just folder names.
    for (int c = 1; c < treeModel_->columnCount(); ++c)
        PTShellTree1->hideColumn(c);
    PTShellTree1->setHeaderHidden(true);
    PTShellTree1->setEnabled(false);
    PTShellTree1->setDragEnabled(true);
    // When the current folder changes, the combo mirrors its path, the file list follows it while
    // linked_, and PTShellTree1Change then acts only on the Where page.
    connect(PTShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!index.isValid())
                    return;
                const QString folder = treeModel_->filePath(index);
                PTShellCombo1->setEditText(folder);
                if (linked_)
                    PTShellList1->setRootIndex(listModel_->setRootPath(folder));
                PTShellTree1Change();
            });
    connect(PTShellCombo1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // A Return only navigates when the typed text is an existing folder; otherwise nothing
        // changes.
        if (QFileInfo(PTShellCombo1->currentText()).isDir())
            SetTreeFolder(PTShellCombo1->currentText());
    });
}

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
    ToolbarButton972 = Folder->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "Filter-Unfilter");
    ToolbarButton972->setObjectName("ToolbarButton972");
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
    // The list shows files only, hidden ones included; folders are reached through the tree.
    listModel_->setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // With disabling off, files that do not match the name filters are hidden rather than greyed.
    listModel_->setNameFilterDisables(false);
    PTShellList1 = new QTreeView(upper);
    PTShellList1->setObjectName("PTShellList1");
    PTShellList1->setModel(listModel_);
    PTShellList1->setRootIsDecorated(false);
    PTShellList1->setItemsExpandable(false);
    PTShellList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PTShellList1->setSortingEnabled(true);
    PTShellList1->sortByColumn(0, Qt::AscendingOrder);
    PTShellList1->setDragEnabled(true);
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
    Selection->setColumnWidth(0, 250);
    Selection->setColumnWidth(1, 320);
    Selection->setRootIsDecorated(false);
    Selection->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are edited only by the platform's edit key, not by a double click.
    Selection->setEditTriggers(QAbstractItemView::EditKeyPressed);
    Selection->setAcceptDrops(true);
    // Drops arrive at the viewport, where eventFilter handles them; the viewport has to accept
    // drops for those events to come.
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
    // The mask allows digits only in each position, with fixed slashes.
    Modified->setInputMask("99/99/99");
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
    connect(Selection, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The enabled and visible states are refreshed just before the menu opens, because they
        // depend on the rows and the mode at that moment.
        PopupMenu1Popup();
        PopupMenu1->exec(Selection->viewport()->mapToGlobal(at));
    });
}

void TNewForm::BuildHowTo()
{
    HowTo = new QWidget(PageControl1);
    HowTo->setObjectName("HowTo");
    PageControl1->addTab(HowTo, "How to");
    BuildHowToPage(HowTo, *this);
    // A new archive takes full names and recurses by default.
    IFld->setChecked(true);
    RFLD->setChecked(true);
    // Erase is also unchecked and disabled on every page change and every Edit1 exit in Mode 1.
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
    // The first button of each group is "None" and "Full"; their ids, read through checkedId, are
    // passed to Zipper in RunCreate.
    Update1Items->button(0)->setChecked(true);
    ModeItems->button(0)->setChecked(true);
    // Checked by default; Update1Click unchecks and disables it when an update schedule is chosen.
    keep = NamedCheck(TabSheet2, "keep", "Keep the definition", true);
    keep->setToolTip("Keep the definition in a .Qdx file");
    auto* grid = new QGridLayout(TabSheet2);
    grid->addWidget(Update1, 0, 0);
    grid->addWidget(ModeGroup, 0, 1);
    grid->addWidget(keep, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
}

void TNewForm::BuildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Addcomment1 = PopupMenu1->addAction("Add c&omment ", this, &TNewForm::Addcomment1Click);
    Addcomment1->setObjectName("Addcomment1");
    Addcomment1->setShortcut(QKeySequence("Ctrl+Q"));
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
    for (QAction* a : {All, Addtoselection1, Filter1, Zoom1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        PTShellList1->addAction(a);
    }
}

// ---- Creation, showing, history ----

void TNewForm::FormCreate()
{
    // Each dimension is capped separately at the available area, so the dialog never opens larger
    // than the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        if (width() > room.width())
            resize(room.width(), height());
        if (height() > room.height())
            resize(width(), room.height());
    }
    Modified->setText(kNoDate);
    OnWherePage = false;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Documents folder comes first when it exists, then the saved target history.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        Path->addItem(documents);
    Path->addItems(ReadTargetHistory());
    PageControl1->setCurrentWidget(What);
    // No tree folder is current yet at this point, so this leaves the Path text empty until
    // FormShow sets it.
    Path->setEditText(TreeFolder());
    ZipType->setCurrentIndex(0);
}

void TNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows the window system causes on its own, such as a restore from minimized, do not reset
    // the dialog; only shows from the program do.
    if (!event->spontaneous())
        FormShow();
}

void TNewForm::FormShow()
{
    PageControl1->setCurrentWidget(What);
    PTShellCombo1->setEnabled(true);
    PTShellTree1->setEnabled(true);
    Selection->clear();
    Include->setText("*.*");
    Exclude->setText(QString::fromStdString(Zipper->GetDefaultExclude()));
    Modified->setText(kNoDate);
    // Only a new archive resets the Advanced page; Mode 0 has those tabs hidden by PresetAdd.
    if (Mode == 1) {
        Update1Items->button(0)->setChecked(true);
        ModeItems->button(0)->setChecked(true);
        keep->setEnabled(true);
        keep->setChecked(true);
    }
    Createit->setEnabled(false);
    // A password is never carried from one show to the next.
    pwd->clear();

    // Start folder: the proposed name's folder when it exists, else StartFolder, else the current
    // directory. With ProposedName "/data/New.zip" and /data present, the tree opens on /data.
    const QString proposedFolder = Mode == 1 && !ProposedName.isEmpty() ? FolderOf(ProposedName) : QString();
    QString start = !proposedFolder.isEmpty() && QFileInfo(proposedFolder).isDir() ? proposedFolder
                    : StartFolder.isEmpty()                                       ? QDir::currentPath()
                                                                                  : StartFolder;
    const QString favorites = FavoritesFolderPath();
    // The match is a case-insensitive substring, so any start under the favourites folder is
    // replaced by the root.
    if (!favorites.isEmpty() && start.contains(favorites, Qt::CaseInsensitive))
        start = QDir::rootPath();
    // Linking first makes the list follow the folder SetTreeFolder is about to select.
    LinkTreeToList(true);
    SetTreeFolder(start);

    if (Mode == 1) {
        // Without a proposed name, Edit1 gets a unique name built from kProposedName in the tree
        // folder just selected.
        Edit1->setText(ProposedName.isEmpty()
                           ? QString::fromStdString(UniqueArchiveBaseName(TreeFolder().toStdString(), kProposedName))
                           : ProposedName);
        const QString folder = TreeFolder();
        if (Path->findText(folder) < 0)
            Path->insertItem(0, folder);
        Path->setEditText(folder);
    }
    Zipper->LoadDefaultFormat();
    // The default format chooses the type, and a recognised extension on the proposed name
    // overrides it just below.
    ZipType->setCurrentIndex(Zipper->LhaJob ? 1 : Zipper->BhJob ? 2 : 0);
    if (Mode == 1 && !ProposedName.isEmpty()) {
        // A proposed name keeps its own kind: "New.lzh" is made as an LHA archive.
        const QString ext = ExtensionOf(ProposedName).toLower();
        // Only .zip, .lzh, .lha and .bh are recognised; any other extension (-1) leaves the
        // default format chosen.
        const int kind = ext == ".zip" ? 0 : ext == ".lzh" || ext == ".lha" ? 1 : ext == ".bh" ? 2 : -1;
        if (kind >= 0)
            ZipType->setCurrentIndex(kind);
    }
    Zipper->ResetJob();
    // The options follow the format the dialog opens with.
    SetFormatControls(ZipType->currentIndex() == 0, ZipType->currentIndex() == 1);
    // Same rule as ZipTypeChange: a Bh archive has no choice of mode.
    ModeGroup->setEnabled(ZipType->currentIndex() != 2);
    // The filter controls appear only when an AskFilter callback has been supplied.
    Filter1->setVisible(bool(AskFilter));
    ToolbarButton972->setVisible(bool(AskFilter));

    if (Mode == 0) {
        // Adding goes only to an archive of a format the dialog can write.
        TUnzipper* open = OpenArchive();
        // The same JobFormat test decides in RunAdd whether anything runs; here it also feeds
        // RowsChanged, which enables Createit.
        addArchiveWritable_ = open && !open->JobFormat().empty();
        Addcomment1->setVisible(open && open->IsZip());
        // The options follow the archive's own format.
        if (addArchiveWritable_)
            SetFormatControls(open->IsZip(), open->IsLha());
    }
    // Selection was cleared above, so this leaves Createit disabled.
    RowsChanged();
}

void TNewForm::FormDestroy()
{
    // Guards against a second run, since the destructor calls this too.
    if (destroyed_)
        return;
    destroyed_ = true;
    // The folder of the name in Edit1 goes to the front of the saved target history.
    PutTargetFirst(FolderOf(Edit1->text()));
    // A job still running is left alone; only an idle Zipper is reset.
    if (Zipper && !Zipper->Busy())
        Zipper->ResetJob();
}

QString TNewForm::FavoritesFolderPath() const
{
    return FavoritesFolder.isEmpty() ? platform::WorkFolderPaths().favorites : FavoritesFolder;
}

// A Lister, when set, is preferred over the Unzipper as the open archive.
TUnzipper* TNewForm::OpenArchive() const { return Lister ? Lister : Unzipper; }

void TNewForm::PresetAdd(const QString& archive)
{
    // Adding needs no target folder or schedule, so those pages are hidden and the archive name is
    // fixed and read-only.
    SetMode(0);
    PageControl1->setTabVisible(PageControl1->indexOf(Where), false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    ZipType->setVisible(false);
    Edit1->setEnabled(false);
    Edit1->setText(archive);
    Label1->setText("To");
    Createit->setText("A&dd");
    setWindowTitle("Add to");
}

// ---- Tree, list, pages ----

QString TNewForm::TreeFolder() const
{
    const QModelIndex index = PTShellTree1->currentIndex();
    return index.isValid() ? treeModel_->filePath(index) : QString();
}

void TNewForm::SetTreeFolder(const QString& folder)
{
    // The path is cleaned before lookup; a folder the model does not know leaves the tree, combo
    // and list unchanged.
    const QModelIndex index = treeModel_->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return;
    PTShellTree1->setCurrentIndex(index);
    PTShellTree1->scrollTo(index);
    // Set again even when the tree was already there: the list follows a link made meanwhile.
    PTShellCombo1->setEditText(folder);
    if (linked_)
        PTShellList1->setRootIndex(listModel_->setRootPath(treeModel_->filePath(index)));
}

void TNewForm::LinkTreeToList(bool on)
{
    linked_ = on;
    if (on && PTShellTree1->currentIndex().isValid())
        PTShellList1->setRootIndex(listModel_->setRootPath(TreeFolder()));
}

void TNewForm::PageControl1Change()
{
    // Every page change unchecks and disables Multidisk and Erase.
    Multidisk->setChecked(false);
    Multidisk->setEnabled(false);
    Erase->setChecked(false);
    Erase->setEnabled(false);
    const bool nowWhere = PageControl1->currentWidget() == Where;
    if (nowWhere && !OnWherePage) {
        // Entering Where saves the browsing folder and unlinks the list, so picking a target
        // folder does not change the files shown.
        SavedTreeFolder = TreeFolder();
        LinkTreeToList(false);
    }
    OnWherePage = nowWhere;
    // Leaving Where returns the tree to the saved folder and relinks the list; a null
    // SavedTreeFolder means nothing was saved.
    if (!nowWhere && !SavedTreeFolder.isNull()) {
        const QString back = SavedTreeFolder;
        SavedTreeFolder.clear();
        SavedTreeFolder = QString();
        SetTreeFolder(back);
        LinkTreeToList(true);
    }
}

void TNewForm::PTShellTree1Change()
{
    // Outside the Where page a change of tree folder only browses files.
    if (!OnWherePage)
        return;
    const QString folder = TreeFolder();
    if (folder.isEmpty())
        return;
    if (OnOpticalDrive(folder))
        platform::Ui().MessageBox(this, "Parcelon", "You can't create a Zip file on a CDROM", platform::MsgIcon::Error,
                                  platform::mbOK);
    if (Path->findText(folder) < 0) {
        Path->insertItem(0, folder);
        // A new folder goes first and the list is trimmed to kTargetHistorySize entries.
        while (Path->count() > kTargetHistorySize)
            Path->removeItem(kTargetHistorySize);
    }
    Path->setEditText(folder);
    PathChange();
}

void TNewForm::PathChange()
{
    const QString folder = Path->currentText();
    if (folder.isEmpty())
        return;
    // The folder part is replaced and the file name kept: Path "/home/a" and Edit1 "/tmp/New.zip"
    // give "/home/a/New.zip"; a Path ending in "/" gets no second slash.
    Edit1->setText(folder + (folder.endsWith('/') ? "" : "/") + FileNameOf(Edit1->text()));
    if (TreeFolder() != QDir::cleanPath(folder)) {
        // Blocking the selection model stops currentChanged, so the tree does not call
        // PTShellTree1Change and come back into PathChange.
        const QSignalBlocker quiet(PTShellTree1->selectionModel());
        SetTreeFolder(folder);
    }
}

void TNewForm::SpeedButton1Click()
{
    const QString parent = TreeFolder();
    if (parent.isEmpty())
        return;
    QString name = "New Folder";
    // Counts up from 2 until a free name is found: "New Folder", then "New Folder (2)", "New
    // Folder (3)" and so on.
    for (int n = 2; QFileInfo::exists(parent + "/" + name); ++n)
        name = QString("New Folder (%1)").arg(n);
    // The tree moves into the new folder only when mkdir succeeds.
    if (QDir(parent).mkdir(name))
        SetTreeFolder(parent + "/" + name);
}

void TNewForm::GOupClick()
{
    QDir folder(TreeFolder());
    // cdUp fails at the root, and then the tree stays where it is.
    if (folder.cdUp())
        SetTreeFolder(folder.absolutePath());
}

void TNewForm::Edit1Exit()
{
    if (Mode != 1)
        return;
    Multidisk->setChecked(false);
    Multidisk->setEnabled(false);
    Erase->setChecked(false);
    Erase->setEnabled(false);
}

void TNewForm::Update1Click()
{
    // checkedId is -1 when no button is checked, which counts as None like id 0.
    const bool none = Update1Items->checkedId() <= 0;
    if (!none)
        keep->setChecked(false);
    // A scheduled archive becomes a favourite in RunCreate, so its definition is not kept
    // separately and keep stays unchecked and disabled.
    keep->setEnabled(none);
}

void TNewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Every resize puts the What page's split back to 56 per cent, undoing a zoom.
    SetSplit(56);
}

void TNewForm::SetSplit(int percent)
{
    const int total = oxSplit1->height();
    // A 400 pixel splitter at 56 per cent gives 224 above and 176 below; the second part takes the
    // rounding remainder.
    oxSplit1->setSizes({total * percent / 100, total - total * percent / 100});
}

void TNewForm::Zoom1Click() { SetSplit(Zoom1->isChecked() ? 90 : 58); }
void TNewForm::Zoom2Click() { SetSplit(Zoom2->isChecked() ? 10 : 58); }

// ---- Collecting ----

QStringList TNewForm::SelectedListItems() const
{
    QModelIndexList rows = PTShellList1->selectionModel()->selectedRows();
    // Sorting by row gives the list's visual order instead of the order the rows were selected in.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : rows)
        paths << listModel_->filePath(index);
    return paths;
}

QStringList TNewForm::RowPaths() const
{
    QStringList paths;
    for (int i = 0; i < Selection->topLevelItemCount(); ++i)
        paths << Selection->topLevelItem(i)->text(0);
    return paths;
}

bool TNewForm::IsInlist(const QString& text) const
{
    // The comparison is exact and case-sensitive, so paths differing only in case count as
    // different rows.
    for (int i = 0; i < Selection->topLevelItemCount(); ++i)
        if (Selection->topLevelItem(i)->text(0) == text)
            return true;
    return false;
}

void TNewForm::AddRow(const QString& path, bool intoEmptyRow)
{
    // Empty paths and paths already present are dropped, so each path appears at most once.
    if (path.isEmpty() || IsInlist(path))
        return;
    if (intoEmptyRow) {
        // With intoEmptyRow the first row with a blank path is reused before a new row is
        // appended.
        for (int i = 0; i < Selection->topLevelItemCount(); ++i) {
            if (Selection->topLevelItem(i)->text(0).isEmpty()) {
                Selection->topLevelItem(i)->setText(0, path);
                RowsChanged();
                return;
            }
        }
    }
    auto* item = new QTreeWidgetItem(Selection, {path, QString()});
    // Editable so that the edit key can change a row's path or comment in place.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    RowsChanged();
}

void TNewForm::RowsChanged()
{
    // Enabled only when no job runs, there is at least one row, and either a new archive is being
    // made or the open archive is writable.
    Createit->setEnabled(!running_ && Selection->topLevelItemCount() > 0 && (Mode == 1 || addArchiveWritable_));
}

void TNewForm::AllClick() { PTShellList1->selectAll(); }

void TNewForm::Addtoselection1Click()
{
    for (const QString& path : SelectedListItems())
        AddRow(path, true);
}

void TNewForm::AddtoZipClick()
{
    // With no file selected, the tree's current folder itself becomes a row.
    const QStringList selected = SelectedListItems();
    if (!selected.isEmpty()) {
        for (const QString& path : selected)
            AddRow(path, false);
    } else {
        AddRow(TreeFolder(), false);
    }
}

void TNewForm::LMDForm1FMDragDrop(const QStringList& files)
{
    for (const QString& file : files)
        AddRow(file, false);
}

void TNewForm::Delete1Click()
{
    const QList<QTreeWidgetItem*> chosen = Selection->selectedItems();
    // Rows with none selected gets a message; an empty list gets none and nothing happens.
    if (Selection->topLevelItemCount() > 0 && chosen.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", "You must select an item to delete", platform::MsgIcon::Information,
                                  platform::mbOK);
        return;
    }
    if (!chosen.isEmpty()) {
        // Only the topmost selected row is removed, even when several are selected.
        QTreeWidgetItem* first = chosen.front();
        for (QTreeWidgetItem* item : chosen)
            if (Selection->indexOfTopLevelItem(item) < Selection->indexOfTopLevelItem(first))
                first = item;
        delete first;
    }
    RowsChanged();
}

void TNewForm::Clearall1Click()
{
    Selection->clear();
    RowsChanged();
}

void TNewForm::SetViewerDialog()
{
    ViewerDialog = true;
    // A viewer dialog has no comments, so the action leaves the menu and the shortcut list.
    PopupMenu1->removeAction(Addcomment1);
    Selection->removeAction(Addcomment1);
}

void TNewForm::PopupMenu1Popup()
{
    const bool rows = Selection->topLevelItemCount() > 0;
    if (ViewerDialog) {
        Delete1->setEnabled(rows);
        Clearall1->setEnabled(rows);
        return;
    }
    if (Mode == 0) {
        TUnzipper* open = OpenArchive();
        // In Mode 0 the open archive's format decides; an archive that is neither Zip nor Lha
        // leaves the previous visibility.
        if (open && open->IsZip())
            Addcomment1->setVisible(true);
        else if (open && open->IsLha())
            Addcomment1->setVisible(false);
    }
    // For a new archive comments are refused only when the Lha type is chosen.
    Addcomment1->setEnabled(rows && (Mode == 0 || ZipType->currentIndex() != 1));
    Delete1->setEnabled(rows);
    Clearall1->setEnabled(rows);
}

void TNewForm::Addcomment1Click()
{
    if (ViewerDialog)
        return;
    QTreeWidgetItem* row = Selection->currentItem();
    // The current row is used when it is selected; otherwise the first selected one.
    if (!row || !row->isSelected()) {
        const auto chosen = Selection->selectedItems();
        row = chosen.isEmpty() ? nullptr : chosen.front();
    }
    if (!row) {
        platform::Ui().MessageBox(this, "Parcelon", "You must select an item", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    const QString path = row->text(0);
    // Folder rows cannot take a comment.
    if (!QFileInfo(path).isFile()) {
        platform::Ui().MessageBox(this, "Parcelon", "Item must be a file", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    Tfilecommentform filecommentform(this);
    filecommentform.setWindowTitle(filecommentform.windowTitle() + " " + path);
    // A comment is kept as a blank before each line, the lines joined: " first second".
    const QString comment = row->text(1);
    if (!comment.isEmpty())
        filecommentform.SRichEdit1->setPlainText(comment.startsWith(' ') ? comment.mid(1) : comment);
    if (platform::Ui().ExecDialog(filecommentform) != platform::mrOk)
        return;
    QString text;
    for (QTextBlock block = filecommentform.SRichEdit1->document()->begin(); block.isValid(); block = block.next())
        text += " " + block.text();
    // An empty editor still has one empty block, which the loop turns into " ", so the text is
    // cleared to store no comment.
    if (filecommentform.SRichEdit1->toPlainText().isEmpty())
        text.clear();
    row->setText(1, text);
}

void TNewForm::ViewitClick()
{
    const QModelIndex index = PTShellList1->currentIndex();
    const QStringList selected = SelectedListItems();
    // The current row is used when it is selected, else the first selected row, else an empty
    // path.
    const QString path = index.isValid() && PTShellList1->selectionModel()->isRowSelected(index.row(), index.parent())
                             ? listModel_->filePath(index)
                             : selected.value(0);
    const QFileInfo info(path);
    // Folders, links and ".lnk" files are refused with a beep rather than opened as text.
    if (path.isEmpty() || info.isDir() || info.isSymLink() || path.endsWith(".lnk", Qt::CaseInsensitive)) {
        platform::Ui().Beep();
        return;
    }
    platform::Launch().OpenAsText(path);
}

// ---- Filter ----

void TNewForm::Filter1Click()
{
    // The same action toggles: when a filter is on it switches it off.
    if (Filtered) {
        Unfilter1Click();
        return;
    }
    if (!AskFilter)
        return;
    const QString current = listModel_->nameFilters().value(0, "*.*");
    const std::optional<QString> mask = AskFilter(this, current);
    if (!mask)
        return;
    // "*.*" is set as a name filter too, but Filtered stays false so the next click asks again
    // instead of unfiltering.
    Filtered = *mask != "*.*";
    Filtre->setText(*mask);
    // Masks are separated by blanks: "*.txt *.doc" sets two filters.
    listModel_->setNameFilters(mask->split(' ', Qt::SkipEmptyParts));
}

void TNewForm::FiltreExit()
{
    // An empty field is treated as "*.*", which switches the filter off.
    if (Filtre->text().isEmpty())
        Filtre->setText("*.*");
    if (Filtre->text() == "*.*") {
        Unfilter1Click();
        return;
    }
    listModel_->setNameFilters(Filtre->text().split(' ', Qt::SkipEmptyParts));
    Filtered = true;
}

void TNewForm::Unfilter1Click()
{
    // An empty filter list shows every file.
    listModel_->setNameFilters({});
    if (AskFilter)
        Filtre->setText("*.*");
    Filtered = false;
}

// ---- Format ----

void TNewForm::SetFormatControls(bool zip, bool lha)
{
    // Neither Zip nor Lha means Bh.
    const bool bh = !zip && !lha;
    Addcomment1->setEnabled(!lha);
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Compression, Label7, move})
        w->setEnabled(zip);
    // Folder entries and hidden files are available to Zip and Bh but not to Lha.
    for (QWidget* w : std::initializer_list<QWidget*>{Ifldr, Hidden})
        w->setEnabled(zip || bh);
    // Only Zip jobs encrypt: a password typed for a Lha or Bh archive would be taken without
    // protecting anything.
    Label8->setEnabled(zip);
    pwd->setEnabled(zip);
    if (!zip)
        pwd->clear();
    // The date filter applies to every format.
    Modified->setEnabled(true);
}

void TNewForm::ZipTypeChange()
{
    ModeGroup->setEnabled(true);
    static const char* const kNames[] = {"Zip", "Lha", "Bh"};
    static const char* const kExtensions[] = {"Zip", "Lzh", "Bh"};
    // An index of -1, with no entry current, is clamped to Zip.
    const int type = std::clamp(ZipType->currentIndex(), 0, 2);
    SetFormatControls(type == 0, type == 1);
    Zipper->SetFormat(kNames[type]);
    if (type == 2)
        ModeGroup->setEnabled(false);
    const QString name = Edit1->text();
    // With a dot in the file name, its extension is replaced by the new type's one through
    // BaseNameWithDot; without one, Edit1 stays as typed and only the existence test adds the
    // extension.
    const bool hasDot = FileNameOf(name).contains('.');
    if (hasDot)
        Edit1->setText(QString::fromStdString(BaseNameWithDot(name.toStdString())) + kExtensions[type]);
    const QString candidate = hasDot ? Edit1->text() : Edit1->text() + "." + kExtensions[type];
    // A name that already exists for the new type is replaced by a unique kProposedName-based name
    // in the tree folder.
    if (Exists(candidate))
        Edit1->setText(QString::fromStdString(UniqueArchiveBaseName(TreeFolder().toStdString(), kProposedName)));
}

bool TNewForm::Takecare(const QString& name) const
{
    const std::string base = BaseNameWithDot(name.toStdString());
    // True when an archive of any of the three formats exists beside the name, whatever extension
    // was typed.
    for (const char* ext : {"ZIP", "LZH", "BH"})
        if (!FindDerivedName(base + ext).empty())
            return true;
    return false;
}

// ---- The job ----

void TNewForm::SetUpJob()
{
    // Resetting first keeps settings from an earlier job out of this one.
    Zipper->ResetJob();
    Zipper->SetUsePaths(IFld->isChecked());
    Zipper->SetRecurse(RFLD->isChecked());
    Zipper->SetCompression(Compression->value());
    Zipper->SetMoveFiles(move->isChecked());
    Zipper->SetIncludeHidden(Hidden->isChecked());
    Zipper->SetModifiedSince(DateText(Modified).toStdString());
    Zipper->SetIncludeFolders(Ifldr->isChecked());
    // The filters come before the paths: the Bh job applies them while it takes each path.
    Zipper->SetInclude(Include->text().toStdString());
    Zipper->SetExclude(Exclude->text().toStdString());
    for (int i = 0; i < Selection->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Selection->topLevelItem(i);
        // Rows with a blank path are skipped; each path's comment is added right after it so the
        // two stay paired.
        if (row->text(0).isEmpty())
            continue;
        Zipper->AddPath(row->text(0).toStdString());
        Zipper->AddFileComment(row->text(1).toStdString());
    }
    Zipper->SetPassword(pwd->text().toStdString());
}

void TNewForm::CreateitClick()
{
    // Guards against a second job while one is running.
    if (running_ || Zipper->Busy())
        return;
    if (Mode == 0)
        RunAdd();
    else
        RunCreate();
}

void TNewForm::RunAdd()
{
    TUnzipper* open = OpenArchive();
    const std::string format = open ? open->JobFormat() : std::string();
    // Nothing runs unless the open archive reports a format, the same test that enabled Createit.
    if (format.empty())
        return;
    Zipper->SetFormat(format);
    // While running_ is set, Cancel, reject, closeEvent and the drag handlers all refuse to act.
    running_ = true;
    Createit->setEnabled(false);
    Cancel->setEnabled(false);
    SetUpJob();
    Zipper->SetArchive(open->ArchiveName);
    Zipper->Execute(2);
    running_ = false;
    Cancel->setEnabled(true);
    RowsChanged();
    // The dialog closes with mrOk once Execute returns, whatever the job's result.
    done(platform::mrOk);
}

void TNewForm::RefuseName(const QString& message)
{
    platform::Ui().MessageBox(this, "Parcelon", message, platform::MsgIcon::Error, platform::mbOK);
    Edit1->setFocus();
}

void TNewForm::RunCreate()
{
    QString name = Edit1->text();
    // A name with no file part, such as a bare folder ending in "/", is refused with a beep.
    if (FileNameOf(name).isEmpty()) {
        platform::Ui().Beep();
        Edit1->setFocus();
        return;
    }
    const int type = std::clamp(ZipType->currentIndex(), 0, 2);
    static const char* const kNames[] = {"Zip", "Lha", "Bh"};
    Zipper->SetFormat(kNames[type]);
    const QString ext = ExtensionOf(name);
    // A name without extension gets the one of the format just set: "x" with Zip chosen becomes
    // "x.ZIP".
    if (ext.isEmpty() || ext == ".") {
        name += Zipper->ZipJob ? ".ZIP" : Zipper->LhaJob ? ".LZH" : ".BH";
        Edit1->setText(name);
    }
    // A sibling in any format counts as a clash, not just the typed name.
    if (Exists(name) || Takecare(name))
        return RefuseName("File, or another archive file, already exists");
    const QString folder = FolderOf(name);
    // With no folder part, the name itself decides which drive is tested.
    if (OnOpticalDrive(folder.isEmpty() ? name : folder))
        return RefuseName("You can't create a Zip file on a CDROM");
    if (folder.isEmpty() || !IsDirectory(folder.toStdString()))
        return RefuseName("Folder does not exist");

    running_ = true;
    Createit->setEnabled(false);
    Cancel->setEnabled(false);
    SetUpJob();
    // This dialog never writes multi-disk archives or erases a disk, whatever those controls show.
    Zipper->SetEraseDisk(false);
    Zipper->SetMultidisk(false);
    Zipper->SetArchive(name.toStdString());
    // checkedId is -1 with no button checked; max turns that into 0.
    Zipper->SetUpdateMode(std::max(0, ModeItems->checkedId()));
    Zipper->SetUpdateFrequency(std::max(0, Update1Items->checkedId()));
    Zipper->Execute(0);
    running_ = false;
    Cancel->setEnabled(true);
    RowsChanged();

    // The writer may have named the archive otherwise than typed ("x.arc" becomes "x.LZH").
    const QString written = QString::fromStdString(Zipper->ArchiveName);
    // Only a written file with a zero JobResult goes on; otherwise the dialog stays open for
    // another try.
    if (written.isEmpty() || !QFileInfo(written).isFile() || Zipper->JobResult != 0)
        return;
    // Without a schedule the definition is written only when keep is checked; with one the archive
    // goes to the favourites.
    if (Update1Items->checkedId() <= 0) {
        if (keep->isChecked())
            Zipper->WriteDefinition(false);
    } else {
        Zipper->AddToFavorites();
    }
    if (OnArchiveCreated)
        OnArchiveCreated(written);
    done(platform::mrOk);
}

// ---- Closing and drag and drop ----

void TNewForm::reject()
{
    // Escape and other rejections are ignored while a job runs.
    if (!running_)
        done(platform::mrCancel);
}

void TNewForm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    // The tree stays disabled until the next FormShow.
    PTShellCombo1->setEnabled(false);
    PTShellTree1->setEnabled(false);
    QDialog::closeEvent(event);
}

void TNewForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying local files are accepted, and none while a job runs.
    if (!running_ && !DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TNewForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (running_ || files.isEmpty())
        return;
    event->acceptProposedAction();
    LMDForm1FMDragDrop(files);
}

bool TNewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Selection->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Drags from inside the application (a non-null source) are accepted as well as local
            // files; returning true keeps the view from handling the drag itself.
            if (!running_ && (drag->source() || !DroppedLocalFiles(drag->mimeData()).isEmpty()))
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (running_)
                return true;
            // A drop from the list adds its selected files into empty rows, a drop from the tree
            // adds the tree folder, and anything else adds the dropped local files.
            if (drop->source() == PTShellList1 || drop->source() == PTShellList1->viewport())
                Addtoselection1Click();
            else if (drop->source() == PTShellTree1 || drop->source() == PTShellTree1->viewport())
                AddRow(TreeFolder(), true);
            else
                LMDForm1FMDragDrop(DroppedLocalFiles(drop->mimeData()));
            drop->acceptProposedAction();
            // An override cursor a drag may have left is restored, since the view's own drop
            // handling is skipped.
            QApplication::restoreOverrideCursor();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == PTShellTree1 && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+S on the tree adds to the archive on key release; the list's Ctrl+S instead runs
        // Addtoselection1.
        if (key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier))
            AddtoZipClick();
    }
    if (watched == PTShellTree1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A right-click released on the tree adds the files selected in the list.
        if (mouse->button() == Qt::RightButton) {
            for (const QString& path : SelectedListItems())
                AddRow(path, false);
        }
    }
    // Leaving the filter field or double-clicking it applies what was typed.
    if (watched == Filtre && event->type() == QEvent::FocusOut)
        FiltreExit();
    if (watched == Filtre && event->type() == QEvent::MouseButtonDblClick)
        FiltreExit();
    return QDialog::eventFilter(watched, event);
}
