// What the explorer window does besides its commands: the three messages it posts to itself,
// the tree-refresh timer, the download watcher, drag and drop between its lists and from other
// programs, its keys, the web commands and the minimise of the application.
#include "explorer/window/busy_cursor.h"
#include "explorer/window/explorer_window.h"
#include "explorer/window/temporary_pack.h"
#include "operations/core/download_extensions.h"
#include "operations/core/dropped_files.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/browser_settings.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/executable_guard.h"
#include "operations/forms/folder_model_refresh.h"
#include "operations/forms/script_log.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/core/folder_watcher.h"
#include "platform/desktop/help_file.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/file_system_model.h"
#include "platform/core/raw_path.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

const char* const kSourceType = TArchiveContentsModel::kDragSourceType;
const char* const kTree = "TPTShellTree";
const char* const kFolderList = "TPTShellList";
const char* const kContents = "TExtListView";
const char* const kFilenamePanel = "TEllipsisPanel";

QEvent::Type MessageType(int message) { return QEvent::Type(QEvent::User + message); }


// The job format of an open archive, from its kind; "" when no job can write it.
std::string JobFormatOf(const TUnzipper& u)
{
    return u.ZipEngineMode ? std::string() : JobFormatName(u.ArchiveJobFormat());
}

}  // namespace

// Watches the window's controls for the events above; one per window.
class TWindowEvents : public QObject {
public:
    explicit TWindowEvents(TExplorer2& w) : QObject(&w), w_(w) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &w_) {
            if (type == MessageType(TExplorer2::WM_ARCHIVEGONE)) {
                w_.WMArchiveGone();
                return true;
            }
            if (type == MessageType(TExplorer2::WM_REFRESHFILES)) {
                w_.WMRefreshFiles();
                return true;
            }
            if (type == MessageType(TExplorer2::WM_REFRESHTREE)) {
                w_.WMRefreshTree();
                return true;
            }
            if (type == QEvent::WindowStateChange && w_.isMinimized()) {
                w_.LMDApp1Minimize();
                return false;
            }
        }
        if (type == QEvent::DragEnter || type == QEvent::DragMove)
            return DragOver(watched, static_cast<QDropEvent*>(event));
        if (type == QEvent::Drop)
            return Drop(watched, static_cast<QDropEvent*>(event));
        if (type == QEvent::MouseButtonRelease && watched == w_.PTShellTree1_->viewport())
            w_.PostMessage(TExplorer2::WM_REFRESHTREE);  // PTShellTree1MouseUp
        if (type == QEvent::KeyPress && PopupShortcut(watched, static_cast<QKeyEvent*>(event)))
            return true;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease)
            Key(watched, static_cast<QKeyEvent*>(event));
        else if (type == QEvent::ShortcutOverride)  // a press that a shortcut may take (F5)
            NotePress(watched, static_cast<QKeyEvent*>(event)->key());
        return false;
    }

    // The class of the control that an event reached.
    QString TargetClass(QObject* watched) const
    {
        if (watched == w_.Filename_)
            return kFilenamePanel;
        auto* view = qobject_cast<QAbstractItemView*>(watched ? watched->parent() : nullptr);
        return view && view->viewport() == watched ? ClassOf(view) : QString();
    }

private:
    bool DragOver(QObject* watched, QDropEvent* event)
    {
        const QString source = SourceClass(event);
        bool accept;
        if (source.isEmpty())
            accept = !DroppedLocalFiles(event->mimeData()).isEmpty();  // files from another program
        else
            accept = w_.DragAccepted(source, TargetClass(watched));
        if (accept) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        return true;  // never the views' own handling, which would move files on disk
    }

    bool Drop(QObject* watched, QDropEvent* event)
    {
        const QString source = SourceClass(event);
        const QString target = TargetClass(watched);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        const QPoint at = event->position().toPoint();
        const QStringList files = DroppedLocalFiles(event->mimeData());
        // Handled once the drag has ended, so that questions and jobs do not run inside it.
        QTimer::singleShot(0, &w_, [this, source, target, at, files] {
            w_.DraggedPaths = files;
            if (source.isEmpty()) {
                if (!files.isEmpty())
                    w_.LMDForm1FMDragDrop(files);
            } else if (w_.DragAccepted(source, target)) {
                if (target == kTree)
                    w_.PTShellTree1DragDrop(source, at);
                else if (target == kFolderList)
                    w_.PTShellList1DragDrop(source);
                else if (target == kContents)
                    w_.ExtListView1DragDrop(source);
                else if (target == kFilenamePanel)
                    w_.FilenameDragDrop(source);
            }
        });
        return true;
    }

    void Key(QObject* watched, QKeyEvent* event)
    {
        const bool up = event->type() == QEvent::KeyRelease;
        const int key = event->key();
        if (!KeyControl(watched))
            return;
        if (!up) {
            NotePress(watched, key);
        } else {
            // A release whose press went to another window (a dialog that Esc closed) or to
            // another control is no key-up of this one.
            const bool ours = pressedIn_ == watched && pressedKey_ == key;
            if (!event->isAutoRepeat()) {
                pressedIn_ = nullptr;
                pressedKey_ = 0;
            }
            if (!ours)
                return;
        }
        if (watched == w_.PTShellTree1_) {
            if (key == Qt::Key_Delete)  // PTShellTree1KeyUp, bound to key down and key up
                w_.Timer1->start();
        } else if (ClassOf(watched) == kFolderList) {
            if (!up)  // every key pressed in the folder list gives the default cursor back
                while (QApplication::overrideCursor())
                    QApplication::restoreOverrideCursor();
            if (key == Qt::Key_F5)  // down: the changes taken in; up: the folder read anew
                w_.WMRefreshFiles();
            else if (up && key == Qt::Key_Escape && !w_.PTShellTree1_->isVisible())
                w_.BackClick();
        } else if (up && key == Qt::Key_Escape) {
            if (watched == w_.ExtListView2_)
                w_.BackClick();
            else if (w_.rows_->rowCount() > 0)
                w_.Close1Click();
        }
    }

    // The contents list's popup commands that no menu of the window repeats answer their keys
    // while the list has the focus, in every style.
    bool PopupShortcut(QObject* watched, const QKeyEvent* event) const
    {
        if (ClassOf(watched) != kContents || watched == w_.ExtListView2_)
            return false;
        const QKeySequence pressed(event->keyCombination());
        for (const char* name : {"Filter", "Unfilter2"}) {
            QAction* action = w_.findChild<QAction*>(name);
            if (action && action->shortcut() == pressed) {
                if (action->isEnabled())
                    action->trigger();
                return true;
            }
        }
        return false;
    }

    // Keys a control leaves to its parents reach the window too: only the controls count.
    bool KeyControl(const QObject* watched) const { return !ClassOf(watched).isEmpty(); }

    // The class of one of the window's lists, whichever style shows it; "" for other controls.
    QString ClassOf(const QObject* control) const
    {
        if (!control)
            return {};
        if (control == w_.PTShellTree1_)
            return kTree;
        if (control == w_.PTShellList1_ || control == w_.folderIcons_)
            return kFolderList;
        if (control == w_.ExtListView1_ || control == w_.contentsIcons_ || control == w_.ExtListView2_)
            return kContents;
        return {};
    }

    void NotePress(QObject* watched, int key)
    {
        if (!KeyControl(watched))
            return;
        pressedIn_ = watched;
        pressedKey_ = key;
    }

    // The class of the control a drag started in: one of the window's lists, or what the
    // drag says of itself; "" for a drag from another program.
    QString SourceClass(const QDropEvent* event) const
    {
        const QString list = ClassOf(event->source());
        if (!list.isEmpty())
            return list;
        const QMimeData* data = event->mimeData();
        return data && data->hasFormat(kSourceType) ? QString::fromLatin1(data->data(kSourceType)) : QString();
    }

    TExplorer2& w_;
    QPointer<QObject> pressedIn_;  // the control the last key press reached, and its key
    int pressedKey_ = 0;
};

void TExplorer2::WireWindowEvents()
{
    events_ = new TWindowEvents(*this);
    installEventFilter(events_);
    setAcceptDrops(true);
    // Every style of a list takes the same drags, drops and keys.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{
             PTShellTree1_, PTShellList1_, folderIcons_, ExtListView1_, contentsIcons_, ExtListView2_}) {
        // The views start their drags; every drop is ours (the views' own would move files).
        view->setDragEnabled(view != ExtListView2_);
        view->setDefaultDropAction(Qt::CopyAction);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(events_);
        view->installEventFilter(events_);
    }
    Filename_->setAcceptDrops(true);
    Filename_->installEventFilter(events_);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, [this] { PostMessage(WM_REFRESHTREE); });
    // The next change of the tree ends the checks.
    connect(PTShellTree1_->selectionModel(), &QItemSelectionModel::currentChanged, Timer1, &QTimer::stop);

    Spy = new platform::FolderWatcher(this);
    Spy->setObjectName("Spy");
    Spy->Extensions = DownloadExtensions();
    Spy->SetDelay(1000);
    connect(Spy, &platform::FolderWatcher::FilesChanged, this,
            [this](const QStringList& added, const QStringList& gone) { SpyFilesChanged(added, gone); });
    MRUFileList3_->OnMRUItemClick = [this](platform::TMRUFileList*, const QString& name) {
        MRUFileList3MRUItemClick(name);
    };

    // The folder list removing an item may mean that the open archive is gone.
    connect(listModel_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { PTShellList1DeleteItem(); });

    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("GotoWeb1", [this] { WebClick(); });
    on("Web", [this] { WebClick(); });
    on("Fweb", [this] { FwebClick(); });
    on("HomePage1", [this] { HomePage1Click(); });
    platform::SetHelpContext(this, 3);
}

void TExplorer2::PostMessage(int message)
{
    QCoreApplication::postEvent(this, new QEvent(MessageType(message)));
}

void TExplorer2::PTShellList1DeleteItem()
{
    if (ArchiveGonePending)
        return;
    ArchiveGonePending = true;
    PostMessage(WM_ARCHIVEGONE);
}

void TExplorer2::WMArchiveGone()
{
    const QString shown = Filename_->GetCaption();
    if (!shown.isEmpty() && !platform::PathExists(shown))
        Close1Click();
    ArchiveGonePending = false;
}

void TExplorer2::WMRefreshFiles()
{
    // The model watches its folder, but a watch can miss a change: the folder is read again.
    RereadFolderModel(*listModel_, listModel_->rootPath());
}

void TExplorer2::WMRefreshTree()
{
    const QString folder = LastTreeFolder.isEmpty() ? TreeFolder() : LastTreeFolder;
    if (folder.isEmpty() || platform::PathIsFolder(folder))
        return;
    // The folder went: the tree shows the nearest folder that is still there.
    QString up = QDir::cleanPath(folder);
    while (!platform::PathIsFolder(up) && up != "/")
        up = QFileInfo(up).path();
    SetTreeFolder(up);
}

bool TExplorer2::DragAccepted(const QString& source, const QString& target) const
{
    if (source.isEmpty() || target.isEmpty() || source == target)
        return false;
    // Rows can be dropped only where there is an archive that a job can write.
    if (target == kContents)
        return source != kFilenamePanel && !Filename_->GetCaption().isEmpty();
    return true;
}

bool TExplorer2::RowsToExtract() const
{
    return !Filename_->GetCaption().isEmpty() && unzipper_->CanExtract() &&
           ExtListView1_->selectionModel()->hasSelection();
}

void TExplorer2::PTShellTree1DragDrop(const QString& source, const QPoint& at)
{
    if (source != kContents || !RowsToExtract())
        return;
    try {
        QString target = platform::RowPath(PTShellTree1_->indexAt(at));
        if (target.isEmpty())
            target = TreeFolder();
        script_log::Line("drop PTShellTree1 " + target);
        const platform::DriveMap drives;
        const bool enterable = platform::PathIsEnterableFolder(target);
        if (enterable && !drives.IsOptical(drives.LetterOf(target))) {
            SetTreeFolder(target);
            const int answer = platform::Ui().MessageBox(
                this, "Parcelon",
                "Do you want to extract selected files from " + platform::ShownPathText(Filename_->GetCaption()) + " into " +
                    platform::ShownPathText(target) + "\r" +
                    "(Path folder will be used)",
                platform::MsgIcon::Question, platform::mbYesNo);
            if (answer == platform::mrYes) {
                unzipper_->SelectEntries(0, "");
                unzipper_->ExtractTo(true, platform::PathStdString(target));
            }
        } else {
            platform::Ui().MessageBox(nullptr, "Parcelon", "File can not be extracted on the specified path",
                                      platform::MsgIcon::Error, platform::mbOK);
            QCoreApplication::processEvents();
        }
    } catch (const std::exception&) {
        platform::Ui().Beep();
    }
}

void TExplorer2::PTShellList1DragDrop(const QString& source)
{
    if (source != kContents || !RowsToExtract())
        return;
    try {
        unzipper_->SelectEntries(0, "");
        unzipper_->ExtractTo(false, platform::PathStdString(TreeFolder()));
    } catch (const std::exception&) {
        platform::Ui().Beep();
    }
}

bool TExplorer2::AddToOpenArchive(const QStringList& paths, bool recurse)
{
    TUnzipper& u = *unzipper_;
    if (u.ArchiveName.empty())
        u.ArchiveName = platform::PathStdString(Filename_->GetCaption());
    // The job writes the archive in its own format; an archive that no job writes (ARJ, TAR,
    // a self-extracting program ...) is left alone.
    const std::string format = JobFormatOf(u);
    if (format.empty() || !Zipper || paths.isEmpty()) {
        platform::Ui().Beep();
        return false;
    }
    TZipper& z = *Zipper;
    TJobDescription job = z.NewJob(JobFormatNamed(format));
    if (recurse)
        job.Recurse = true;
    for (const QString& p : paths)
        job.Paths.push_back(platform::PathStdString(p));
    job.Archive = u.ArchiveName;
    z.SetUpJob(job);
    z.Execute(2);
    return true;
}

void TExplorer2::ExtListView1DragDrop(const QString& source)
{
    if (source == kFilenamePanel || Filename_->GetCaption().isEmpty())
        return;
    try {
        BusyCursor busy;
        // What was dragged: the tree's folder or the folder list's selected items.
        QStringList paths = DraggedPaths;
        DraggedPaths.clear();
        if (paths.isEmpty() && source == kTree)
            paths << TreeFolder();
        else if (paths.isEmpty() && source == kFolderList)
            for (const QModelIndex& i : PTShellList1_->selectionModel()->selectedRows())
                paths << platform::RowPath(i);
        if (!AddToOpenArchive(paths, true))
            return;
        ListCore(platform::PathFromStdString(Zipper->ArchiveName), false, false);
        if (rows_->rowCount() > 0)
            RestoreSplit();
    } catch (const std::exception&) {
        platform::Ui().Beep();
    }
}

void TExplorer2::FilenameDragDrop(const QString& source)
{
    // Quick add of what is selected in the tree or the folder list.
    if (source == kTree || source == kFolderList)
        if (QAction* quickAdd = findChild<QAction*>("AddtoZip"); quickAdd && quickAdd->isEnabled())
            quickAdd->trigger();
}

void TExplorer2::LMDForm1FMDragDrop(const QStringList& names)
{
    try {
        TUnzipper& u = *unzipper_;
        if (names.size() == 1 && platform::PathIsFile(names.first())) {
            if (u.TakeCandidate(platform::PathStdString(names.first()))) {
                BusyCursor busy;
                ListCore(names.first(), false, false);
                SetTreeFolder(QFileInfo(names.first()).absolutePath());
                RestoreSplit();
                return;
            }
        }
        if (names.isEmpty() || !Zipper)
            return;
        QString archive;
        if (!Filename_->GetCaption().isEmpty()) {
            if (!AddToOpenArchive(names, false))
                return;
            archive = platform::PathFromStdString(Zipper->ArchiveName);
        } else {
            // A new temporary archive in the tree's folder (the home folder for a drive root).
            QString folder = TreeFolder();
            const platform::DriveMap drives;
            if (folder.isEmpty() || QDir(folder) == QDir(drives.RootOf(drives.LetterOf(folder))))
                folder = platform::WorkingFolderForDriveRoot();
            archive = PackIntoTemporaryArchive(names, folder);
            if (archive.isEmpty())
                return;
            MRUFileList1_->AddItem(archive);
            MRUFileList2_->AddItem(archive);
            MRUFileList1_->Save();
            if (HostMRU) {
                HostMRU->AddItem(archive);
                HostMRU->Save();
            }
        }
        BusyCursor busy;
        ListCore(archive, false, false);
        if (rows_->rowCount() > 0)
            RestoreSplit();
    } catch (const std::exception&) {
        platform::Ui().Beep();
    }
}

void TExplorer2::SetDownloadWatch(const QString& folder)
{
    DownloadFolder = folder;
    Spy->SetFolder(folder);
    Spy->SetEnabled(true);
}

void TExplorer2::StopDownloadWatch() { Spy->SetEnabled(false); }

void TExplorer2::SpyFilesChanged(const QStringList& newFiles, const QStringList&)
{
    if (newFiles.isEmpty())
        return;
    const QString folder = DownloadFolder.isEmpty() ? Spy->GetFolder() : DownloadFolder;
    for (const QString& name : newFiles) {
        const QString full = QDir(folder).filePath(name);
        MRUFileList1_->AddItem(full);
        if (HostMRU)
            HostMRU->AddItem(full);
        MRUFileList2_->AddItem(full);
        MRUFileList3_->AddItem(name);
    }
    // The newest download is shown when it is an archive; nothing is opened otherwise.
    const QString last = QDir(folder).filePath(newFiles.last());
    if (!unzipper_->TakeCandidate(platform::PathStdString(last)))
        return;
    {
        BusyCursor busy;
        ListCore(last, false, !ArchiveFilterKept);
    }
    if (!unzipper_->IsArchive() && rows_->rowCount() == 0)
        return;
    popupAutoPopup_ = true;
    RestoreSplit();
    if (isMinimized()) {
        resize(770, 536);
        showNormal();
        raise();
        activateWindow();
    }
}

void TExplorer2::MRUFileList3MRUItemClick(const QString& fileName)
{
    const QString path = QDir(DownloadFolder).filePath(fileName);
    if (!platform::PathExists(path)) {
        platform::Ui().MessageBox(this, "Parcelon", "File " + platform::ShownPathText(path) + " not found", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    const bool archive = unzipper_->TakeCandidate(platform::PathStdString(path));
    if (!archive) {
        // A downloaded program is run only when the user says so.
        if (guard::IsExecutableFile(path) && !guard::AskToOpenExecutable(this, path))
            return;
        platform::Launch().Open(path);
        return;
    }
    {
        BusyCursor busy;
        ListCore(path, false, false);
    }
    SetTreeFolder(QFileInfo(path).absolutePath());
    RestoreSplit();
}

void TExplorer2::LMDApp1Minimize()
{
    if (OnStart)
        OnStart();
}

namespace {
// Web views need the browser's shell folders, which this desktop does not have: the key is
// looked for as the system did, so the commands answer as they did without it.
const QString kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
}  // namespace

void TExplorer2::ShowWebFolder(const QString& value)
{
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kShellFolders)) {
        platform::Ui().MessageBox(nullptr, "Parcelon", "Works only with Microsoft Internet", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    Close1Click();
    const QString folder = reg.ValueExists(value) ? reg.ReadString(value) : QString();
    if (folder.isEmpty())
        platform::Ui().MessageBox(nullptr, "Parcelon", "Works only with Microsoft Internet 4", platform::MsgIcon::Error,
                                  platform::mbOK);
    else
        SetTreeFolder(folder);
}

void TExplorer2::WebClick() { ShowWebFolder("History"); }
void TExplorer2::FwebClick() { ShowWebFolder("Favorites"); }

void TExplorer2::HomePage1Click()
{
    // Without a browser start page to go by, the command does nothing.
    if (IEStartPage().empty() && NetscapeHomePage().empty())
        return;
    close();
    platform::Launch().OpenUrl(HomePageAddress);
}

void TExplorer2::HelpClick() { platform::ShowHelp(this, 0); }

void TExplorer2::oxForm1HelpSelect() { platform::ShowHelp(this, 3); }

