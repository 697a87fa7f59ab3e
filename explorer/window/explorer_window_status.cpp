// The status line and the enabled state of the commands, which follow the listed archive.
#include "explorer/window/explorer_window.h"
#include "platform/core/raw_path.h"

#include "explorer/window/column_fit.h"
#include "explorer/host/explorer_job_host.h"
#include "platform/desktop/recent_documents.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_names.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/ui_service.h"

#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
// A favourite is an archive that some shortcut (a symbolic link "*.lnk") in the favourites
// folder or below it points at; names compare without regard to case, as the shortcuts' did.
bool IsFavorite(const QString& favorites, const std::string& archive)
{
    if (favorites.isEmpty() || archive.empty())
        return false;
    const QString wanted = platform::PathFromStdString(archive).toUpper();
    QDirIterator it(favorites, {"*.lnk"}, QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        if (link.isSymLink() && link.symLinkTarget().toUpper() == wanted)
            return true;
    }
    return false;
}
}  // namespace

void TExplorer2::ClearStatus()
{
    Filename_->SetCaption({});
    kb_->clear();
    files_->clear();
    if (!FolderFilterOn)
        nbr_->clear();
    Enable({"Close1", "Saveas1"}, false);
}

void TExplorer2::SetStatus()
{
    TUnzipper& u = *unzipper_;
    Enable({"Saveas1", "Close1"}, false);
    Filename_->SetCaption(platform::PathFromStdString(u.ArchiveName));
    if (u.EntryCount > 0) {
        files_->setText(QString::number(u.EntryCount));
        // Whole kilobytes plus one, halves to even.
        u.TotalSize = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(u.TotalSize) / 1024.0 + 1.0));
        kb_->setText(QString::number(u.TotalSize) + " kb");
        Enable({"Saveas1", "Close1"}, true);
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
    if (FindMode)
        return;
    // A listing that ended in an error has said so: the file is damaged, not empty, and its
    // definition stays.
    if (!u.ListingClean) {
        const QString damaged = platform::PathFromStdString(u.ArchiveName);
        ClearStatus();
        Close1Click();
        emit Listed(damaged, 0);
        return;
    }
    const bool filtered = filteron2_->text() != "*.*";
    const QString message = filtered ? "No files found" : "This file is empty";
    // An empty listing drops the definition beside the archive, but only when a whole,
    // unfiltered walk of that archive found no entry at all: empty files and folders are no
    // rows, yet the archive is not empty; a filtered walk proves nothing.
    if (!filtered && u.ListedEmptyArchive() && !u.ArchiveName.empty() && HasDefinitionFile(u.ArchiveName)) {
        const std::string definition = FindDerivedName(DefinitionFileBeside(u.ArchiveName));
        if (!definition.empty())
            ::unlink(definition.c_str());
    }
    ClearStatus();
    if (!u.ArchiveName.empty())
        platform::Ui().MessageBox(this, "Parcelon", message, platform::MsgIcon::Error, platform::mbOK);
    Close1Click();
}

void TExplorer2::SetAction()
{
    TUnzipper& u = *unzipper_;
    // W: a job writes the archive's kind (ZIP, LHA or BH); Make Self Exe has a stub for it.
    const bool Z = u.IsZip(), W = u.ArchiveJobFormat() != JobFormat::None, E = u.ZipEngineMode;
    const bool D = HasDefinitionFile(platform::PathStdString(Filename_->GetCaption()));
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
    if (M)
        SetVisibleByName("Parent", true);
    if (X)
        Enable({"Openwithnotepad1", "Print1", "Print2", "Extrect1", "Extract", "Extract1", "Copy1", "Copy2", "Copy3",
                "ViewwithNotepad1"},
               true);
    if (S)
        Enable({"Unsfx", "Extrect1", "Extract", "Extract1"}, true);
}
