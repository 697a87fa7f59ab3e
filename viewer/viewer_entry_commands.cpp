// The viewer's commands on the entries of the open archive: View, Print and the double click,
// each through a copy of the entry in the Temp folder.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTreeView>

#include "operations/core/archive_contents_model.h"
#include "platform/core/raw_path.h"
#include "operations/core/archive_names.h"
#include "operations/core/executable_guard.h"
#include "operations/forms/extract_dialog.h"
#include "operations/core/private_copy.h"
#include "operations/core/unzipper.h"
#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"
#include "viewer/viewer_window.h"

namespace Peekwindow {

namespace {

// What the extract dialog asks of the viewer: its extract folder and to close the archive after
// "Delete file after extraction".
class ViewerExtractHost : public IExtractDialogHost {
public:
    explicit ViewerExtractHost(TExplorer2& window) : window_(window) {}
    bool IsViewer() const override { return true; }
    QString ExtractFolder() const override { return window_.ExtractFolder; }
    bool ClearExtractFolder() const override { return window_.ClearExtractFolder; }
    void CloseArchive() override { window_.Close1Click(); }

private:
    TExplorer2& window_;
};

}  // namespace

void TExplorer2::ExtractClick()
{
    ViewerExtractHost host(*this);
    TForm6 dialog(*unzipper_, &host, this);
    dialog.SetFilesIndex(1);
    dialog.setWindowTitle(dialog.windowTitle() + " " + ShownArchive());
    const TUnzipper& u = *unzipper_;
    dialog.Keep->setEnabled(!HasDefinitionFile(u.ArchiveName) && (u.IsZip() || u.IsLha()));
    platform::Ui().ExecDialog(dialog);
}

TPrivateCopies TExplorer2::ExtractRowToTemp(int row)
{
    return TakePrivateCopies(*unzipper_, {EntrySpecOf(rows_->Row(row)), TempFolder, false, false});
}

void TExplorer2::ViewOrPrint(bool print)
{
    const int row = FirstSelectedRow();
    if (row < 0) {
        platform::Ui().Beep();
        return;
    }
    const QString copy = ExtractRowToTemp(row).Copy;
    if (copy.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", QString::fromStdString(rows_->Row(row).Name) + " not found",
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    // Opening a program in a text editor runs nothing: the copy is only made private.
    if (print)
        platform::Launch().Print(copy);
    else
        platform::Launch().OpenAsText(copy);
    QCoreApplication::processEvents();
}

void TExplorer2::ViewClick() { ViewOrPrint(false); }

void TExplorer2::printClick() { ViewOrPrint(true); }

void TExplorer2::ExtListView1DblClick()
{
    const int row = FirstSelectedRow();
    if (rows_->rowCount() == 0 || row < 0 || !unzipper_->CanExtract())
        return;
    const TPrivateCopies taken = ExtractRowToTemp(row);
    const QString& copy = taken.Copy;
    if (copy.isEmpty())
        return;
    if (unzipper_->TakeCandidate(platform::PathStdString(copy))) {
        // The nested archive replaces the open one; the recent list leads back.
        ListArchive(copy);
        return;
    }
    if (taken.Executable && !guard::AskToOpenExecutable(this, copy))
        return;
    platform::Launch().Open(copy);
    QCoreApplication::processEvents();
}

}  // namespace Peekwindow
