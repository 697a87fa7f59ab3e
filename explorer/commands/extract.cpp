// The explorer's commands that take entries out of the open archive: the Extract dialog, View
// with Notepad, Print, the double click on a row (a nested archive is listed in its place),
// Install, and the folder toolbar's View of a plain file.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QTreeView>
#include <QFileSystemModel>

#include <algorithm>
#include <filesystem>

#include "engine/core/safe_path.h"
#include "platform/core/raw_path.h"
#include "explorer/window/explorer_window.h"
#include "explorer/host/host_form.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_names.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/executable_guard.h"
#include "operations/forms/extract_dialog.h"
#include "operations/core/private_copy.h"
#include "operations/forms/status_form.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "platform/desktop/launcher.h"
#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/file_system_model.h"

namespace {

// One archive activity at a time: a command that arrives while a run processes its events is
// refused, and says so.
struct RunningScope {
    operations::ActivityGate::Token gate{operations::TActivity::Command};
};

// The file name the row's entry gets when extracted without its folder.
QString RowFileName(const TArchiveRow& row)
{
    const std::string confined = engine::ConfineStoredName(EntrySpecOf(row));
    const std::size_t slash = confined.rfind('/');
    return platform::PathFromStdString(slash == std::string::npos ? confined : confined.substr(slash + 1));
}

bool IsInstaller(const QString& caption)
{
    const QString upper = caption.toUpper();
    return upper == "SETUP.EXE" || upper == "INSTALL.EXE";
}

// The Extract dialog's view of the explorer and the host form.
class ExplorerExtractHost : public IExtractDialogHost {
public:
    explicit ExplorerExtractHost(TExplorer2& window) : window_(window) {}
    QString ExtractFolder() const override { return Form1 ? Form1->ExtractFolder : QString(); }
    bool ClearExtractFolder() const override { return Form1 && Form1->ClearExtractFolder; }
    QString CurrentFolder() const override { return window_.TreeFolder(); }
    void CloseArchive() override { window_.Close1Click(); }
    void MoveTreeTo(const QString& folder) override
    {
        // Only in the ordinary mode: a special view keeps its folder.
        auto* back = window_.findChild<QToolButton*>("backtoexplorer");
        if ((!back || back->isHidden()) && QFileInfo(folder).isDir())
            window_.SetTreeFolder(folder);
    }

private:
    TExplorer2& window_;
};

}  // namespace

void TExplorer2::BuildExtractCommands()
{
    auto on = [this](const char* name, auto slot) {
        if (auto* action = findChild<QAction*>(name)) {
            connect(action, &QAction::triggered, this, slot);
            wired_.insert(name);
        }
    };
    for (const char* name : {"Extract1", "Extrect1", "Extract"})
        on(name, [this] { ExtractClick(); });
    for (const char* name : {"ViewwithNotepad1", "Openwithnotepad1", "View"})
        on(name, [this] { Openwithnotepad1Click(); });
    for (const char* name : {"Print1", "Print2"})
        on(name, [this] { Print1Click(); });
    for (const char* name : {"Install1", "Install2"})
        on(name, [this] { Install1Click(); });
    on("Viewit", [this] { ViewitClick(); });
    connect(ExtListView1_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { ExtListView1DblClick(); });
}

int TExplorer2::FirstSelectedRow() const
{
    const QModelIndexList rows = ExtListView1_->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void TExplorer2::ExtractClick()
{
    if (unzipper_->ArchiveName.empty() || operations::ActivityGate::RefuseCommand())
        return;
    RunningScope running;
    ExplorerExtractHost host(*this);
    TForm6 dialog(*unzipper_, &host, this);
    dialog.SetFilesIndex(1);
    dialog.SetTarget(TreeFolder());
    const QString archive = Filename_->GetCaption();
    dialog.setWindowTitle(dialog.windowTitle() + " " + platform::ShownPathText(archive));
    if (HasDefinitionFile(platform::PathStdString(archive)) || !(unzipper_->IsZip() || unzipper_->IsLha()))
        dialog.Keep->setEnabled(false);
    platform::Ui().ExecDialog(dialog);
}

TPrivateCopies TExplorer2::ExtractRowToTemp(int row)
{
    return TakePrivateCopies(*unzipper_, {EntrySpecOf(rows_->Row(row)), TempFolder, false, false});
}

void TExplorer2::UseCopyOfSelectedEntry(const std::function<void(const TPrivateCopies&)>& use)
{
    // View and Print both work on a private copy of the first selected entry in Temp.
    if (operations::ActivityGate::RefuseCommand())
        return;
    const int row = FirstSelectedRow();
    if (row < 0) {
        platform::Ui().Beep();
        return;
    }
    RunningScope running;
    const TPrivateCopies copy = ExtractRowToTemp(row);
    if (copy.Copy.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", QString::fromStdString(rows_->Row(row).Name) + " not found",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    use(copy);
    QCoreApplication::processEvents();
}

void TExplorer2::Openwithnotepad1Click()
{
    UseCopyOfSelectedEntry([this](const TPrivateCopies& copy) {
        if (!copy.Executable || guard::AskToOpenExecutable(this, copy.Copy))
            platform::Launch().OpenAsText(copy.Copy);
    });
}

void TExplorer2::Print1Click()
{
    // Printing runs nothing: the copy is only made private.
    UseCopyOfSelectedEntry([](const TPrivateCopies& copy) { platform::Launch().Print(copy.Copy); });
}

void TExplorer2::ExtListView1DblClick()
{
    if (rows_->rowCount() == 0 || operations::ActivityGate::RefuseCommand())
        return;
    const int row = FirstSelectedRow();
    if (row < 0 || !unzipper_->CanExtract())
        return;
    RunningScope running;
    MasterArchive = platform::PathFromStdString(unzipper_->ArchiveName);
    const TPrivateCopies taken = ExtractRowToTemp(row);
    const QString& copy = taken.Copy;
    if (copy.isEmpty())
        return;
    if (unzipper_->TakeCandidate(platform::PathStdString(copy))) {
        // Listed in place of the open archive; "Return to Master file" lists the outer one again.
        ClearStatus();
        rows_->Clear();
        unzipper_->ResetListing();
        unzipper_->ListArchive(platform::PathStdString(copy), ExtListView1_);
        SetStatus();
        return;
    }
    if (!taken.Executable || guard::AskToOpenExecutable(this, copy))
        platform::Launch().OpenIn(copy, TempFolder);
    MasterArchive.clear();
    QCoreApplication::processEvents();
}

void TExplorer2::Install1Click()
{
    if (unzipper_->ArchiveName.empty() || operations::ActivityGate::RefuseCommand())
        return;
    RunningScope running;
    // Every entry, in a folder of this run's own, so that only what it extracted can be started;
    // the progress window shows.
    const TPrivateCopies copies = TakePrivateCopies(*unzipper_, {"", TempFolder, true, true});
    if (copies.Folder.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", "File can not be extracted on the specified path",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    // The installer is the last row named SETUP.EXE or INSTALL.EXE.
    int installer = -1;
    for (int r = 0; r < rows_->rowCount(); ++r)
        if (IsInstaller(QString::fromStdString(rows_->Row(r).Name)))
            installer = r;
    if (Statusform)
        Statusform->hide();
    QCoreApplication::processEvents();
    if (installer < 0)
        return;
    const TArchiveRow& r = rows_->Row(installer);
    const QString program = QDir(copies.Folder).filePath(RowFileName(r));
    if (!copies.Outcome.Wrote(platform::PathStdString(program))) {
        platform::Ui().MessageBox(this, "Parcelon", QString::fromStdString(r.Name) + " not found",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    if (guard::AskToOpenExecutable(this, program))
        platform::Launch().OpenIn(program, copies.Folder);
    QCoreApplication::processEvents();
}

void TExplorer2::ViewitClick()
{
    const QModelIndexList selected = PTShellList1_->selectionModel()->selectedRows();
    const QString file = selected.isEmpty() ? QString() : platform::RowPath(selected.first());
    const QFileInfo info(file);
    // The clicked file itself is tested: the archive open in the window may be another one.
    if (file.isEmpty() || platform::PathIsFolder(file) || info.suffix().compare("lnk", Qt::CaseInsensitive) == 0 ||
        unzipper_->TakeCandidate(platform::PathStdString(file))) {
        platform::Ui().Beep();
        return;
    }
    platform::Launch().OpenAsText(info.absoluteFilePath());
    QCoreApplication::processEvents();
    // The editor may have saved the file by then: the folder list is read again.
    PostMessage(WM_REFRESHFILES);
}
