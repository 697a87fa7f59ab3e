// The new-archive dialog: creation, showing, the tree and the list, closing and drag and drop.
// Its widgets are built in new_archive_layout.cpp, the selection and the job in new_archive_job.cpp.
#include "operations/forms/new_archive_dialog.h"
#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"
#include "operations/forms/new_archive_paths.h"

#include "operations/core/dropped_files.h"
#include "operations/forms/form_widgets.h"

#include "operations/core/archive_names.h"
#include "operations/forms/file_comment_dialog.h"
#include "operations/core/target_history.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/drive_map.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/help_file.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace newform;

TNewForm::~TNewForm()
{
    // A dialog freed while shown hides itself after this part of it is gone: the name box that
    // then loses the focus must not call back into it.
    disconnect(Edit1, nullptr, this, nullptr);
    // FormDestroy is guarded by destroyed_, so the target history is written and the job reset at
    // most once, even if FormDestroy has already run.
    FormDestroy();
}

// ---- Creation, showing, history ----

void TNewForm::FormCreate()
{
    // Each dimension is clipped to the primary screen's available area on its own, so an oversized
    // design still fits. Without a primary screen the size stays as built.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        if (width() > room.width())
            resize(room.width(), height());
        if (height() > room.height())
            resize(width(), room.height());
    }
    Modified->setText(kNoDate);
    OnWherePage = false;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Documents folder is offered first in Path, ahead of the saved history, and only when it
    // exists as a folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        Path->addItem(documents);
    Path->addItems(ReadTargetHistory());
    PageControl1->setCurrentWidget(What);
    Path->setEditText(platform::ShownPathText(TreeFolder()));
    ZipType->setCurrentIndex(0);
}

void TNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only a show the program asks for resets the form, so values the user typed survive being
    // minimised.
    if (!event->spontaneous())
        FormShow();
}

void TNewForm::FormShow()
{
    PageControl1->setCurrentWidget(What);
    PTShellCombo1->setEnabled(true);
    PTShellTree1->setEnabled(true);
    Selection->clear();
    Include->setText("*.*");
    Exclude->setText(QString::fromStdString(Zipper->GetDefaultExclude()));
    Modified->setText(kNoDate);
    // Create mode starts with the update frequency at "None" and the mode at "Full", with keep
    // enabled and checked.
    if (Mode == 1) {
        Update1Items->button(0)->setChecked(true);
        ModeItems->button(0)->setChecked(true);
        keep->setEnabled(true);
        keep->setChecked(true);
    }
    Createit->setEnabled(false);
    pwd->clear();

    // Start folder precedence: the proposed name's folder if it exists as a folder, else
    // StartFolder, else the process's current folder. For example, ProposedName "/a/b/New.zip"
    // with /a/b present opens on /a/b.
    const QString proposedFolder = Mode == 1 && !ProposedName.isEmpty() ? FolderOf(ProposedName) : QString();
    QString start = !proposedFolder.isEmpty() && QFileInfo(proposedFolder).isDir() ? proposedFolder
                    : StartFolder.isEmpty()                                       ? QDir::currentPath()
                                                                                  : StartFolder;
    const QString favorites = FavoritesFolderPath();
    // This is a case-insensitive substring test, so any start inside the favourites folder is
    // replaced by the root folder.
    if (!favorites.isEmpty() && start.contains(favorites, Qt::CaseInsensitive))
        start = QDir::rootPath();
    // The link is made before the tree moves, so SetTreeFolder also re-roots the list.
    LinkTreeToList(true);
    SetTreeFolder(start);

    if (Mode == 1) {
        Edit1->setText(ProposedName.isEmpty()
                           ? platform::PathFromStdString(UniqueArchiveBaseName(platform::PathStdString(TreeFolder()), kProposedName))
                           : ProposedName);
        const QString folder = platform::ShownPathText(TreeFolder());
        // The folder is added to Path's list only if it is not already there.
        if (Path->findText(folder) < 0)
            Path->insertItem(0, folder);
        Path->setEditText(folder);
    }
    Zipper->LoadDefaultFormat();
    ZipType->setCurrentIndex(JobFormatIndex(Zipper->Format()));
    if (Mode == 1 && !ProposedName.isEmpty()) {
        // A proposed name keeps its own kind: "New.lzh" is made as an LHA archive.
        const QString ext = ExtensionOf(ProposedName).toLower();
        // Extensions map to ZipType indexes: ".zip" to 0, ".lzh" or ".lha" to 1, ".bh" to 2. Any
        // other extension keeps the default format's index. For example, "New.LHA" lowercases to
        // ".lha" and selects 1.
        const int kind = ext == ".zip" ? 0 : ext == ".lzh" || ext == ".lha" ? 1 : ext == ".bh" ? 2 : -1;
        if (kind >= 0)
            ZipType->setCurrentIndex(kind);
    }
    Zipper->ResetJob();
    // The options follow the format the dialog opens with.
    SetFormatControls(ZipType->currentIndex() == 0, ZipType->currentIndex() == 1);
    // Index 2 (Bh) has no update mode, so the Mode group is off for it.
    ModeGroup->setEnabled(ZipType->currentIndex() != 2);
    // Without a filter prompt, both the menu item and the toolbar button for filtering are hidden.
    Filter1->setVisible(bool(AskFilter));
    ToolbarButton972->setVisible(bool(AskFilter));

    if (Mode == 0) {
        // Adding goes only to an archive of a format the dialog can write.
        TUnzipper* open = OpenArchive();
        // When this is false, RowsChanged keeps Createit off however many rows are listed.
        addArchiveWritable_ = open && open->ArchiveJobFormat() != JobFormat::None;
        Addcomment1->setVisible(open && open->IsZip());
        // The options follow the archive's own format.
        if (addArchiveWritable_)
            SetFormatControls(open->IsZip(), open->IsLha());
    }
    // Runs last so that it sees the cleared selection and the final addArchiveWritable_. Createit
    // stays off until a row is added.
    RowsChanged();
}

void TNewForm::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // The folder of the name in Edit1 becomes the first entry of the target history.
    PutTargetFirst(FolderOf(platform::PathFromShownText(Edit1->text())));
    // The reset is skipped while ActivityGate reports busy.
    if (Zipper && !operations::ActivityGate::Busy())
        Zipper->ResetJob();
}

QString TNewForm::FavoritesFolderPath() const
{
    return FavoritesFolder.isEmpty() ? platform::WorkFolderPaths().favorites : FavoritesFolder;
}

// Lister takes precedence over the program-wide Unzipper.
TUnzipper* TNewForm::OpenArchive() const { return Lister ? Lister : Unzipper; }

void TNewForm::PresetAdd(const QString& archive)
{
    SetMode(0);
    // Adding needs no target folder or advanced page, so both tabs are hidden.
    PageControl1->setTabVisible(PageControl1->indexOf(Where), false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    ZipType->setVisible(false);
    Edit1->setEnabled(false);
    Edit1->setText(archive);
    Label1->setText("To");
    Createit->setText("A&dd");
    setWindowTitle("Add to");
}

// ---- Tree, list, pages ----

QString TNewForm::TreeFolder() const
{
    const QModelIndex index = PTShellTree1->currentIndex();
    // An invalid index yields an empty string. Callers test isEmpty before using it.
    return index.isValid() ? platform::RowPath(index) : QString();
}

void TNewForm::SetTreeFolder(const QString& folder)
{
    // For a path the model cannot resolve, the index is invalid and neither the tree nor the list
    // moves.
    const QModelIndex index = treeModel_->index(QDir::cleanPath(folder));
    if (!index.isValid())
        return;
    // Set on every move, so the tree follows its folder again even after the user has scrolled it.
    followTreeFolder_ = true;
    PTShellTree1->setCurrentIndex(index);
    PTShellTree1->scrollTo(index);
    // Set again even when the tree was already there: the list follows a link made meanwhile.
    PTShellCombo1->setEditText(platform::ShownPathText(folder));
    if (linked_)
        PTShellList1->setRootIndex(listModel_->setRootPath(platform::FolderAlias(platform::RowPath(index))));
}

void TNewForm::LinkTreeToList(bool on)
{
    linked_ = on;
    // Turning the link on re-roots the list at the tree's folder immediately. Turning it off
    // leaves the list where it is.
    if (on && PTShellTree1->currentIndex().isValid())
        PTShellList1->setRootIndex(listModel_->setRootPath(platform::FolderAlias(TreeFolder())));
}

void TNewForm::PageControl1Change()
{
    // Every page change clears and disables both floppy options.
    Multidisk->setChecked(false);
    Multidisk->setEnabled(false);
    Erase->setChecked(false);
    Erase->setEnabled(false);
    const bool nowWhere = PageControl1->currentWidget() == Where;
    // OnWherePage holds the previous page, so only actually entering Where saves the tree's folder
    // and unlinks the list. The target folder can then be browsed without moving the list.
    if (nowWhere && !OnWherePage) {
        SavedTreeFolder = TreeFolder();
        LinkTreeToList(false);
    }
    OnWherePage = nowWhere;
    // A null SavedTreeFolder means nothing was saved. TreeFolder returns a null string when the
    // tree has no folder, so in that case nothing is restored.
    if (!nowWhere && !SavedTreeFolder.isNull()) {
        // The value is copied before it is cleared, so the restore still has it and a later page
        // change does not repeat the restore.
        const QString back = SavedTreeFolder;
        SavedTreeFolder.clear();
        SavedTreeFolder = QString();
        SetTreeFolder(back);
        LinkTreeToList(true);
    }
}

void TNewForm::PTShellTree1Change()
{
    // Only on the Where page does the tree choose the target folder.
    if (!OnWherePage)
        return;
    const QString folder = TreeFolder();
    if (folder.isEmpty())
        return;
    // The warning does not stop the folder being taken. RunCreate refuses an optical drive again
    // when the user creates the archive.
    if (OnOpticalDrive(folder))
        platform::Ui().MessageBox(this, "Parcelon", "You can't create a Zip file on a CDROM", platform::MsgIcon::Error,
                                  platform::mbOK);
    const QString shown = platform::ShownPathText(folder);
    if (Path->findText(shown) < 0) {
        Path->insertItem(0, shown);
        // The new folder goes to the top, and the oldest entries beyond kTargetHistorySize are
        // dropped from the end.
        while (Path->count() > kTargetHistorySize)
            Path->removeItem(kTargetHistorySize);
    }
    Path->setEditText(shown);
    PathChange();
}

void TNewForm::PathChange()
{
    const QString folder = platform::PathFromShownText(Path->currentText());
    if (folder.isEmpty())
        return;
    // Edit1 keeps its file name under the new folder, with exactly one slash between them. For
    // example, folder "/data" and Edit1 "/old/x.zip" give "/data/x.zip" in shown form.
    Edit1->setText(platform::ShownPathText(folder + (folder.endsWith('/') ? "" : "/")) + FileNameOf(Edit1->text()));
    if (TreeFolder() != QDir::cleanPath(folder)) {
        // The tree's selection signals stay quiet while the tree follows the typed folder.
        const QSignalBlocker quiet(PTShellTree1->selectionModel());
        SetTreeFolder(folder);
    }
}

void TNewForm::SpeedButton1Click()
{
    const QString parent = TreeFolder();
    if (parent.isEmpty())
        return;
    QString name = "New Folder";
    // The first free name is taken: "New Folder", then "New Folder (2)", "New Folder (3)" and so
    // on.
    for (int n = 2; QFileInfo::exists(parent + "/" + name); ++n)
        name = QString("New Folder (%1)").arg(n);
    // The tree moves only if the folder was actually created.
    if (QDir(parent).mkdir(name))
        SetTreeFolder(parent + "/" + name);
}

void TNewForm::GOupClick()
{
    QDir folder(TreeFolder());
    // At the root cdUp fails and the tree stays.
    if (folder.cdUp())
        SetTreeFolder(folder.absolutePath());
}

void TNewForm::Edit1Exit()
{
    if (Mode != 1)
        return;
    Multidisk->setChecked(false);
    Multidisk->setEnabled(false);
    Erase->setChecked(false);
    Erase->setEnabled(false);
}

void TNewForm::Update1Click()
{
    // checkedId is -1 with nothing checked and 0 for "None", and both count as no schedule.
    // Choosing a frequency unchecks keep and disables it.
    const bool none = Update1Items->checkedId() <= 0;
    if (!none)
        keep->setChecked(false);
    keep->setEnabled(none);
}

void TNewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Every resize sets the split back to 56 %, which undoes a zoom.
    SetSplit(56);
}

void TNewForm::SetSplit(int percent)
{
    const int total = oxSplit1->height();
    // For example, a height of 500 at 56 % gives 280 for the list and 220 for the selection.
    oxSplit1->setSizes({total * percent / 100, total - total * percent / 100});
}

// Unchecking either zoom returns the split to 58 %.
void TNewForm::Zoom1Click() { SetSplit(Zoom1->isChecked() ? 90 : 58); }
void TNewForm::Zoom2Click() { SetSplit(Zoom2->isChecked() ? 10 : 58); }

// ---- Closing and drag and drop ----

void TNewForm::reject()
{
    // Escape and Cancel do nothing while the job runs.
    if (!running_)
        done(platform::mrCancel);
}

void TNewForm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    // The tree and the combo are disabled on close. FormShow enables them again.
    PTShellCombo1->setEnabled(false);
    PTShellTree1->setEnabled(false);
    QDialog::closeEvent(event);
}

void TNewForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying local files are accepted by the dialog itself.
    if (!running_ && !DroppedLocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TNewForm::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedLocalFiles(event->mimeData());
    if (running_ || files.isEmpty())
        return;
    event->acceptProposedAction();
    LMDForm1FMDragDrop(files);
}

bool TNewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Selection->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Drags from inside the application (with a source) or carrying local files are
            // accepted. Returning true keeps QTreeWidget's own drop handling out of the selection.
            if (!running_ && (drag->source() || !DroppedLocalFiles(drag->mimeData()).isEmpty()))
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (running_)
                return true;
            // A drop from the shell list fills empty rows first with the list's selection. A drop
            // from the tree adds the tree's folder. Anything else adds the dropped files.
            if (drop->source() == PTShellList1 || drop->source() == PTShellList1->viewport())
                Addtoselection1Click();
            else if (drop->source() == PTShellTree1 || drop->source() == PTShellTree1->viewport())
                AddRow(TreeFolder(), true);
            else
                LMDForm1FMDragDrop(DroppedLocalFiles(drop->mimeData()));
            drop->acceptProposedAction();
            QApplication::restoreOverrideCursor();
            return true;
        }
        default:
            break;
        }
    }
    if (watched == PTShellTree1 && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+S, acted on at key release in the tree, adds the list's selected items, or the
        // tree's folder when none are selected.
        if (key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier))
            AddtoZipClick();
    }
    if (watched == PTShellTree1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A right-button release on the tree adds the shell list's selected items as new rows.
        if (mouse->button() == Qt::RightButton) {
            for (const QString& path : SelectedListItems())
                AddRow(path, false);
        }
    }
    // Leaving the filter box, or double-clicking it, applies the typed mask.
    if (watched == Filtre && event->type() == QEvent::FocusOut)
        FiltreExit();
    if (watched == Filtre && event->type() == QEvent::MouseButtonDblClick)
        FiltreExit();
    // Every event, including those handled above other than the selection's drag events, still
    // goes on to QDialog.
    return QDialog::eventFilter(watched, event);
}
