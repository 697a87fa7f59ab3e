// The new-archive dialog's selection, filter, format and the job it hands to the controller.
#include "operations/forms/new_archive_dialog.h"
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
#include "platform/core/raw_path.h"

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

// ---- Collecting ----

QStringList TNewForm::SelectedListItems() const
{
    QModelIndexList rows = PTShellList1->selectionModel()->selectedRows();
    // selectedRows() answers in selection order. Sorting by row number returns the paths in the
    // order the list shows them.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : rows)
        paths << platform::RowPath(index);
    return paths;
}

QStringList TNewForm::RowPaths() const
{
    QStringList paths;
    // One entry per top-level row from column 0. Empty rows give empty strings.
    for (int i = 0; i < Selection->topLevelItemCount(); ++i)
        paths << Selection->topLevelItem(i)->text(0);
    return paths;
}

bool TNewForm::IsInlist(const QString& text) const
{
    // An exact, case-sensitive match of column 0.
    for (int i = 0; i < Selection->topLevelItemCount(); ++i)
        if (Selection->topLevelItem(i)->text(0) == text)
            return true;
    return false;
}

void TNewForm::AddRow(const QString& path, bool intoEmptyRow)
{
    // Empty paths and paths already listed are ignored, so no path appears twice.
    if (path.isEmpty() || IsInlist(path))
        return;
    if (intoEmptyRow) {
        // Blank rows are filled before any new row is made. Only the first blank row is used.
        for (int i = 0; i < Selection->topLevelItemCount(); ++i) {
            if (Selection->topLevelItem(i)->text(0).isEmpty()) {
                Selection->topLevelItem(i)->setText(0, path);
                RowsChanged();
                return;
            }
        }
    }
    // A new row starts with an empty comment and is editable in place.
    auto* item = new QTreeWidgetItem(Selection, {path, QString()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    RowsChanged();
}

void TNewForm::RowsChanged()
{
    // Createit needs three things: no running job, at least one row (even a blank one), and, in
    // add mode, an archive the dialog can write.
    Createit->setEnabled(!running_ && Selection->topLevelItemCount() > 0 && (Mode == 1 || addArchiveWritable_));
}

void TNewForm::AllClick() { PTShellList1->selectAll(); }

void TNewForm::Addtoselection1Click()
{
    for (const QString& path : SelectedListItems())
        AddRow(path, true);
}

void TNewForm::AddtoZipClick()
{
    // With nothing selected in the list, the tree's folder itself is added.
    const QStringList selected = SelectedListItems();
    if (!selected.isEmpty()) {
        for (const QString& path : selected)
            AddRow(path, false);
    } else {
        AddRow(TreeFolder(), false);
    }
}

void TNewForm::LMDForm1FMDragDrop(const QStringList& files)
{
    for (const QString& file : files)
        AddRow(file, false);
}

void TNewForm::Delete1Click()
{
    const QList<QTreeWidgetItem*> chosen = Selection->selectedItems();
    // If rows exist but none is chosen, the user is told so. With no rows at all, only Createit is
    // refreshed.
    if (Selection->topLevelItemCount() > 0 && chosen.isEmpty()) {
        platform::Ui().MessageBox(this, "Parcelon", "You must select an item to delete", platform::MsgIcon::Information,
                                  platform::mbOK);
        return;
    }
    if (!chosen.isEmpty()) {
        // Only the topmost chosen row goes per click. For example, with rows 3 and 1 chosen, row 1
        // is deleted.
        QTreeWidgetItem* first = chosen.front();
        for (QTreeWidgetItem* item : chosen)
            if (Selection->indexOfTopLevelItem(item) < Selection->indexOfTopLevelItem(first))
                first = item;
        delete first;
    }
    RowsChanged();
}

void TNewForm::Clearall1Click()
{
    Selection->clear();
    RowsChanged();
}

void TNewForm::SetViewerDialog()
{
    ViewerDialog = true;
    PopupMenu1->removeAction(Addcomment1);
    // Removing the action from Selection as well takes away its shortcut there, not only the menu
    // entry.
    Selection->removeAction(Addcomment1);
}

void TNewForm::PopupMenu1Popup()
{
    const bool rows = Selection->topLevelItemCount() > 0;
    // The viewer's popup updates only Delete1 and Clearall1.
    if (ViewerDialog) {
        Delete1->setEnabled(rows);
        Clearall1->setEnabled(rows);
        return;
    }
    if (Mode == 0) {
        // In add mode, Zip archives show the comment item and Lha archives hide it. Other formats
        // leave its visibility unchanged.
        TUnzipper* open = OpenArchive();
        if (open && open->IsZip())
            Addcomment1->setVisible(true);
        else if (open && open->IsLha())
            Addcomment1->setVisible(false);
    }
    // In create mode comments are off for Lha (index 1), matching SetFormatControls.
    Addcomment1->setEnabled(rows && (Mode == 0 || ZipType->currentIndex() != 1));
    Delete1->setEnabled(rows);
    Clearall1->setEnabled(rows);
}

void TNewForm::Addcomment1Click()
{
    if (ViewerDialog)
        return;
    QTreeWidgetItem* row = Selection->currentItem();
    // The current item counts only if it is selected. Otherwise the first selected row is used.
    if (!row || !row->isSelected()) {
        const auto chosen = Selection->selectedItems();
        row = chosen.isEmpty() ? nullptr : chosen.front();
    }
    if (!row) {
        platform::Ui().MessageBox(this, "Parcelon", "You must select an item", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    const QString path = row->text(0);
    // Only existing files take comments. Folders and missing paths are refused.
    if (!QFileInfo(path).isFile()) {
        platform::Ui().MessageBox(this, "Parcelon", "Item must be a file", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    Tfilecommentform filecommentform(this);
    filecommentform.setWindowTitle(filecommentform.windowTitle() + " " + path);
    // A comment is kept as a blank before each line, the lines joined: " first second".
    const QString comment = row->text(1);
    if (!comment.isEmpty())
        filecommentform.SRichEdit1->setPlainText(comment.startsWith(' ') ? comment.mid(1) : comment);
    if (platform::Ui().ExecDialog(filecommentform) != platform::mrOk)
        return;
    QString text;
    // Each line gets a leading blank: lines "a" and "b" become " a b". An empty document still has
    // one empty block, which would give " ", so it is cleared to an empty comment.
    for (QTextBlock block = filecommentform.SRichEdit1->document()->begin(); block.isValid(); block = block.next())
        text += " " + block.text();
    if (filecommentform.SRichEdit1->toPlainText().isEmpty())
        text.clear();
    row->setText(1, text);
}

void TNewForm::ViewitClick()
{
    const QModelIndex index = PTShellList1->currentIndex();
    const QStringList selected = SelectedListItems();
    // The current row is used if it is selected, otherwise the first selected row. With neither,
    // the path is empty and the beep follows.
    const QString path = index.isValid() && PTShellList1->selectionModel()->isRowSelected(index.row(), index.parent())
                             ? platform::RowPath(index)
                             : selected.value(0);
    const QFileInfo info(path);
    // Folders, symbolic links and ".lnk" files are not opened as text.
    if (path.isEmpty() || info.isDir() || info.isSymLink() || path.endsWith(".lnk", Qt::CaseInsensitive)) {
        platform::Ui().Beep();
        return;
    }
    platform::Launch().OpenAsText(path);
}

// ---- Filter ----

void TNewForm::Filter1Click()
{
    // Filter1 toggles: while filtered, it clears the filter instead of asking for a new one.
    if (Filtered) {
        Unfilter1Click();
        return;
    }
    if (!AskFilter)
        return;
    // The prompt starts from the list's first name filter, or "*.*" when there is none.
    const QString current = listModel_->nameFilters().value(0, "*.*");
    const std::optional<QString> mask = AskFilter(this, current);
    if (!mask)
        return;
    // "*.*" counts as unfiltered, yet it is still set as the only name filter. Masks split on
    // blanks, so "*.txt *.doc" becomes two filters.
    Filtered = *mask != "*.*";
    Filtre->setText(*mask);
    listModel_->setNameFilters(mask->split(' ', Qt::SkipEmptyParts));
}

void TNewForm::FiltreExit()
{
    // An empty box counts as "*.*", which removes the filter.
    if (Filtre->text().isEmpty())
        Filtre->setText("*.*");
    if (Filtre->text() == "*.*") {
        Unfilter1Click();
        return;
    }
    listModel_->setNameFilters(Filtre->text().split(' ', Qt::SkipEmptyParts));
    Filtered = true;
}

void TNewForm::Unfilter1Click()
{
    listModel_->setNameFilters({});
    // The box is reset only when a prompt exists, since otherwise the filter items are hidden.
    if (AskFilter)
        Filtre->setText("*.*");
    Filtered = false;
}

// ---- Format ----

void TNewForm::SetFormatControls(bool zip, bool lha)
{
    // Bh means neither Zip nor Lha. Compression, its labels and move work for Zip only. Ifldr and
    // Hidden work for Zip and Bh. Comments work for everything but Lha.
    const bool bh = !zip && !lha;
    Addcomment1->setEnabled(!lha);
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Compression, Label7, move})
        w->setEnabled(zip);
    for (QWidget* w : std::initializer_list<QWidget*>{Ifldr, Hidden})
        w->setEnabled(zip || bh);
    // Only Zip jobs encrypt: a password typed for a Lha or Bh archive would be taken without
    // protecting anything.
    Label8->setEnabled(zip);
    pwd->setEnabled(zip);
    if (!zip)
        pwd->clear();
    Modified->setEnabled(true);
}

void TNewForm::ZipTypeChange()
{
    ModeGroup->setEnabled(true);
    static const char* const kNames[] = {"Zip", "Lha", "Bh"};
    static const char* const kExtensions[] = {"Zip", "Lzh", "Bh"};
    // The clamp turns an index of -1 from an empty combo into 0, which keeps the table lookups in
    // range.
    const int type = std::clamp(ZipType->currentIndex(), 0, 2);
    SetFormatControls(type == 0, type == 1);
    Zipper->SetFormat(kNames[type]);
    if (type == 2)
        ModeGroup->setEnabled(false);
    const QString name = platform::PathFromShownText(Edit1->text());
    // The dot is looked for in the file name only. A name with one is rebuilt from BaseNameWithDot
    // plus the format's extension.
    const bool hasDot = FileNameOf(name).contains('.');
    if (hasDot)
        Edit1->setText(platform::ShownPathText(platform::PathFromStdString(BaseNameWithDot(platform::PathStdString(name))) + kExtensions[type]));
    const QString typed = platform::PathFromShownText(Edit1->text());
    const QString candidate = hasDot ? typed : typed + "." + kExtensions[type];
    // If the name with the format's extension already exists, a fresh free name in the tree's
    // folder replaces it.
    if (Exists(candidate))
        Edit1->setText(platform::ShownPathText(platform::PathFromStdString(UniqueArchiveBaseName(platform::PathStdString(TreeFolder()), kProposedName))));
}

bool TNewForm::Takecare(const QString& name) const
{
    const std::string base = BaseNameWithDot(platform::PathStdString(name));
    // The name is taken if a Zip, Lzh or Bh archive derived from the same base is found. RunCreate
    // then refuses it.
    for (const char* ext : {"ZIP", "LZH", "BH"})
        if (!FindDerivedName(base + ext).empty())
            return true;
    return false;
}

// ---- The job ----

TJobDescription TNewForm::DescribeJob(JobFormat format, const std::string& archive) const
{
    // Starts from the format's defaults and overwrites them with the form's fields. The date
    // filter is always on and takes Modified's text.
    TJobDescription job = TZipper::JobDefaults(format);
    job.UsePaths = IFld->isChecked();
    job.Recurse = RFLD->isChecked();
    job.Compression = Compression->value();
    job.MoveFiles = move->isChecked();
    job.IncludeHidden = Hidden->isChecked();
    job.DateFilterOn = true;
    job.ModifiedSince = DateText(Modified).toStdString();  // not a path
    job.IncludeFolders = Ifldr->isChecked();
    job.IncludeText = Include->text().toStdString();  // not a path
    job.ExcludeText = Exclude->text().toStdString();  // not a path
    for (int i = 0; i < Selection->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Selection->topLevelItem(i);
        // Blank rows are skipped in both lists, so Paths and Comments stay paired by index.
        if (row->text(0).isEmpty())
            continue;
        job.Paths.push_back(platform::PathStdString(row->text(0)));
        job.Comments.push_back(row->text(1).toStdString());  // not a path
    }
    job.Password = pwd->text().toStdString();  // not a path
    job.Archive = archive;
    return job;
}

void TNewForm::CreateitClick()
{
    // Repeated clicks during a job, or a command the activity gate refuses, do nothing.
    if (running_ || operations::ActivityGate::RefuseCommand())
        return;
    if (Mode == 0)
        RunAdd();
    else
        RunCreate();
}

void TNewForm::RunAdd()
{
    TUnzipper* open = OpenArchive();
    const JobFormat format = open ? open->ArchiveJobFormat() : JobFormat::None;
    // Without a writable open archive nothing runs and the dialog stays open.
    if (format == JobFormat::None)
        return;
    // running_ is true for the whole span of Execute. Close, Escape, drops and another click all
    // check it.
    running_ = true;
    Createit->setEnabled(false);
    Cancel->setEnabled(false);
    Zipper->SetUpJob(DescribeJob(format, open->ArchiveName));
    Zipper->Execute(2);
    running_ = false;
    Cancel->setEnabled(true);
    RowsChanged();
    // The dialog closes with Ok once Execute returns. JobResult is not checked here.
    done(platform::mrOk);
}

void TNewForm::RefuseName(const QString& message)
{
    platform::Ui().MessageBox(this, "Parcelon", message, platform::MsgIcon::Error, platform::mbOK);
    Edit1->setFocus();
}

void TNewForm::RunCreate()
{
    QString name = platform::PathFromShownText(Edit1->text());
    // A name with no file part is refused with a beep.
    if (FileNameOf(name).isEmpty()) {
        platform::Ui().Beep();
        Edit1->setFocus();
        return;
    }
    const int type = std::clamp(ZipType->currentIndex(), 0, 2);
    static const JobFormat kFormats[] = {JobFormat::Zip, JobFormat::Lha, JobFormat::Bh};
    const JobFormat format = kFormats[type];
    Zipper->SetFormat(JobFormatName(format));
    const QString ext = ExtensionOf(name);
    // A missing extension or a bare trailing dot gets the format's definition suffix, and Edit1
    // shows the completed name.
    if (ext.isEmpty() || ext == ".") {
        name += QString::fromStdString(DefinitionSuffix(format));
        Edit1->setText(name);
    }
    // Checks run in order: the name or a sibling archive exists, then an optical drive, then a
    // missing folder. The first failure is reported and focus returns to Edit1.
    if (Exists(name) || Takecare(name))
        return RefuseName("File, or another archive file, already exists");
    const QString folder = FolderOf(name);
    // With no folder part, the name itself is tested for an optical drive.
    if (OnOpticalDrive(folder.isEmpty() ? name : folder))
        return RefuseName("You can't create a Zip file on a CDROM");
    if (folder.isEmpty() || !IsDirectory(platform::PathStdString(folder)))
        return RefuseName("Folder does not exist");

    running_ = true;
    Createit->setEnabled(false);
    Cancel->setEnabled(false);
    TJobDescription job = DescribeJob(format, platform::PathStdString(name));
    // Unchecked groups answer -1, which becomes 0.
    job.UpdateMode = std::max(0, ModeItems->checkedId());
    job.UpdateFrequency = std::max(0, Update1Items->checkedId());
    Zipper->SetUpJob(job);
    Zipper->Execute(0);
    running_ = false;
    Cancel->setEnabled(true);
    RowsChanged();

    // The writer may have named the archive otherwise than typed ("x.arc" becomes "x.LZH").
    const QString written = QString::fromStdString(Zipper->ArchiveName);
    // Only a successful job that left a file records anything and notifies the caller. Otherwise
    // the dialog stays open.
    if (written.isEmpty() || !QFileInfo(written).isFile() || Zipper->JobResult != 0)
        return;
    // With no schedule, the definition is written only if keep is checked. Any schedule adds the
    // archive to favourites instead.
    if (Update1Items->checkedId() <= 0) {
        if (keep->isChecked())
            Zipper->WriteDefinition(false);
    } else {
        Zipper->AddToFavorites();
    }
    if (OnArchiveCreated)
        OnArchiveCreated(written);
    done(platform::mrOk);
}
