// The viewer window: building it, its settings, the status panels, listing, the recent list, the
// download watcher and what is dropped on it. The commands on entries and the writing commands
// have files of their own.
#include "viewer/viewer_window.h"
#include "platform/core/raw_path.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "operations/core/archive_contents_model.h"
#include "operations/core/download_extensions.h"
#include "operations/core/dropped_files.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/fallback_icons.h"
#include "operations/core/unzipper.h"
#include "platform/core/folder_watcher.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/recent_documents.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "viewer/viewer_busy_cursor.h"
#include "platform/desktop/help_file.h"

namespace Peekwindow {

// Builds the viewer window in its constructor (list model, recent list, download watcher, toolbar,
// list view, status bar), then FormCreate reads the settings and fits the window to the screen.
// Every listing follows one sequence: Clearstatus empties the model and panels, the TUnzipper
// resets and lists into the view, and SetStatus fills the panels, enables the commands and records
// the archive. The recent list, Pickit, Open, the download watcher and drops all end in that
// sequence. Explorer2 is a QPointer, so it reads null once the window is destroyed.
QPointer<TExplorer2> Explorer2;

namespace {

// Setting and BoolSetting open this key plus "\\" and a group under HKEY_USERS, read-only.
const QString kSettingsKey = "\\.Default\\Software\\Parcelon";
const QString kArchiveFilter = "Archives|*.Zip;*.Lzh;*.Bh;*.Rar;*.Gz;*.Arc;*.Arj;*.pk;*.ha;*.exe";

// A value of a settings group; empty (false) when the group or the value is missing or damaged.
QString Setting(const QString& group, const QString& name)
{
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKeyReadOnly(kSettingsKey + "\\" + group) || !reg.ValueExists(name))
        return {};
    // A read error raises ERegistryException; it is turned into the empty answer, so a damaged
    // value reads as unset.
    try {
        return reg.ReadString(name);
    } catch (const platform::ERegistryException&) {
        return {};
    }
}

bool BoolSetting(const QString& group, const QString& name)
{
    platform::TRegistry reg(platform::HKEY_USERS);
    if (!reg.OpenKeyReadOnly(kSettingsKey + "\\" + group) || !reg.ValueExists(name))
        return false;
    try {
        return reg.ReadBool(name);
    } catch (const platform::ERegistryException&) {
        return false;
    }
}

// The job controller's view of the viewer: its work folders, its window and its listing.
class ViewerJobHost : public IZipperHost {
public:
    // Holds a reference to the window; the window owns it through jobHost_, so it lives no longer
    // than the window.
    explicit ViewerJobHost(TExplorer2& window) : window_(window) {}
    std::string TempFolder() const override { return platform::PathStdString(window_.TempFolder); }
    std::string FavoritesFolder() const override { return platform::PathStdString(window_.FavoritesFolder); }
    // Jobs may run before the window is shown; a hidden window is not repainted.
    void RepaintWindow() override
    {
        if (window_.isVisible())
            window_.repaint();
    }
    // Gives the job controller the window's own TUnzipper, the one that fills the list.
    TUnzipper* ListingController() override { return &window_.Unzipper(); }
    // The window keeps drawing while the job waits for another program's job on its archive.
    void WaitingForArchive() override { QCoreApplication::processEvents(); }
    bool IsViewer() const override { return true; }

private:
    TExplorer2& window_;
};

}  // namespace

TExplorer2::TExplorer2(QWidget* parent)
    : QMainWindow(parent), unzipper_(std::make_unique<TUnzipper>(this)), jobHost_(std::make_unique<ViewerJobHost>(*this))
{
    setObjectName("Explorer2");
    setWindowTitle("Parcelon  viewer 2.1");
    setWindowIcon(ThemeIcon("parcelon"));
    setGeometry(193, 106, 696, 480);
    setAcceptDrops(true);
    rows_ = new TArchiveContentsModel(this);

    MRUFileList2_ = new platform::TMRUFileList(this);
    MRUFileList2_->setObjectName("MRUFileList2");
    // Seven entries at most; RemoveOnClick is off, so a click keeps the entry and
    // MRUFileList2MRUItemClick reports a missing file instead.
    MRUFileList2_->SetMaxItems(7);
    MRUFileList2_->RemoveOnClick = false;
    MRUFileList2_->SetRegistryKey("\\Software\\Parcelon");
    MRUFileList2_->OnMRUItemClick = [this](platform::TMRUFileList*, const QString& name) {
        MRUFileList2MRUItemClick(name);
    };

    // Spy_ is created before FormCreate, whose ReadSettings gives it the download folder and
    // enables it only when a folder is set.
    Spy_ = new platform::FolderWatcher(this);
    Spy_->setObjectName("Spy");
    Spy_->Extensions = DownloadExtensions();
    Spy_->SetDelay(1000);
    // Only the new files are passed on; the second list is ignored.
    connect(Spy_, &platform::FolderWatcher::FilesChanged, this,
            [this](const QStringList& newFiles, const QStringList&) { SpyFilesChanged(newFiles); });

    BuildToolbar();
    BuildList();
    BuildStatusBar();
    // FormCreate runs last: ReadSettings needs Spy_, and the size fit needs the geometry set
    // above.
    FormCreate();
}

TExplorer2::~TExplorer2() = default;

void TExplorer2::BuildToolbar()
{
    auto* bar = new QToolBar("Parcelon viewer", this);
    bar->setObjectName("Toolbar971");
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    // Adds one toolbar action with icon, the hint as text and tooltip, and its enabled state,
    // wires it to a member handler and returns it, so Pickit's button can get its menu.
    auto button = [this, bar](const char* name, const char* hint, const char* icon, bool enabled,
                              void (TExplorer2::*handler)()) {
        auto* action = bar->addAction(ThemeIcon(icon), hint);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    button("New", "Create a new archive file", "document-new", true, &TExplorer2::NewClick);
    button("Open", "Open", "document-open", true, &TExplorer2::OpenClick);
    auto* pickit = button("Pickit", "Previous archives files used", "document-open-recent", true, &TExplorer2::PickitClick);
    // The drop-down arrow offers the recent archives themselves.
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(pickit))) {
        auto* menu = new QMenu(tool);
        menu->setObjectName("PickitMenu");
        tool->setMenu(menu);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
        // The menu is rebuilt from the current recent list each time it opens; each item captures
        // its own name.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            menu->clear();
            for (const QString& name : MRUFileList2_->Items())
                connect(menu->addAction(name), &QAction::triggered, this, [this, name] { MRUFileList2MRUItemClick(name); });
        });
    }
    bar->addSeparator();
    // The archive commands start disabled; EnableCommands turns them on after a listing with
    // entries.
    button("Extract", "Extract", "archive-extract", false, &TExplorer2::ExtractClick);
    button("View", "View file in archive with Notepad", "text-x-generic", false, &TExplorer2::ViewClick);
    button("Comment", "Add or view comment  to archive file", "document-edit", false, &TExplorer2::CommentClick);
    button("print", "print selected item", "document-print", false, &TExplorer2::printClick);
    // The caption's help button, which window managers here seldom show, sits at the end of the
    // toolbar; F1 does the same.
    bar->addSeparator();
    button("oxForm1Help", "Help", "help-contents", true, &TExplorer2::oxForm1HelpSelect);
    platform::SetHelpContext(this, 68);
    for (const char* name : {"New", "Open", "Extract", "View", "Comment"})
        if (QWidget* w = bar->widgetForAction(findChild<QAction*>(name)))
            w->setMinimumSize(23, 22);
}

void TExplorer2::BuildList()
{
    ExtListView1_ = new QTreeView(this);
    ExtListView1_->setObjectName("ExtListView1");
    ExtListView1_->setModel(rows_);
    ExtListView1_->setRootIsDecorated(false);
    ExtListView1_->setUniformRowHeights(true);
    ExtListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExtListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExtListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExtListView1_->setSortingEnabled(true);
    // Column -1 means no sort indicator: rows keep the model's order until a header is clicked.
    ExtListView1_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ExtListView1_->setAlternatingRowColors(true);
    // One width per column; kColumns must not exceed the seven given here.
    const int widths[] = {200, 80, 150, 56, 100, 200, 250};
    for (int c = 0; c < TArchiveContentsModel::kColumns; ++c)
        ExtListView1_->setColumnWidth(c, widths[c]);
    connect(ExtListView1_, &QTreeView::doubleClicked, this, [this] { ExtListView1DblClick(); });
    // Enter on the current row does what a double click does.
    connect(ExtListView1_, &QTreeView::activated, this, [this](const QModelIndex&) {
        // Only activations with no mouse button down reach the handler, so mouse activations are
        // left to doubleClicked.
        if (!QApplication::mouseButtons())
            ExtListView1DblClick();
    });
    setCentralWidget(ExtListView1_);
}

void TExplorer2::BuildStatusBar()
{
    auto* bar = statusBar();
    bar->setObjectName("FriendlyStatusBar1");
    Filename_ = new TEllipsisPanel(bar);
    Filename_->setObjectName("Filename");
    Filename_->SetIsPath(true);
    Filename_->setStyleSheet("color: navy;");
    Filename_->setMinimumWidth(120);
    // Lets eventFilter turn a double click on the name panel into PickitClick.
    Filename_->installEventFilter(this);
    Closeit_ = new QToolButton(bar);
    Closeit_->setObjectName("Closeit");
    Closeit_->setToolTip("Close archive file");
    Closeit_->setIcon(ThemeIcon("window-close"));
    Closeit_->setFixedSize(16, 16);
    Closeit_->setAutoRaise(true);
    // Off until SetStatus lists an archive with entries.
    Closeit_->setEnabled(false);
    connect(Closeit_, &QToolButton::clicked, this, [this] { Close1Click(); });
    files_ = new TEllipsisPanel(bar);
    files_->setObjectName("files");
    files_->setMinimumWidth(70);
    kb_ = new TEllipsisPanel(bar);
    kb_->setObjectName("kb");
    kb_->setMinimumWidth(90);
    bar->addWidget(Filename_, 1);
    bar->addWidget(Closeit_);
    bar->addWidget(files_);
    bar->addWidget(kb_);
}

void TExplorer2::FormCreate()
{
    ReadSettings();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size from setGeometry is cut to the screen's free area, e.g. 696×480 on a 1024×400
        // area becomes 696×400; without a primary screen it stays.
        const QRect area = screen->availableGeometry();
        resize(qMin(width(), area.width()), qMin(height(), area.height()));
    }
}

void TExplorer2::ReadSettings()
{
    DownloadFolder = Setting("Download", "Path");
    if (!DownloadFolder.isEmpty()) {
        // The watcher is enabled only when a download folder is configured.
        Spy_->SetFolder(DownloadFolder);
        Spy_->SetEnabled(true);
    }
    UploadFolder = Setting("Upload", "Path");
    // Cleared before reading so a missing setting leaves no extraction folder; Clear is read only
    // when a folder is set.
    ExtractFolder.clear();
    ClearExtractFolder = false;
    ExtractFolder = Setting("Extract", "Path");
    if (!ExtractFolder.isEmpty())
        ClearExtractFolder = BoolSetting("Extract", "Clear");
    platform::WorkFolders folders;
    // Failing to create the work folders throws out of the constructor, so no window is built.
    if (!platform::EnsureWorkFolders(&folders))
        throw std::runtime_error("the work folders cannot be created");
    TempFolder = folders.temp;
    FavoritesFolder = folders.favorites;
}

QString TExplorer2::ShownArchive() const { return Filename_->GetCaption(); }

// on gates every command; Extract, View and print follow extract, Comment follows comment.
void TExplorer2::EnableCommands(bool on, bool extract, bool comment)
{
    Closeit_->setEnabled(on);
    findChild<QAction*>("Extract")->setEnabled(on && extract);
    findChild<QAction*>("View")->setEnabled(on && extract);
    findChild<QAction*>("print")->setEnabled(on && extract);
    findChild<QAction*>("Comment")->setEnabled(on && comment);
}

void TExplorer2::Clearstatus()
{
    rows_->Clear();
    EnableCommands(false, false, false);
    Filename_->SetCaption({});
    files_->SetCaption({});
    kb_->SetCaption({});
}

void TExplorer2::SetStatus()
{
    TUnzipper& u = *unzipper_;
    EnableCommands(false, false, false);
    // With no entries every command stays off, the panels keep what Clearstatus left, nothing
    // joins the recent lists and Listed is not emitted.
    if (u.EntryCount <= 0)
        return;
    files_->SetCaption(QString::number(u.EntryCount));
    // Whole kilobytes plus one, halves to even.
    u.TotalSize = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(u.TotalSize) / 1024.0 + 1.0));
    kb_->SetCaption(QString::number(u.TotalSize) + " kb");
    // The path keeps its spelling: on this system another spelling names another file.
    const QString name = QString::fromStdString(u.ArchiveName);
    Filename_->SetCaption(name);
    // Extract, View and print depend on CanExtract; Comment is offered for ZIP archives only.
    EnableCommands(true, u.CanExtract(), u.IsZip());
    MRUFileList2_->AddItem(name);
    platform::AddToRecentDocuments(name, "Parcelpeek", "parcelpeek");
    emit Listed(name, rows_->rowCount());
}

void TExplorer2::Close1Click() { Clearstatus(); }

void TExplorer2::ListArchive(const QString& name)
{
    // Clearstatus empties the model before the controller refills it; the filter is left as it is,
    // unlike in OpenClick.
    Clearstatus();
    unzipper_->ResetListing();
    unzipper_->ListArchive(platform::PathStdString(name), ExtListView1_);
    SetStatus();
}

void TExplorer2::MRUFileList2MRUItemClick(const QString& name)
{
    // A missing file is reported and the current listing stays.
    if (!QFileInfo::exists(name)) {
        platform::Ui().MessageBox(this, "Parcelon", "File " + name + " not found", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    BusyCursor busy;
    ListArchive(name);
}

void TExplorer2::PickitClick()
{
    const QStringList items = MRUFileList2_->Items();
    if (items.isEmpty())
        return;
    // Steps through the recent list: the entry after the shown archive, matched ignoring case,
    // else the first; with A, B, C and B shown, C is listed; with C shown, A.
    const QString shown = Filename_->GetCaption();
    int at = -1;
    for (int i = 0; i < items.size() && !shown.isEmpty(); ++i)
        if (items[i].compare(shown, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    QString candidate = items.value(at < 0 || at + 1 >= items.size() ? 0 : at + 1);
    // A vanished candidate is dropped from the list and the first remaining existing entry is
    // used; with none left, a beep.
    if (!QFileInfo::exists(candidate)) {
        MRUFileList2_->RemoveItem(candidate);
        const QStringList left = MRUFileList2_->Items();
        const auto found = std::find_if(left.begin(), left.end(), [](const QString& f) { return QFileInfo::exists(f); });
        if (found == left.end()) {
            platform::Ui().Beep();
            return;
        }
        candidate = *found;
    }
    BusyCursor busy;
    ListArchive(candidate);
}

void TExplorer2::OpenClick()
{
    platform::FileDialogOptions options;
    options.caption = "Open";
    options.filter = kArchiveFilter;
    options.defaultExt = "Zip";
    options.mustExist = true;
    const QString name = platform::Ui().OpenFile(this, options);
    // Cancelling, or picking the archive already open (compared by exact path), changes nothing.
    if (name.isEmpty() || platform::PathStdString(name) == unzipper_->ArchiveName)
        return;
    BusyCursor busy;
    // ZipEngineMode is carried across ResetListing, and the controller's filter is cleared before
    // listing.
    const bool zipMode = unzipper_->ZipEngineMode;
    Clearstatus();
    unzipper_->ResetListing();
    unzipper_->ZipEngineMode = zipMode;
    unzipper_->ClearFilter();
    unzipper_->ListArchive(platform::PathStdString(name), ExtListView1_);
    SetStatus();
}

void TExplorer2::SpyFilesChanged(const QStringList& newFiles)
{
    // Each new download joins the recent list as a full path in DownloadFolder, in the order
    // given.
    for (const QString& file : newFiles)
        MRUFileList2_->AddItem(QDir(DownloadFolder).filePath(file));
    if (newFiles.isEmpty())
        return;
    // Only the last new file is listed, and only when TakeCandidate accepts it.
    const QString last = QDir(DownloadFolder).filePath(newFiles.last());
    if (!unzipper_->TakeCandidate(platform::PathStdString(last)))
        return;
    Clearstatus();
    unzipper_->ResetListing();
    unzipper_->ClearFilter();
    unzipper_->ListArchive(platform::PathStdString(last), ExtListView1_);
    SetStatus();
    // A listing made while minimised sets the flag so changeEvent resizes again once the window is
    // restored.
    if (isMinimized()) {
        // Shown at a size a new download reads well at when the window is restored.
        downloadWhileMinimised_ = true;
        setGeometry(QRect(geometry().topLeft(), QSize(770, 536)));
    }
}

void TExplorer2::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The flag is cleared first, so the restore resize happens once per download.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && downloadWhileMinimised_) {
        downloadWhileMinimised_ = false;
        resize(770, 536);
    }
}

bool TExplorer2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Filename_ && event->type() == QEvent::MouseButtonDblClick) {
        PickitClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TExplorer2::oxForm1HelpSelect()
{
    // Parcelon's help file, at the viewer's section.
    platform::ShowHelp(this, 68);
}

int TExplorer2::FirstSelectedRow() const
{
    // No selection model or no selection gives -1, which the callers treat as nothing to act on.
    const QModelIndexList rows =
        ExtListView1_->selectionModel() ? ExtListView1_->selectionModel()->selectedRows() : QModelIndexList{};
    if (rows.isEmpty())
        return -1;
    // The smallest selected row is searched for, whatever order selectedRows reports them in.
    int first = rows.first().row();
    for (const QModelIndex& index : rows)
        first = std::min(first, index.row());
    return first;
}

void TExplorer2::dragEnterEvent(QDragEnterEvent* event)
{
    // Local files only: what another program offers by address is not ours to fetch.
    const QList<QUrl> urls = event->mimeData()->urls();
    // An empty list or any non-local URL leaves the whole drag refused.
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void TExplorer2::dropEvent(QDropEvent* event)
{
    const QStringList names = DroppedLocalFiles(event->mimeData());
    // A drop without local file names is left unaccepted and does nothing.
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    LMDForm1FMDragDrop(names);
}

}  // namespace Peekwindow
