// The explorer's navigation: the folder history behind Previous and Next, the way up, what the
// folder list shows (folders or files only, the folder filter and its count), new folders.
#include "explorer/window/explorer_window.h"
#include "explorer/forms/filter_dialog.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/ui_service.h"
#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString kNoFilter = "*.*";

// A folder filter as the list's name filters: "*.zip;*.arj", "*.zip *.arj" or "*.zip,*.arj".
QStringList NameFilters(const QString& spec)
{
    QStringList masks = spec.split(QRegularExpression("[;,\\s]+"), Qt::SkipEmptyParts);
    if (masks.isEmpty() || masks.contains(kNoFilter) || masks.contains("*"))
        return {};
    return masks;
}

}  // namespace

void TExplorer2::WireNavigation()
{
    BuildViewTwins();
    auto on = [this](const char* name, auto slot) {
        if (auto* action = findChild<QAction*>(name)) {
            connect(action, &QAction::triggered, this, slot);
            wired_.insert(name);
        }
    };
    on("Previous", [this] { PreviousClick(); });
    on("next", [this] { nextClick(); });
    on("ToolbarButton971", [this] { Newfolder1Click(); });
    on("Selectall", [this] { SelectAll1Click(); });
    on("Filterpath", [this] { Filter1Click(); });
    on("icons1", [this] { SetViewStyle(0); });
    on("Largeicons1", [this] { SetViewStyle(0); });
    on("Smallicons1", [this] { SetViewStyle(1); });
    on("Smallicons2", [this] { SetViewStyle(1); });
    on("List1", [this] { SetViewStyle(2); });
    on("List2", [this] { SetViewStyle(2); });
    on("Report1", [this] { SetViewStyle(3); });
    on("Reports1", [this] { SetViewStyle(3); });
    on("Swappan1", [this] { Swappan1Click(); });
    on("Swappan2", [this] { Swappan1Click(); });
    on("Rotatepan1", [this] { Rotatepan1Click(); });
    on("Rotatepan2", [this] { Rotatepan1Click(); });
    on("Showfolder", [this] { Showfolder1Click(); });
    // A click on the Display button drops its menu down by itself; chosen otherwise, the menu
    // shows below the button all the same.
    on("Displayit", [this] {
        auto* bar = findChild<QToolBar*>("Toolstb");
        QWidget* button = bar ? bar->widgetForAction(findChild<QAction*>("Displayit")) : nullptr;
        if (auto* menu = findChild<QMenu*>("PopupMenu11"); menu && button && button->isVisible())
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    on("MyFavorits1", [this] { FavoritClick(); });
    on("Favorit", [this] { FavoritClick(); });
    on("Lastdownload", [this] { lastdownloadClick(); });
    on("Lastdownload1", [this] { lastdownloadClick(); });
    on("Lastupload", [this] { LastuploadClick(); });
    on("Lastupload1", [this] { LastuploadClick(); });
    // The check marks are the handlers' to toggle: the menu's own toggle is undone first.
    auto checkable = [this](const char* name, void (TExplorer2::*handler)()) {
        auto* action = findChild<QAction*>(name);
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            action->setChecked(!checked);
            (this->*handler)();
        });
        wired_.insert(name);
    };
    checkable("Showfolder1", &TExplorer2::Showfolder1Click);
    checkable("Showfolder2", &TExplorer2::Showfolder1Click);
    checkable("ShowTreeview1", &TExplorer2::ShowTreeview1Click);
    checkable("ShowTreeview2", &TExplorer2::ShowTreeview1Click);
    for (const char* name : {"icons1", "Largeicons1", "Smallicons1", "Smallicons2", "List1", "List2", "Report1",
                             "Reports1"})
        findChild<QAction*>(name)->setCheckable(true);
    SetViewStyle(3);

    connect(Filtre_, &QLineEdit::editingFinished, this, [this] { FiltreExit(); });
    Filtre_->installEventFilter(this);
    // The filtered count follows the list as the model reads the folder.
    auto count = [this] { CountFilteredFiles(); };
    connect(listModel_, &QFileSystemModel::directoryLoaded, this, count);
    connect(listModel_, &QAbstractItemModel::rowsInserted, this, count);
    connect(listModel_, &QAbstractItemModel::rowsRemoved, this, count);
    connect(listModel_, &QAbstractItemModel::layoutChanged, this, count);
    // Names are edited in place (a new folder's name, F2).
    listModel_->setReadOnly(false);
    treeModel_->setReadOnly(false);
    PTShellList1_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    PTShellTree1_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ApplyFolderListFilter();
}

// ---- the folder history ----

void TExplorer2::ShowTreeFolderInList(const QString& folder)
{
    treeFolder_ = folder;
    // Qt's model reads a folder whose name is not UTF-8 under an alias that leads to it.
    PTShellList1_->setRootIndex(listModel_->setRootPath(platform::FolderAlias(folder)));
    PTShellCombo1_->setEditText(platform::ShownPathText(folder));
}

void TExplorer2::PTShellTree1Change(const QString& folder)
{
    ShowTreeFolderInList(folder);
    // The first change after start and after a Previous or Next move is not recorded; every
    // other change records its new folder.
    if (!LastTreeFolder.isEmpty())
        MRUFileList4_->AddItem(folder);
    FilteredCount = 0;
    LastTreeFolder.clear();
    if (!FolderFilterKept && folderFilter_ != kNoFilter) {
        folderFilter_ = kNoFilter;  // the edit and FolderFilterOn keep what they show
        ApplyFolderListFilter();
    }
    if (HistoryMove)
        HistoryMove = false;
    else
        LastTreeFolder = folder;
    const QString favorites = FavoritesFolder;
    Enable({"DFavorit"}, !favorites.isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(favorites));
    if (auto* timer = findChild<QTimer*>("Timer1", Qt::FindDirectChildrenOnly); timer && timer->isActive())
        timer->stop();
    CountFilteredFiles();
    emit FolderChanged(folder);
}

void TExplorer2::PreviousClick()
{
    const QStringList history = MRUFileList4_->Items();
    if (history.isEmpty())
        return;
    HistoryMove = true;
    HistoryIndex = HistoryIndex < 1 ? int(history.size()) - 1 : HistoryIndex - 1;
    SetTreeFolder(history.value(HistoryIndex));
}

void TExplorer2::nextClick()
{
    const QStringList history = MRUFileList4_->Items();
    if (history.isEmpty())
        return;
    HistoryMove = true;
    HistoryIndex = HistoryIndex >= int(history.size()) - 1 ? 0 : HistoryIndex + 1;
    SetTreeFolder(history.value(HistoryIndex));
}

void TExplorer2::MRUFileList4MRUItemClick(const QString& folder)
{
    SetTreeFolder(folder);
    HistoryIndex = int(MRUFileList4_->Items().indexOf(folder));
}

void TExplorer2::GOupClick()
{
    // The parent by the path's text: a folder whose name is not UTF-8 is unknown to QDir.
    const QString folder = QDir::cleanPath(treeFolder_);
    const QString up = QFileInfo(folder).path();
    if (!treeFolder_.isEmpty() && up != folder && platform::PathIsFolder(up))
        SetTreeFolder(up);
}

// ---- what the folder list shows ----

bool TExplorer2::ShowsFolders() const { return !(FilesOnly || FavoritesView) && ShowFolders; }

void TExplorer2::ApplyFolderListFilter()
{
    QDir::Filters filter = QDir::Files | QDir::NoDotAndDotDot | QDir::Drives;
    if (ShowsFolders())
        filter |= QDir::AllDirs;
    // Favourites are shortcuts: one whose archive is gone is still listed (it leads to the rebuild).
    if (FavoritesView)
        filter |= QDir::System;
    listModel_->setFilter(filter);
    listModel_->setNameFilterDisables(false);
    listModel_->setNameFilters(NameFilters(folderFilter_));
    CountFilteredFiles();
}

void TExplorer2::CountFilteredFiles()
{
    if (!FolderFilterOn)
        return;
    const QModelIndex root = listModel_->index(listModel_->rootPath());
    int files = 0;
    for (int row = 0, rows = listModel_->rowCount(root); row < rows; ++row)
        if (!platform::RowIsDir(listModel_->index(row, 0, root)))
            ++files;
    FilteredCount = files;
    nbr_->setText(files > 0 ? QString::number(files) : QString());
}

void TExplorer2::Newfolder1Click()
{
    const bool inTree = PTShellTree1_->isVisible();
    QFileSystemModel* model = inTree ? treeModel_ : listModel_;
    const QString folder = inTree ? treeFolder_ : listModel_->rootPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QString name = "New Folder";
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = QString("New Folder (%1)").arg(n);
    const QModelIndex made = model->mkdir(model->index(folder), name);
    if (!made.isValid()) {
        platform::Ui().Beep();
        return;
    }
    // The name opens for editing where the folder was made.
    QAbstractItemView* view = inTree ? static_cast<QAbstractItemView*>(PTShellTree1_)
                                     : (PTShellList1_->isVisible() ? static_cast<QAbstractItemView*>(PTShellList1_)
                                                                   : folderIcons_);
    // (The tree's current folder stays: editing the new node's name does not enter it.)
    if (inTree)
        PTShellTree1_->expand(model->index(folder));
    else
        view->setCurrentIndex(made);
    view->scrollTo(made);
    view->edit(made);
}

void TExplorer2::SelectAll1Click()
{
    PTShellList1_->selectAll();
}

// ---- the folder filter ----

void TExplorer2::Filter1Click()
{
    if (FolderFilterOn) {
        Unfilter1Click();
        return;
    }
    Tfilterform dialog(this);
    dialog.Edit1->setText(folderFilter_);
    if (platform::Ui().ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QString spec = dialog.Edit1->text().isEmpty() ? kNoFilter : dialog.Edit1->text();
    FolderFilterOn = spec != kNoFilter;
    FilteredCount = 0;
    folderFilter_ = spec;
    Filtre_->setText(folderFilter_);
    FolderFilterKept = dialog.Permanent->isChecked();
    ApplyFolderListFilter();
}

void TExplorer2::Unfilter1Click()
{
    folderFilter_ = kNoFilter;
    Filtre_->setText(kNoFilter);
    FolderFilterOn = false;
    ApplyFolderListFilter();
    ClearStatus();
}

void TExplorer2::FiltreExit()
{
    if (Filtre_->text().trimmed().isEmpty())
        Filtre_->setText(kNoFilter);
    const QString spec = Filtre_->text().trimmed();
    if (spec == kNoFilter) {
        if (FolderFilterOn || folderFilter_ != kNoFilter)
            Unfilter1Click();
        return;
    }
    if (spec == folderFilter_ && FolderFilterOn)
        return;
    folderFilter_ = spec;
    FolderFilterOn = true;
    FolderFilterKept = true;
    FilteredCount = 0;
    ApplyFolderListFilter();
}

void TExplorer2::FiltreDblClick()
{
    if (Filtre_->text() != kNoFilter)
        Unfilter1Click();
}
