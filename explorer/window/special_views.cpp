// The explorer's special views: the last-download and last-upload folders and the favourites,
// each showing files only with the tree hidden, and Back to the normal view. The found-archives
// view (explorer_found_view.cpp) shares SetDisplay and Back.
#include "explorer/window/explorer_window.h"
#include "explorer/host/host_form.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/unzipper.h"
#include "platform/core/drive_map.h"

#include <QAction>
#include <QDir>
#include <QFileSystemModel>
#include <QMenu>
#include <QTreeView>

namespace {

// "the drive part of a folder followed by a separator": the mount root of the folder's volume.
QString DriveRootOf(const QString& folder)
{
    if (folder.isEmpty())
        return "/";
    const platform::DriveMap drives;
    const QString root = drives.RootOf(drives.LetterOf(folder));
    return root.isEmpty() ? QString("/") : root;
}

}  // namespace

QString TExplorer2::HostDownloadFolder() const { return Form1 ? Form1->DownloadFolder : DownloadFolder; }
QString TExplorer2::HostUploadFolder() const { return Form1 ? Form1->UploadFolder : UploadFolder; }
QString TExplorer2::HostFavoritesFolder() const
{
    return Form1 && !Form1->FavoritesFolder.isEmpty() ? Form1->FavoritesFolder : FavoritesFolder;
}

void TExplorer2::EnterSpecialView()
{
    // One view at a time: a view called up from another (a hot key, the tray) leaves that one
    // first, so that Back returns to the normal folder.
    if (DownloadView || UploadView || FavoritesView || LastArchivesView)
        BackClick();
    SavedTreePercent = TreePercent();
    SavedFolder = TreeFolder();
}

void TExplorer2::SetDisplay()
{
    if (rows_->rowCount() > 0) {
        ClearStatus();
        unzipper_->ResetListing();
        unzipper_->ListArchive("", ExtListView1_);
        Close1Click();
        SetArchiveSplit(100);
    }
    Enable({"Swappan1", "Lastdownload", "Lastdownload1", "Lastupload", "Lastupload1", "Lastzipentries1", "Lastarchive",
            "Favorit", "New", "New1", "Open1"},
           false);
    FilesOnly = true;
    ApplyFolderListFilter();
    SetVisibleByName("Back", true);
    SetTreePercent(0);
    SetVisibleByName("ShowTreeview1", false);
    SetVisibleByName("backtoexplorer", true);
    emit PanesChanged("special view");
}

void TExplorer2::lastdownloadClick()
{
    EnterSpecialView();
    FilesOnly = DownloadView = false;
    Enable({"Fweb", "Web"}, false);
    const QString folder = HostDownloadFolder();
    if (folder.isEmpty())
        return;
    SetArchiveSplit(100);
    Enable({"Closeit", "Closeit2"}, false);
    setWindowTitle("Parcelnav [  ]");
    DownloadView = true;
    SetDisplay();
    PTShellList1_->sortByColumn(3, Qt::AscendingOrder);
    // The folder is read anew even when the tree already shows it.
    if (QDir::cleanPath(folder) == treeFolder_) {
        listModel_->setRootPath(QString());
        ShowTreeFolderInList(treeFolder_);
    } else {
        SetTreeFolder(folder);
    }
    PTShellTree1_->hide();
}

void TExplorer2::LastuploadClick()
{
    EnterSpecialView();
    FilesOnly = UploadView = false;
    Enable({"Fweb", "Web"}, false);
    const QString folder = HostUploadFolder();
    if (folder.isEmpty())
        return;
    SetDisplay();
    UploadView = true;
    PTShellList1_->sortByColumn(3, Qt::AscendingOrder);
    SetTreeFolder(folder);
    setWindowTitle("Parcelnav [ Last uploaded ]");
    PTShellTree1_->hide();
    Enable({"Closeit", "Closeit2"}, false);
}

void TExplorer2::FavoritClick()
{
    EnterSpecialView();
    Close1Click();
    Enable({"Fweb", "Web"}, false);
    FavoritesView = true;
    PTShellTree1_->hide();
    SetTreeFolder(HostFavoritesFolder());
    setWindowTitle("Parcelnav [  ]");
    SetDisplay();
    Enable({"DFavorit"}, true);
}

void TExplorer2::BackClick()
{
    setWindowTitle("Parcelnav");
    Enable({"Fweb", "Web"}, true);
    Enable({"DFavorit", "Findfile1"}, false);
    for (const char* name : {"nextfile", "find", "backtoexplorer"})
        SetVisibleByName(name, false);
    ExtListView2_->hide();
    const bool wasFound = LastArchivesView;
    LastArchivesView = false;
    ShowFolderListView();
    LastArchivesView = wasFound;
    PTShellList1_->sortByColumn(0, Qt::AscendingOrder);
    if (!(DownloadView || UploadView || FavoritesView || LastArchivesView))
        return;
    Enable({"Swappan1", "Lastzipentries1", "Lastarchive", "New", "New1", "Open1", "Favorit"}, true);
    Enable({"Lastdownload", "Lastdownload1"}, !HostDownloadFolder().isEmpty());
    Enable({"Lastupload", "Lastupload1"}, !HostUploadFolder().isEmpty());
    SetVisibleByName("ShowTreeview1", true);
    PTShellTree1_->show();
    if (findChild<QAction*>("ShowTreeview1")->isChecked())
        SetTreePercent(SavedTreePercent + 1);
    for (const char* name : {"Back", "BacktoExplorermode1", "backtoexplorer"})
        SetVisibleByName(name, false);
    // The views' flags go before the tree moves, so that the folder list shows its folders.
    const bool upload = UploadView;
    DownloadView = UploadView = FilesOnly = FavoritesView = LastArchivesView = false;
    ApplyFolderListFilter();
    if (SavedFolder.isEmpty())
        SetTreeFolder(DriveRootOf(upload ? HostUploadFolder() : HostDownloadFolder()));
    else
        SetTreeFolder(SavedFolder);
    SavedFolder.clear();
    if (wasFound) {
        Enable({"Toolbar1", "icons1", "Smallicons1", "List1", "Report1", "Swappan1", "ShowTreeview1", "Refresh1"}, true);
        if (auto* toolbarMenu = findChild<QMenu*>("Toolbar1"))
            toolbarMenu->setEnabled(true);
        Enable({"Findfile1"}, false);
    }
    emit PanesChanged("normal view");
}
