#include "explorer/window/explorer_window.h"
#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"

#include "explorer/window/busy_cursor.h"
#include "explorer/window/explorer_key.h"
#include "explorer/window/column_fit.h"
#include "explorer/host/explorer_job_host.h"
#include "operations/forms/fallback_icons.h"
#include "explorer/forms/filter_dialog.h"
#include "explorer/forms/splash_window.h"
#include "explorer/window/window_placement.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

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

QPointer<TExplorer2> Explorer2;

namespace {
const QString kToolbarKey = "\\.Default\\Software\\Parcelon\\Tb";
const QString kParcelonKey = "\\.Default\\Software\\Parcelon";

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

void TExplorer2::FormCreate()
{
    HistoryMove = false;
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
                if (width == "9999") {
                    setWindowState(windowState() | Qt::WindowMaximized);
                } else {
                    // The saved place is the frame's; the size the client area's.
                    resize(width.toInt(), reg.ReadString("HHeight").toInt());
                    move(left.toInt(), reg.ReadString("HTop").toInt());
                }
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
    for (auto [item, bar] : {std::pair{"Files1", "FilesTb"}, {"Tools1", "Toolstb"}, {"Help3", "HelpTb"},
                             {"Archive1", "Archivetb"}, {"Folder1", "Foldertb"}})
        findChild<QAction*>(item)->setChecked(!findChild<QToolBar*>(bar)->isHidden());
    // The folder shown before the program body chooses one is no change of the user's: it is
    // not recorded in the history.
    {
        const QModelIndex home = treeModel_->index(QDir::homePath());
        const QSignalBlocker quiet(PTShellTree1_->selectionModel());
        if (home.isValid())
            PTShellTree1_->setCurrentIndex(home);
        ShowTreeFolderInList(QDir::homePath());
    }
    SetArchiveSplit(100);
}

void TExplorer2::SaveLayout()
{
    platform::TRegistry folderReg(platform::HKEY_USERS);
    if (folderReg.OpenKey(kParcelonKey + "\\Folder", false)) {
        folderReg.WriteString("Path", TreeFolder());
        platform::TRegistry display(platform::HKEY_USERS);
        static const char* const styles[] = {"vsIcon", "vsSmallicon", "vsList", "vsReport"};
        if (display.OpenKey(kParcelonKey + "\\Display", true))
            display.WriteString("Display", styles[qBound(0, viewStyle_, 3)]);
    }
    platform::TRegistry reg(platform::HKEY_USERS);
    if (reg.OpenKey(kExplorerKey, true)) {
        const QRect g = isMaximized() ? normalGeometry() : geometry();
        const QPoint at = isMaximized() ? g.topLeft() : pos();  // the frame's place
        reg.WriteString("HLeft", QString::number(at.x()));
        reg.WriteString("HTop", QString::number(at.y()));
        reg.WriteString("HHeight", QString::number(g.height()));
        reg.WriteString("HWidth", isMaximized() ? QString("9999") : QString::number(g.width()));
    }
    platform::TRegistry tb(platform::HKEY_CURRENT_USER);
    if (tb.OpenKey(kToolbarKey, true)) {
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
    if (!shownOnce_ || rows_->rowCount() == 0)
        SetArchiveSplit(100);
    shownOnce_ = true;
    const bool upload = !HostUploadFolder().isEmpty();
    const bool download = !HostDownloadFolder().isEmpty();
    Enable({"Lastupload", "Lastupload1"}, upload);
    Enable({"Lastdownload", "Lastdownload1"}, download);
    if (OnStop)
        OnStop();
    if (!DownloadsScanned && download)
        ScanDownloads();
    // Rows listed before the window was first laid out take their widths from the shown pane.
    QTimer::singleShot(0, this, [this] {
        if (rows_->rowCount() > 0)
            FitColumnsToContents(*ExtListView1_);
    });
}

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
    QMainWindow::resizeEvent(event);
    if (shownOnce_)
        SetArchiveSplit(rows_->rowCount() > 0 ? 74 : 100);
}

void TExplorer2::SetArchiveSplit(int percent)
{
    archiveSplit_ = qBound(0, percent, 100);
    const int total = qMax(100, oxSplit2_->height());
    const int folderShare = total * archiveSplit_ / 100;
    // The percentage is the folder list's share, in whichever order the panes stand.
    contentsPane_->setVisible(archiveSplit_ < 100);
    if (oxSplit2_->widget(0) == folderPane_)
        oxSplit2_->setSizes({folderShare, total - folderShare});
    else
        oxSplit2_->setSizes({total - folderShare, folderShare});
}

void TExplorer2::RestoreSplit()
{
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
    if (index.isValid() && PTShellTree1_->currentIndex() != index) {
        PTShellTree1_->setCurrentIndex(index);
        PTShellTree1_->scrollTo(index);
        followTreeFolder_ = true;
        if (treeFolder_ == folder)
            return;
    }
    if (treeFolder_ != folder)
        PTShellTree1Change(folder);
    else
        HistoryMove = false;
}

QString TExplorer2::TreeFolder() const { return platform::RealPathOf(listModel_->rootPath()); }

void TExplorer2::Enable(std::initializer_list<const char*> names, bool on)
{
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

void TExplorer2::ApplyFilter(const QString& spec, bool permanent)
{
    ClearStatus();
    SetVisibleByName("Filter", false);
    SetVisibleByName("Unfilter2", true);
    unzipper_->SetFilter(spec.toStdString());  // not a path
    rows_->Clear();
    const QString archive = platform::PathFromStdString(unzipper_->ArchiveName);
    unzipper_->ListArchive(platform::PathStdString(archive), ExtListView1_);
    filteron2_->setText(spec);
    SetStatus();
    ArchiveFilterKept = permanent;
}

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
    SetVisibleByName("nextfile", false);
}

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

bool TExplorer2::OpenCurrentItem(QTreeView* list)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())  // (while a name is edited, the keys go to its editor)
        return false;
    if (list == PTShellList1_) {
        // A folder is entered, a file opened as a click opens it.
        const QString path = platform::RowPath(current);
        if (platform::RowIsDir(current))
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
        const bool fromEditor = focus && focus != watched && static_cast<QWidget*>(watched)->isAncestorOf(focus);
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
        MoveTreeToArchiveFolder();
    }
    return QMainWindow::eventFilter(watched, event);
}
