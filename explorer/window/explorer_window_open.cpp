// Opening archives and folders: the Open dialog, the recent lists, the folder list and drops.
#include "explorer/window/explorer_window.h"

#include "explorer/window/busy_cursor.h"
#include "explorer/host/explorer_job_host.h"
#include "explorer/window/temporary_pack.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_names.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/script_log.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"

#include <QTreeView>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QDir>
#include <QFileInfo>

namespace {
// Filter for the Open dialog: a caption, then after the bar the patterns it shows, separated by
// semicolons.
const QString kArchiveFilter = "Archives|*.Zip;*.Lzh;*.Bh;*.Rar;*.Gz;*.Arc;*.Arj;*.pk;*.ha;*.exe";
}  // namespace

// Returns the window to its no-archive state: logs the close when a name is shown, resets the
// unzipper's listing, the split and pane rotation, turns off the archive commands and the contents
// popup, and empties the rows.
void TExplorer2::Close1Click()
{
    if (!Filename_->GetCaption().isEmpty())
        script_log::Line("closed " + Filename_->GetCaption());
    Enable({"AddtoZip"}, true);
    ClearStatus();
    unzipper_->ResetListing();
    // Only the stored share is reset here; PickitClick later splits by ArchivePercent, while the
    // panes themselves take 100 at once.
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
    rows_->Clear();
    QCoreApplication::processEvents();
}

// Shared listing path: refuses while a listing is under way, empties status and rows, resets the
// unzipper, optionally puts back its zip-library mode and resets the filter, then lists and lets
// SetStatus report the result.
void TExplorer2::ListCore(const QString& name, bool keepMode, bool clearFilter)
{
    if (ListingUnderWay())
        return;
    ClearStatus();
    rows_->Clear();
    // The folder-list click and the Open dialog keep the zip-library mode that SetArchive found.
    const bool zipMode = unzipper_->ZipEngineMode;
    // The mode is read above so that keepMode can write it back after this reset.
    unzipper_->ResetListing();
    if (keepMode)
        unzipper_->ZipEngineMode = zipMode;
    // A cleared filter is "*.*", the text SetStatus checks to tell "No files found" from an empty
    // file; the Filter command returns and Unfilter2 goes.
    if (clearFilter) {
        unzipper_->ClearFilter();
        filteron2_->setText("*.*");
        SetVisibleByName("Filter", true);
        SetVisibleByName("Unfilter2", false);
    }
    unzipper_->ListArchive(platform::PathStdString(name), ExtListView1_);
    SetStatus();
}

// Runs on a click in the folder list; folders, empty paths and clicks while ClicksEnabled is off
// are ignored. A shortcut is followed, a definition file is traded for its archive or a rebuilt
// one, and only a different archive is listed.
void TExplorer2::OpenFolderListItem(const QString& path)
{
    if (!ClicksEnabled || path.isEmpty() || platform::PathIsFolder(path))
        return;
    popupAutoPopup_ = false;
    BusyCursor busy;
    QString name = path;
    bool favourite = false;
    if (QFileInfo(name).suffix().compare("lnk", Qt::CaseInsensitive) == 0) {
        const QString target = QFileInfo(name).symLinkTarget();
        if (!target.isEmpty())
            name = target;
        // Only in the favourites folder, and only when the target is gone, does the shortcut stand
        // for a definition instead.
        if (!platform::PathExists(name) && !FavoritesFolder.isEmpty() && TreeFolder() == FavoritesFolder) {
            // A favourite's definition is named after its shortcut ("Docs(2).LNK": "Docs(2).Pnq").
            name = platform::PathFromStdString(FavoriteDefinitionName(platform::PathStdString(FavoritesFolder), platform::PathStdString(path)));
            favourite = true;
        }
    }
    if (IsDefinitionFile(platform::PathStdString(name))) {
        const std::string base = BaseNameWithDot(platform::PathStdString(name));
        QString found;
        // The first archive found among base plus ZIP, LZH, BH, tried in that order, is opened.
        for (const char* ext : {"ZIP", "LZH", "BH"}) {
            const std::string candidate = FindDerivedName(base + ext);
            if (!candidate.empty()) {
                found = platform::PathFromStdString(candidate);
                break;
            }
        }
        if (found.isEmpty()) {
            const int answer = platform::Ui().MessageBox(this, "Parcelon", "File not found\rdo you want to rebuild it ?",
                                                         platform::MsgIcon::Error, platform::mbYesNo);
            // name is cleared so that, unless a rebuild yields an existing archive, the method
            // returns below; a favourite rebuilds from its own definition, any other from base
            // plus BH.
            const std::string definition = favourite ? platform::PathStdString(name) : base + "BH";
            name.clear();
            // The job controller finds the definition from either name and rebuilds its archive.
            if (answer == platform::mrYes && Zipper) {
                Zipper->Rebuild(definition, 0);
                if (Zipper->JobResult == 0 && platform::PathExists(platform::PathFromStdString(Zipper->ArchiveName))) {
                    name = platform::PathFromStdString(Zipper->ArchiveName);
                    unzipper_->ArchiveName.clear();  // listed again below
                }
            }
        } else {
            name = found;
        }
    }
    if (name.isEmpty())
        return;
    // Clicking the archive already open skips listing and goes straight to the popup and split.
    if (platform::PathStdString(name) != unzipper_->ArchiveName) {
        const std::string open = unzipper_->ArchiveName;
        const bool openZipMode = unzipper_->ZipEngineMode;
        unzipper_->SetArchive(platform::PathStdString(name));
        if (unzipper_->IsArchive()) {
            // keepMode holds the mode SetArchive found; the filter is cleared unless
            // ArchiveFilterKept.
            ListCore(name, true, !ArchiveFilterKept);
        } else if (!open.empty()) {
            // A click that selects a file which is no archive leaves the open archive, and its
            // kind, as what the archive commands act on.
            unzipper_->ZipEngineMode = false;
            unzipper_->SetArchive(open);
            unzipper_->ZipEngineMode = openZipMode;
        }
    }
    if (unzipper_->IsArchive() || rows_->rowCount() > 0) {
        popupAutoPopup_ = true;
        RestoreSplit();
    }
}

// The dialog starts in the tree's folder, or home when none is set, and accepts only existing
// files; an empty answer means cancel. The same archive is not listed again, but the popup and
// split come back either way.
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
    if (platform::PathStdString(name) != unzipper_->ArchiveName) {
        BusyCursor busy;
        unzipper_->SetArchive(platform::PathStdString(name));
        ListCore(name, true, !ArchiveFilterKept);
    }
    popupAutoPopup_ = true;
    RestoreSplit();
}

// Opens an archive picked from recent lists 1 and 2: a missing file is reported and left alone;
// otherwise it is listed with neither the mode kept nor the filter cleared, and the tree moves to
// its folder.
void TExplorer2::MRUFileList1MRUItemClick(const QString& fileName)
{
    if (!platform::PathExists(fileName)) {
        platform::Ui().MessageBox(this, "Parcelon", "File " + platform::ShownPathText(fileName) + " not found", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    BusyCursor busy;
    unzipper_->SetArchive(platform::PathStdString(fileName));
    ListCore(fileName, false, false);
    SetTreeFolder(QFileInfo(fileName).absolutePath());
    RestoreSplit();
}

// Steps to the next recent archive: with items a, b, c and b open it picks c; with c open, or an
// archive not in the list, it wraps to a. A missing pick falls back to the first existing item;
// with none existing it only beeps.
void TExplorer2::PickitClick()
{
    const QStringList items = MRUFileList1_->Items();
    if (items.isEmpty())
        return;
    if (std::none_of(items.begin(), items.end(), [](const QString& f) { return platform::PathExists(f); })) {
        platform::Ui().Beep();
        return;
    }
    const int at = items.indexOf(platform::PathFromStdString(unzipper_->ArchiveName));
    QString candidate = items.value(at < 0 || at + 1 >= items.size() ? 0 : at + 1);
    if (!platform::PathExists(candidate))
        candidate = *std::find_if(items.begin(), items.end(), [](const QString& f) { return platform::PathExists(f); });
    BusyCursor busy;
    unzipper_->SetArchive(platform::PathStdString(candidate));
    // Repaints of the contents list are held off while it fills.
    ExtListView1_->setUpdatesEnabled(false);
    ListCore(candidate, false, false);
    ExtListView1_->setUpdatesEnabled(true);
    SetTreeFolder(QFileInfo(candidate).absolutePath());
    SetArchiveSplit(ArchivePercent);
}

// Lists an archive named on the command line without ListCore's busy check or filter handling;
// returns false for an empty path, a folder or a file TakeCandidate refuses, and true once listing
// has run, whatever it found.
bool TExplorer2::ListCommandLineArchive(const QString& path)
{
    if (path.isEmpty() || platform::PathIsFolder(path))
        return false;
    if (!unzipper_->TakeCandidate(platform::PathStdString(path)))
        return false;
    BusyCursor busy;
    SetTreeFolder(QFileInfo(path).absolutePath());
    unzipper_->ResetListing();
    ClearStatus();
    rows_->Clear();
    unzipper_->ListArchive(platform::PathStdString(path), ExtListView1_);
    SetStatus();
    return true;
}

// Packs dropped paths into a temporary archive and lists it; nothing happens when packing gives no
// existing file. The folder list selects the new archive only if its model already knows the file.
void TExplorer2::DragParam(const QStringList& paths)
{
    unzipper_->ResetListing();
    // A temporary archive never goes into a drive root: the home folder stands for it.
    const QString archive = PackIntoTemporaryArchive(paths, QDir::homePath());
    if (archive.isEmpty() || !platform::PathExists(archive))
        return;
    BusyCursor busy;
    SetTreeFolder(QFileInfo(archive).absolutePath());
    const QModelIndex item = listModel_->index(archive);
    if (item.isValid())
        PTShellList1_->setCurrentIndex(item);
    ClearStatus();
    rows_->Clear();
    unzipper_->ListArchive(platform::PathStdString(archive), ExtListView1_);
    if (rows_->rowCount() > 0)
        RestoreSplit();
    SetStatus();
}

// Lists the master archive again. SetStatus runs while MasterArchive is still set, so it adds
// nothing to the recent lists and SetAction shows Parent; the two steps after it then hide Parent
// and clear the name.
void TExplorer2::ParentClick()
{
    ClearStatus();
    unzipper_->ListArchive(platform::PathStdString(MasterArchive), ExtListView1_);
    SetStatus();
    SetVisibleByName("Parent", false);
    MasterArchive.clear();
}
