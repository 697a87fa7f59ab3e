// The explorer's commands that take entries out of the open archive: the Extract dialog, View
// with Notepad, Print, the double click on a row (a nested archive is listed in its place),
// Install, and the folder toolbar's View of a plain file.
#include <stdlib.h>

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
#include "explorer/explorer_window.h"
#include "explorer/host_form.h"
#include "operations/archive_contents_model.h"
#include "operations/archive_names.h"
#include "operations/ellipsis_panel.h"
#include "operations/executable_guard.h"
#include "operations/extract_dialog.h"
#include "operations/status_form.h"
#include "operations/unzipper.h"
#include "operations/xb_string.h"
#include "platform/launcher.h"
#include "platform/ui_service.h"

namespace {

// One extraction at a time: a command that arrives while a run processes its events waits for
// nothing and does nothing.
bool g_running = false;

struct RunningScope {
    RunningScope() { g_running = true; }
    ~RunningScope() { g_running = false; }
};

// The controller's Silent flag and overwrite mode for the length of one quick extraction: the
// copy must be this run's, whatever the Extract dialog left set.
struct QuickRun {
    TUnzipper& u;
    int mode;
    explicit QuickRun(TUnzipper& unzipper, bool silent) : u(unzipper), mode(unzipper.OverwriteMode)
    {
        u.Silent = silent;
        u.SetOverwriteMode(0);
    }
    ~QuickRun()
    {
        u.Silent = false;
        u.SetOverwriteMode(mode);
    }
};

// The row's entry as the archive names it: the exact stored name when known.
std::string RowSpec(const TArchiveRow& row) { return row.StoredName.empty() ? row.Path + row.Name : row.StoredName; }

// The file name the row's entry gets when extracted without its folder.
QString RowFileName(const TArchiveRow& row)
{
    const std::string confined = engine::ConfineStoredName(RowSpec(row));
    const std::size_t slash = confined.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? confined : confined.substr(slash + 1));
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
    if (g_running || unzipper_->ArchiveName.empty())
        return;
    RunningScope running;
    ExplorerExtractHost host(*this);
    TForm6 dialog(*unzipper_, &host, this);
    dialog.SetFilesIndex(1);
    dialog.SetTarget(TreeFolder());
    const QString archive = Filename_->GetCaption();
    dialog.setWindowTitle(dialog.windowTitle() + " " + archive);
    if (HasDefinitionFile(archive.toStdString()) || !(unzipper_->IsZip() || unzipper_->IsLha()))
        dialog.Keep->setEnabled(false);
    platform::Ui().ExecDialog(dialog);
}

QString TExplorer2::ExtractRowToTemp(int row)
{
    const TArchiveRow& r = rows_->Row(row);
    // An older copy under the name goes first: it is never shown for this entry.
    const QString copy = QDir(TempFolder).filePath(RowFileName(r));
    const QFileInfo old(copy);
    if (old.isSymLink() || old.isFile())
        QFile::remove(copy);
    unzipper_->SelectEntries(3, RowSpec(r));
    const TExtractOutcome& outcome = unzipper_->ExtractTo(false, TempFolder.toStdString());
    if (outcome.Written.empty())
        return {};
    // The chosen row is the run's only entry; what it wrote is the copy.
    return QString::fromStdString(outcome.Written.back());
}

void TExplorer2::UseCopyOfSelectedEntry(const std::function<void(const QString&)>& use)
{
    // View and Print both work on a private copy of the first selected entry in Temp.
    if (g_running)
        return;
    const int row = FirstSelectedRow();
    if (row < 0) {
        platform::Ui().Beep();
        return;
    }
    RunningScope running;
    QuickRun quick(*unzipper_, true);
    const QString copy = ExtractRowToTemp(row);
    if (copy.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", QString::fromStdString(rows_->Row(row).Name) + " not found",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    use(copy);
    QCoreApplication::processEvents();
}

void TExplorer2::Openwithnotepad1Click()
{
    UseCopyOfSelectedEntry([this](const QString& copy) {
        if (guard::PrepareCopyToOpen(this, copy))
            platform::Launch().OpenAsText(copy);
    });
}

void TExplorer2::Print1Click()
{
    UseCopyOfSelectedEntry([](const QString& copy) {
        // Printing runs nothing: the copy is only made private.
        if (guard::MakePrivateCopy(copy))
            platform::Launch().Print(copy);
    });
}

void TExplorer2::ExtListView1DblClick()
{
    if (g_running || rows_->rowCount() == 0)
        return;
    const int row = FirstSelectedRow();
    if (row < 0 || !unzipper_->CanExtract())
        return;
    RunningScope running;
    QuickRun quick(*unzipper_, true);
    MasterArchive = QString::fromStdString(unzipper_->ArchiveName);
    const QString copy = ExtractRowToTemp(row);
    if (copy.isEmpty())
        return;
    const bool executable = guard::IsExecutableFile(copy);
    if (!guard::MakePrivateCopy(copy))
        return;
    if (unzipper_->TakeCandidate(copy.toStdString())) {
        // Listed in place of the open archive; "Return to Master file" lists the outer one again.
        ClearStatus();
        rows_->Clear();
        unzipper_->ResetListing();
        unzipper_->ListArchive(copy.toStdString(), ExtListView1_);
        SetStatus();
        return;
    }
    if (!executable || guard::AskToOpenExecutable(this, copy))
        platform::Launch().OpenIn(copy, TempFolder);
    MasterArchive.clear();
    QCoreApplication::processEvents();
}

void TExplorer2::Install1Click()
{
    if (g_running || unzipper_->ArchiveName.empty())
        return;
    RunningScope running;
    // A folder of this run's own, so that only what it extracted can be started.
    const QByteArray pattern = QFile::encodeName(QDir(TempFolder).filePath("Install-XXXXXX"));
    QByteArray made = pattern;
    if (!::mkdtemp(made.data())) {
        platform::Ui().MessageBox(this, "Parcelon", "File can not be extracted on the specified path",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    const QString folder = QFile::decodeName(made);
    TExtractOutcome outcome;
    {
        QuickRun quick(*unzipper_, false);
        unzipper_->SelectEntries(1, "");
        outcome = unzipper_->ExtractTo(false, folder.toStdString());
    }
    // The installer is the last row named SETUP.EXE or INSTALL.EXE.
    int installer = -1;
    for (int r = 0; r < rows_->rowCount(); ++r)
        if (IsInstaller(QString::fromStdString(rows_->Row(r).Name)))
            installer = r;
    if (Statusform)
        Statusform->hide();
    QCoreApplication::processEvents();
    for (const std::string& written : outcome.Written)
        guard::MakePrivateCopy(QString::fromStdString(written));
    if (installer < 0)
        return;
    const TArchiveRow& r = rows_->Row(installer);
    const QString program = QDir(folder).filePath(RowFileName(r));
    if (!outcome.Wrote(program.toStdString())) {
        platform::Ui().MessageBox(this, "Parcelon", QString::fromStdString(r.Name) + " not found",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    if (guard::AskToOpenExecutable(this, program))
        platform::Launch().OpenIn(program, folder);
    QCoreApplication::processEvents();
}

void TExplorer2::ViewitClick()
{
    const QModelIndexList selected = PTShellList1_->selectionModel()->selectedRows();
    const QString file = selected.isEmpty() ? QString() : listModel_->filePath(selected.first());
    const QFileInfo info(file);
    if (file.isEmpty() || unzipper_->IsArchive() || info.isDir() || info.suffix().compare("lnk", Qt::CaseInsensitive) == 0) {
        platform::Ui().Beep();
        return;
    }
    platform::Launch().OpenAsText(info.absoluteFilePath());
    QCoreApplication::processEvents();
    // The editor may have saved the file by then: the folder list is read again.
    PostMessage(WM_REFRESHFILES);
}
