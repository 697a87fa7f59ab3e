// The viewer's writing commands: files dropped on the window, the comment of a ZIP archive and a
// new archive, each through the job controller and the shared dialogs.
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeView>

#include "operations/forms/archive_comment.h"
#include "platform/core/raw_path.h"
#include "operations/core/archive_formats.h"
#include "operations/forms/comment_dialog.h"
#include "operations/forms/new_archive_dialog.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/ui_service.h"
#include "viewer/viewer_busy_cursor.h"
#include "viewer/viewer_window.h"

namespace Peekwindow {

namespace {

// The job's format is the open archive's own, never the default one: a drop on a ZIP (also a
// self-extracting one) adds to that ZIP.
std::string FormatOf(const TUnzipper& u)
{
    return JobFormatName(JobFormatOrZip(u.ArcLister1.ArcType));
}

}  // namespace

void TExplorer2::LMDForm1FMDragDrop(const QStringList& names)
{
    if (names.isEmpty())
        return;
    TUnzipper& u = *unzipper_;
    const bool folder = names.size() == 1 && QFileInfo(names.first()).isDir();
    if (names.size() == 1 && !folder) {
        if (u.TakeCandidate(platform::PathStdString(names.first()))) {
            u.ResetListing();
            Clearstatus();
            u.ListArchive(platform::PathStdString(names.first()), ExtListView1_);
            SetStatus();
            return;
        }
    }
    if (ShownArchive().isEmpty() || !u.IsWritableFormat())
        return;
    const bool several = names.size() > 1 || folder;
    TZipper& zipper = *Zipper;
    zipper.LoadDefaultFormat();
    zipper.ResetJob();
    zipper.SetFormat(FormatOf(u));
    zipper.SetArchive(u.ArchiveName);
    if (several)
        zipper.SetRecurse(true);
    for (const QString& name : names)
        zipper.AddPath(platform::PathStdString(name));
    if (several)
        zipper.LoadDefaultExclude();
    {
        BusyCursor busy;
        zipper.Execute(2);
    }
    ListArchive(QString::fromStdString(zipper.ArchiveName));
}

void TExplorer2::NewClick()
{
    TNewForm dialog(this);
    dialog.SetViewerDialog();
    dialog.Lister = unzipper_.get();
    dialog.FavoritesFolder = FavoritesFolder;
    dialog.SetMode(1);
    // The name of the empty file given on the command line, proposed when the dialog shows.
    dialog.ProposedName = PendingName;
    // A new archive joins the recent list and is listed.
    dialog.OnArchiveCreated = [this](const QString& archive) {
        MRUFileList2_->AddItem(archive);
        MRUFileList2MRUItemClick(archive);
    };
    platform::Ui().ExecDialog(dialog);
    PendingName.clear();
}

void TExplorer2::CommentClick()
{
    if (ShownArchive().isEmpty())
        return;
    TForm4 dialog(this);
    EditArchiveComment(dialog, unzipper_->ArchiveName);
}

}  // namespace Peekwindow
