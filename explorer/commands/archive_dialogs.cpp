// The explorer's commands that open the archive dialogs: Add, New, Delete and the comment.
#include "explorer/explorer_window.h"
#include "explorer/filter_dialog.h"
#include "operations/archive_comment.h"
#include "operations/archive_contents_model.h"
#include "operations/comment_dialog.h"
#include "operations/delete_dialog.h"
#include "operations/new_archive_dialog.h"
#include "operations/unzipper.h"
#include "operations/zipper.h"
#include "platform/mru_file_list.h"
#include "platform/ui_service.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// The job's format by the kind of the open archive.
void SetJobFormatByKind(const TUnzipper& lister)
{
    // Tests ZIP, then LHA, then BH; any other kind leaves Zipper's format as it was.
    if (lister.IsZip())
        Zipper->SetFormat("Zip");
    else if (lister.IsLha())
        Zipper->SetFormat("Lha");
    else if (lister.IsBh())
        Zipper->SetFormat("Bh");
}

// Returns nullopt on cancel, so a caller can tell a cancel from an accepted empty mask.
std::optional<QString> AskFilterMask(QWidget* owner, const QString& current)
{
    Tfilterform filter(owner);
    filter.Edit1->setText(current);
    if (platform::Ui().ExecDialog(filter) != QDialog::Accepted)
        return std::nullopt;
    return filter.Edit1->text();
}

}  // namespace

void TExplorer2::WireArchiveDialogs()
{
    // Each named action that exists is connected to the command and recorded in wired_. A name
    // with no such child is skipped and never recorded.
    auto on = [this](std::initializer_list<const char*> names, void (TExplorer2::*command)()) {
        for (const char* name : names) {
            if (auto* action = findChild<QAction*>(name)) {
                // The member pointer is captured by value, so one helper serves every command.
                connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
                wired_.insert(name);
            }
        }
    };
    on({"Add1", "Add2", "Add"}, &TExplorer2::Add1Click);
    on({"New1", "New"}, &TExplorer2::NewClick);
    on({"Delete1", "DeletefromZipfile1", "Delete"}, &TExplorer2::DeleteClick);
    on({"Addacomment1", "AddcommenttoZip1", "Comment"}, &TExplorer2::Addacomment1Click);
}

void TExplorer2::Add1Click()
{
    // Needs an open archive and an idle Zipper; otherwise nothing happens.
    const QString archive = QString::fromStdString(unzipper_->ArchiveName);
    if (archive.isEmpty() || Zipper->Busy())
        return;
    TNewForm NewForm(this);
    NewForm.Lister = unzipper_;
    NewForm.StartFolder = TreeFolder();
    NewForm.FavoritesFolder = FavoritesFolder;
    NewForm.AskFilter = AskFilterMask;
    NewForm.PresetAdd(archive);
    if (platform::Ui().ExecDialog(NewForm) == platform::mrOk)
        ListCore(archive, false, !ArchiveFilterKept);
}

void TExplorer2::NewClick()
{
    if (Zipper->Busy())
        return;
    TNewForm NewForm(this);
    // The default format is loaded and the job reset before the dialog opens, so it never starts
    // from an earlier job's settings.
    Zipper->LoadDefaultFormat();
    Zipper->ResetJob();
    NewForm.SetMode(1);
    NewForm.StartFolder = TreeFolder();
    NewForm.FavoritesFolder = FavoritesFolder;
    NewForm.AskFilter = AskFilterMask;
    // Each archive the dialog reports goes into both recent lists (the host's only when there is
    // one) and is then opened as a recent item.
    NewForm.OnArchiveCreated = [this](const QString& archive) {
        MRUFileList1_->AddItem(archive);
        if (HostMRU)
            HostMRU->AddItem(archive);
        MRUFileList1MRUItemClick(archive);
    };
    platform::Ui().ExecDialog(NewForm);
}

void TExplorer2::DeleteClick()
{
    const std::string archive = unzipper_->ArchiveName;
    if (archive.empty() || Zipper->Busy())
        return;
    // The job is aimed at the open archive in its own format before the dialog shows.
    SetJobFormatByKind(*unzipper_);
    Zipper->ResetJob();
    Zipper->SetArchive(archive);
    TDeleteform& form = Deleteform();
    const bool anySelected = ExtListView1_->selectionModel()->hasSelection();
    // Defaults to the selected rows when any are selected, else to matching names.
    form.SetChoice(anySelected ? TDeleteform::SelectedFiles : TDeleteform::MatchingFiles);
    // Read when the form asks, so it reflects the selection at that moment, in row order, as
    // stored names.
    form.SelectedEntries = [this] {
        QModelIndexList chosen = ExtListView1_->selectionModel()->selectedRows();
        std::sort(chosen.begin(), chosen.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        std::vector<std::string> names;
        for (const QModelIndex& index : chosen)
            names.push_back(rows_->Row(index.row()).StoredName);
        return names;
    };
    form.ListAgain = [this](const std::string& name) { ListCore(QString::fromStdString(name), false, false); };
    // The form is reused, so its plain caption is put back after the dialog closes.
    form.setWindowTitle(TDeleteform::kCaption + " " + QString::fromStdString(archive));
    platform::Ui().ExecDialog(form);
    form.setWindowTitle(TDeleteform::kCaption);
}

void TExplorer2::Addacomment1Click()
{
    const std::string archive = unzipper_->ArchiveName;
    // Comments are edited only for ZIP archives.
    if (archive.empty() || !unzipper_->IsZip() || Zipper->Busy())
        return;
    EditArchiveComment(Form4(), archive);
}
