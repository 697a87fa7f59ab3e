// Deleting entries from the open archive through the delete dialog.
#include "explorer/commands/job_format.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_writable.h"
#include "operations/forms/delete_dialog.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

void TExplorer2::DeleteClick()
{
    const std::string archive = unzipper_->ArchiveName;
    // Needs a caption, an open archive and no running activity.
    if (Filename_->GetCaption().isEmpty() || archive.empty() || operations::ActivityGate::RefuseCommand())
        return;
    // Stops when the archive's kind has no job format, before Zipper's job is touched.
    if (!SetJobFormatByKind(*unzipper_))
        return;
    // A read-only archive stops here, before any job state changes.
    if (!CheckArchiveWritable(this, archive))
        return;
    Zipper->ResetJob();
    Zipper->SetArchive(archive);
    TDeleteform& form = Deleteform();
    const bool anySelected = ExtListView1_->selectionModel()->hasSelection();
    form.SetChoice(anySelected ? TDeleteform::SelectedFiles : TDeleteform::MatchingFiles);
    // Evaluated when the form asks, not now; rows are sorted so names follow listing order.
    form.SelectedEntries = [this] {
        QModelIndexList chosen = ExtListView1_->selectionModel()->selectedRows();
        std::sort(chosen.begin(), chosen.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        std::vector<std::string> names;
        for (const QModelIndex& index : chosen)
            names.push_back(rows_->Row(index.row()).StoredName);
        return names;
    };
    // After the dialog deletes, the archive it names is listed again without keeping the filter.
    form.ListAgain = [this](const std::string& name) { ListAfterWrite(QString::fromStdString(name), false); };
    form.setWindowTitle(TDeleteform::kCaption + " " + QString::fromStdString(archive));
    platform::Ui().ExecDialog(form);
    // The shared form's caption is restored for its next use.
    form.setWindowTitle(TDeleteform::kCaption);
}
