// Adding to archives from the explorer: Add (the New archive dialog in its add mode), New, and
// Quick add of the folder list's selection or the tree's folder.
#include "explorer/window/busy_cursor.h"
#include "explorer/commands/job_format.h"
#include "explorer/host/explorer_job_host.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_names.h"
#include "operations/core/archive_writable.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/new_archive_dialog.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/core/ui_service.h"
#include "platform/core/raw_path.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

void TExplorer2::Add1Click()
{
    const QString archive = platform::PathFromStdString(unzipper_->ArchiveName);
    if (Filename_->GetCaption().isEmpty() || archive.isEmpty() || operations::ActivityGate::RefuseCommand())
        return;
    // Only archives of a kind the jobs write; the command is off for the others.
    if (unzipper_->ArchiveJobFormat() == JobFormat::None)
        return;
    if (!CheckArchiveWritable(this, platform::PathStdString(archive)))
        return;
    TNewForm NewForm(this);
    NewForm.Lister = unzipper_;
    NewForm.StartFolder = TreeFolder();
    NewForm.FavoritesFolder = FavoritesFolder;
    NewForm.AskFilter = AskFilterMask;
    NewForm.PresetAdd(archive);
    if (platform::Ui().ExecDialog(NewForm) == platform::mrOk)
        ListAfterWrite(archive, !ArchiveFilterKept);
}

void TExplorer2::NewClick()
{
    if (operations::ActivityGate::RefuseCommand())
        return;
    TNewForm NewForm(this);
    Zipper->LoadDefaultFormat();
    Zipper->ResetJob();
    NewForm.SetMode(1);
    NewForm.StartFolder = TreeFolder();
    NewForm.FavoritesFolder = FavoritesFolder;
    NewForm.AskFilter = AskFilterMask;
    // Only the archive this dialog wrote is listed afterwards, never an older recent one.
    QString created;
    NewForm.OnArchiveCreated = [this, &created](const QString& archive) {
        created = archive;
        jobHost_->AddRecentArchive(platform::PathStdString(archive));
    };
    if (platform::Ui().ExecDialog(NewForm) != platform::mrOk || created.isEmpty() || !QFileInfo(created).isFile())
        return;
    MRUFileList1MRUItemClick(created);
}

bool IsDriveRootFolder(const QString& folder, const QString& mountTable)
{
    const QString clean = QDir::cleanPath(folder);
    const platform::DriveMap drives(mountTable);
    for (const platform::DriveMap::Drive& drive : drives.Drives())
        if (QDir::cleanPath(drive.root) == clean)
            return true;
    return false;
}

void TExplorer2::AddtoZipClick()
{
    if (operations::ActivityGate::RefuseCommand())
        return;
    const QStringList selected = SelectedFolderListItems();
    const QString treeFolder = TreeFolder();
    // Without a selection the tree's folder goes in; a whole drive is never packed.
    if (selected.isEmpty() && (treeFolder.isEmpty() || IsDriveRootFolder(treeFolder, jobHost_->MountTable))) {
        platform::Ui().Beep();
        return;
    }
    const bool intoOpenArchive = rows_->rowCount() > 0 || !Filename_->GetCaption().isEmpty();
    if (intoOpenArchive && unzipper_->ArchiveName.empty())
        unzipper_->ArchiveName = platform::PathStdString(Filename_->GetCaption());
    int kind = 0;
    std::string archive;
    if (intoOpenArchive) {
        archive = unzipper_->ArchiveName;
        // The job writes the open archive in its own format, whatever the default format is.
        if (unzipper_->ArchiveJobFormat() == JobFormat::None) {
            platform::Ui().Beep();
            return;
        }
        kind = 2;
    } else {
        Zipper->LoadDefaultFormat();
        // A temporary archive never goes into a drive root: the home folder stands for it.
        const QString folder =
            IsDriveRootFolder(treeFolder, jobHost_->MountTable) ? platform::WorkingFolderForDriveRoot() : treeFolder;
        const std::string dir = platform::PathStdString(folder);
        archive = TemporaryArchiveName(Zipper->Format(), dir);
    }
    if (!CheckArchiveWritable(this, archive))
        return;

    {
        BusyCursor busy;
        if (intoOpenArchive)
            SetJobFormatByKind(*unzipper_);
        else
            Zipper->LoadDefaultFormat();
        if (!intoOpenArchive)
            unzipper_->ResetListing();
        TJobDescription job = Zipper->NewJob(Zipper->Format());
        // Without a selection the tree's folder goes in. A folder goes in with everything below
        // it; files alone take the Recurse setting.
        const QStringList paths = selected.isEmpty() ? QStringList{treeFolder} : selected;
        if (selected.isEmpty() || std::any_of(paths.begin(), paths.end(), [](const QString& p) { return platform::PathIsFolder(p); }))
            job.Recurse = true;
        for (const QString& path : paths)
            job.Paths.push_back(platform::PathStdString(path));
        job.Archive = archive;
        Zipper->SetUpJob(job);
        Zipper->Execute(kind);
    }
    // The job's archive is listed whatever the job's result (a new one only when it was made;
    // the job has said why it was not).
    const QString written = platform::PathFromStdString(Zipper->ArchiveName.empty() ? archive : Zipper->ArchiveName);
    if (!QFileInfo(written).isFile())
        return;
    ListAfterWrite(written, false);
    // A new temporary archive is named by the user at once.
    if (kind == 0)
        if (auto* saveAs = findChild<QAction*>("Saveas1"))
            saveAs->trigger();
}
