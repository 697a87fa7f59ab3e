// The explorer's found-archives view, filled by the last-archives dialog, with Back; and the
// commands that open the last-archives and assign-drive dialogs.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>

#include "explorer/forms/assign_drive_form.h"
#include "platform/core/raw_path.h"
#include "explorer/window/explorer_window.h"
#include "explorer/commands/find_state.h"
#include "explorer/window/folder_combo.h"
#include "explorer/forms/last_archives_form.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "platform/core/ui_service.h"

namespace {

// Returns null when the view's model is not a QStandardItemModel; OpenFoundArchive checks for that
// before reading rows.
QStandardItemModel* FoundModel(QTreeView* view) { return qobject_cast<QStandardItemModel*>(view->model()); }

}  // namespace

void TExplorer2::WireViewCommands()
{
    // Column 0 holds the icon and shown name, column 1 the full path; FoundArchives and
    // OpenFoundArchive read the path from column 1.
    auto* model = new QStandardItemModel(0, 2, this);
    model->setHorizontalHeaderLabels({"Name", "Path"});
    ExtListView2_->setModel(model);
    ExtListView2_->setRootIsDecorated(false);
    ExtListView2_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExtListView2_->setSelectionMode(QAbstractItemView::SingleSelection);
    ExtListView2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExtListView2_->header()->resizeSection(0, 220);
    connect(ExtListView2_, &QTreeView::doubleClicked, this, [this] { ExtListView2DblClick(); });
    // A row the user selects (click, keys) is listed. The current row alone is no choice: the
    // view makes its first row current when it takes the focus, a dialog closing gives it.
    connect(ExtListView2_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Removing rows or clearing the selection sends an empty selection, which lists
                // nothing. With whole-row selection, the first index gives the chosen row.
                if (!selected.isEmpty())
                    OpenFoundArchive(selected.indexes().first().row());
            });

    // Each action name bound here goes into wired_, so wired_ records which actions this window
    // handles.
    auto on = [this](const char* name, auto slot) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, slot);
        wired_.insert(name);
    };
    on("Lastzipentries1", [this] { LastZipentries1Click(); });
    on("Lastarchive", [this] { LastZipentries1Click(); });
    on("Assigndrive1", [this] { AssigndriveClick(); });
    on("Back", [this] { BackClick(); });
    on("BacktoExplorermode1", [this] { BackClick(); });
    if (auto* back = findChild<QWidget*>("backtoexplorer"))
        connect(qobject_cast<QAbstractButton*>(back), &QAbstractButton::clicked, this, [this] { BackClick(); });
}

void TExplorer2::LastZipentries1Click()
{
    // The tree's share and folder are saved before the dialog runs, because the dialog may switch
    // the window into the found view.
    SavedTreePercent = TreePercent();
    TForm11 dialog(this, this);
    SavedFolder = TreeFolder();
    FillFolderCombo(*dialog.PTShellCombo1, TreeFolder());
    platform::Ui().ExecDialog(dialog);
    // If the dialog left the found view off, there is no view for Back to leave, so the saved
    // folder is dropped.
    if (!LastArchivesView)
        SavedFolder.clear();
}

void TExplorer2::ShowFoundArchives(const QStringList& files)
{
    QStandardItemModel* model = FoundModel(ExtListView2_);
    // A new search replaces the old rows instead of adding to them.
    model->removeRows(0, model->rowCount());
    QFileIconProvider icons;
    for (const QString& file : files) {
        const QFileInfo info(file);
        // Only the shown name goes through ProperIfCapitals; the path column keeps the path
        // exactly as found, so later listings open that path.
        auto* name = new QStandardItem(icons.icon(info), platform::PathFromStdString(ProperIfCapitals(platform::PathStdString(info.fileName()))));
        model->appendRow({name, new QStandardItem(file)});
    }
    SetDisplay();
    LastArchivesView = true;
    ExtListView2_->show();
    ShowFolderListView();
    // The view-style and pane commands stay off while the found list occupies the folder pane.
    Enable({"Toolbar1", "icons1", "Smallicons1", "List1", "Report1", "Swappan1", "ShowTreeview1", "Refresh1"}, false);
    if (auto* toolbarMenu = findChild<QMenu*>("Toolbar1"))
        toolbarMenu->setEnabled(false);
    SetVisibleByName("Back", true);
    Enable({"Findfile1"}, true);
    SetVisibleByName("find", true);
    Enable({"Web", "Fweb"}, false);
    nbr_->setText(QString::number(files.size()));
    LastArchivesView = true;
}

QStringList TExplorer2::FoundArchives() const
{
    QStringList paths;
    const QStandardItemModel* model = FoundModel(ExtListView2_);
    for (int row = 0; row < model->rowCount(); ++row)
        paths << model->item(row, 1)->text();
    return paths;
}

// True while a find walk is running (its walking flag) or while the unzipper is still listing.
bool TExplorer2::ListingUnderWay() const { return commandStates_.Of<TFindState>().walking || unzipper_->Listing(); }

void TExplorer2::ExtListView2DblClick()
{
    const QModelIndex current = ExtListView2_->currentIndex();
    if (current.isValid())
        OpenFoundArchive(current.row());
}

void TExplorer2::OpenFoundArchive(int row)
{
    QStandardItemModel* found = FoundModel(ExtListView2_);
    // Nothing is listed outside the found view, for a row that no longer exists, or while another
    // listing runs, since that listing would nest inside it.
    if (!LastArchivesView || !found || row < 0 || row >= found->rowCount() || ListingUnderWay())
        return;
    const QString path = found->item(row, 1)->text();
    ClearStatus();
    rows_->Clear();
    // The contents model is cleared and the listing reset before the archive is listed into the
    // contents view.
    unzipper_->ResetListing();
    unzipper_->ListArchive(platform::PathStdString(path), ExtListView1_);
    SetStatus();
    // The close commands and the contents pane's split come back only when the archive has
    // entries. RestoreSplit acts only while the contents pane is hidden (split 100).
    if (unzipper_->EntryCount > 0) {
        popupAutoPopup_ = true;
        Enable({"Closeit", "Closeit2"}, true);
        RestoreSplit();
    }
}

void TExplorer2::AssigndriveClick()
{
    TAssignDriveform dialog(this);
    platform::Ui().ExecDialog(dialog);
}
