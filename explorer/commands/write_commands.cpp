// The explorer's commands that write archives: their wiring and what they share.
#include "explorer/commands/job_format.h"
#include "explorer/window/explorer_window.h"
#include "explorer/forms/filter_dialog.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

// Returns false and leaves Zipper's format unchanged for a kind with no job format;
// RewriteOpenArchive checks for JobFormat::None before calling it.
bool SetJobFormatByKind(const TUnzipper& lister)
{
    const JobFormat format = lister.ArchiveJobFormat();
    if (format == JobFormat::None)
        return false;
    Zipper->SetFormat(JobFormatName(format));
    return true;
}

// The dialog's edit starts with the current mask. Anything but Accepted gives nullopt, so an
// accepted empty mask is an empty string, which differs from cancel.
std::optional<QString> AskFilterMask(QWidget* owner, const QString& current)
{
    Tfilterform filter(owner);
    filter.Edit1->setText(current);
    if (platform::Ui().ExecDialog(filter) != QDialog::Accepted)
        return std::nullopt;
    return filter.Edit1->text();
}

void TExplorer2::WireArchiveDialogs()
{
    // Several action names share one command. Each action found is connected and recorded in
    // wired_; missing names are skipped.
    auto on = [this](std::initializer_list<const char*> names, void (TExplorer2::*command)()) {
        for (const char* name : names) {
            if (auto* action = findChild<QAction*>(name)) {
                connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
                wired_.insert(name);
            }
        }
    };
    on({"Add1", "Add2", "Add"}, &TExplorer2::Add1Click);
    on({"New1", "New"}, &TExplorer2::NewClick);
    on({"AddtoZip"}, &TExplorer2::AddtoZipClick);
    on({"Delete1", "DeletefromZipfile1", "Delete"}, &TExplorer2::DeleteClick);
    on({"Addacomment1", "AddcommenttoZip1", "Comment"}, &TExplorer2::Addacomment1Click);
    on({"refreshzf", "refreshzf2"}, &TExplorer2::RefreshzfClick);
    on({"Updatezip", "Updatezf"}, &TExplorer2::UpdateZipClick);
}

void TExplorer2::ListAfterWrite(const QString& archive, bool clearFilter)
{
    // The folder list follows the archive's new size and any file the job made by itself: its
    // model watches the folder it shows.
    ListCore(archive, false, clearFilter);
}

// selectedRows gives one index per fully selected row, so it needs no column filter as
// FolderSelection does. The rows are sorted into list order. There is no tree-folder fallback, so
// the result is empty when nothing is selected.
QStringList TExplorer2::SelectedFolderListItems() const
{
    QModelIndexList chosen = PTShellList1_->selectionModel()->selectedRows();
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : chosen)
        paths << platform::RowPath(index);
    return paths;
}
