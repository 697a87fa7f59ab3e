#include "operations/forms/extract_dialog.h"
#include "platform/core/raw_path.h"
#include "operations/forms/keep_folder_in_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "engine/core/path_parts.h"
#include "engine/core/safe_path.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/archive_formats.h"
#include "operations/core/archive_names.h"
#include "operations/forms/radio_group.h"
#include "operations/core/retro_definition.h"
#include "operations/core/target_history.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/file_operation.h"
#include "platform/desktop/file_system_model.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/help_file.h"

namespace {

const QString kNotHere = "File can not be extracted on the specified path";

// The same folder, written with or without a final "/" or "." parts.
bool SameFolder(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Whether `path` is `folder` itself or lies below it (both as the file system resolves them).
bool Inside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    QString p = QFileInfo(path).canonicalFilePath();
    if (p.isEmpty())
        p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QFileInfo(folder).canonicalFilePath();
    if (f.isEmpty())
        return false;
    return p == f || p.startsWith(f == "/" ? f : f + "/");
}

}  // namespace

TForm6::TForm6(TUnzipper& unzipper, IExtractDialogHost* host, QWidget* parent)
    : QDialog(parent), unzipper_(unzipper), host_(host)
{
    setObjectName("Form6");
    platform::SetHelpContext(this, kHelpContext);
    setWindowTitle("Extract");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(409, 369);

    Label1 = new QLabel("To", this);
    Label1->setObjectName("Label1");
    IncCombo1 = new QComboBox(this);
    IncCombo1->setObjectName("IncCombo1");
    IncCombo1->setEditable(true);
    IncCombo1->setMaxVisibleItems(8);
    IncCombo1->setInsertPolicy(QComboBox::NoInsert);
    // Parcelpeek's target box is a plain drop-down: typed text does not search the list.
    if (Viewer())
        IncCombo1->setCompleter(nullptr);
    IncCombo1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Label1->setBuddy(IncCombo1);
    Extract = new QPushButton("&Extract", this);
    Extract->setObjectName("Extract");
    Extract->setEnabled(false);
    Extract->setAutoDefault(false);
    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    What = new QWidget(PageControl1);
    What->setObjectName("What");
    Files = new TRadioGroup("Files", {"Selected files", "All files", "Files"}, What);
    Files->setObjectName("Files");
    sklt = new QLineEdit(What);
    sklt->setObjectName("sklt");
    sklt->setReadOnly(true);
    foldername = new QCheckBox("Use Folder Names", What);
    foldername->setObjectName("foldername");
    foldername->setChecked(true);
    Keep = new QCheckBox("Keep the definition", What);
    Keep->setObjectName("Keep");
    Delete = new QCheckBox("Delete file after extraction", What);
    Delete->setObjectName("Delete");
    auto* whatLayout = new QVBoxLayout(What);
    whatLayout->addWidget(Files);
    whatLayout->addWidget(sklt);
    whatLayout->addWidget(foldername);
    whatLayout->addWidget(Keep);
    whatLayout->addWidget(Delete);
    whatLayout->addStretch(1);
    PageControl1->addTab(What, "What");

    How = new QWidget(PageControl1);
    How->setObjectName("How");
    Mode = new TRadioGroup("Extract", {"Full", "Only if not exist", "Only if not exist or  most recent"}, How);
    Mode->setObjectName("Mode");
    Mode->SetItemIndex(0);
    auto* howLayout = new QVBoxLayout(How);
    howLayout->addWidget(Mode);
    howLayout->addStretch(1);
    PageControl1->addTab(How, "How");

    Where = new QWidget(PageControl1);
    Where->setObjectName("Where");
    PTShellCombo1 = new QComboBox(Where);
    PTShellCombo1->setObjectName("PTShellCombo1");
    PTShellCombo1->setEditable(true);
    PTShellCombo1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    PTShellCombo1->setEnabled(false);
    Newfolder = new QToolButton(Where);
    Newfolder->setObjectName("Newfolder");
    Newfolder->setToolTip("Create a new folder");
    Newfolder->setIcon(QIcon::fromTheme("folder-new"));
    if (Newfolder->icon().isNull())
        Newfolder->setText("+");
    treeModel_ = platform::NewFolderTreeModel(this);
    treeModel_->setReadOnly(false);
    connect(treeModel_, &QFileSystemModel::fileRenamed, this,
            [this](const QString& folder, const QString& from, const QString& to) {
                FolderRenamed(QDir(folder).filePath(from), QDir(folder).filePath(to));
            });
    PTShellTree1 = new QTreeView(Where);
    PTShellTree1->setObjectName("PTShellTree1");
    PTShellTree1->setHeaderHidden(true);
    PTShellTree1->setEnabled(false);
    KeepCurrentFolderInView(this, PTShellTree1, treeModel_, &followTreeFolder_);
    auto* whereTop = new QHBoxLayout;
    whereTop->addWidget(PTShellCombo1, 1);
    whereTop->addWidget(Newfolder);
    auto* whereLayout = new QVBoxLayout(Where);
    whereLayout->addLayout(whereTop);
    whereLayout->addWidget(PTShellTree1, 1);
    PageControl1->addTab(Where, "Where");

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(IncCombo1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Extract);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    ConfigureForExtractDialog(FileOperator1);
    FileOperator1.ParentForm = this;

    connect(Files, &TRadioGroup::Click, this, [this](int) { FilesClick(); });
    // Parcelpeek's target box has no change or new-entry handler: there only a folder picked in
    // the tree on the Where page enables Extract.
    if (!Viewer()) {
        connect(IncCombo1, &QComboBox::editTextChanged, this, &TForm6::IncCombo1Change);
        connect(IncCombo1, &QComboBox::activated, this, [this](int) { IncCombo1Change(IncCombo1->currentText()); });
        connect(IncCombo1->lineEdit(), &QLineEdit::returnPressed, this,
                [this] { IncCombo1NewItem(IncCombo1->currentText()); });
    }
    connect(PTShellCombo1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (QFileInfo(PTShellCombo1->currentText()).isDir())
            SetTreeFolder(PTShellCombo1->currentText());
    });
    connect(Newfolder, &QToolButton::clicked, this, &TForm6::NewfolderClick);
    connect(Extract, &QPushButton::clicked, this, &TForm6::ExtractClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TForm6::~TForm6()
{
    // The list as the dialog leaves it, in its order, the remembered target first.
    QStringList recent{RememberedTarget};
    for (int i = 0; i < IncCombo1->count(); ++i)
        recent << IncCombo1->itemText(i);
    try {
        PutTargetsFirst(recent);
    } catch (const platform::ERegistryException&) {
        // A settings file that cannot be written loses the history, not the program.
    }
}

void TForm6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm6::FormShow()
{
    // The shell controls fill themselves only from now on.
    PTShellCombo1->setEnabled(true);
    PTShellTree1->setEnabled(true);
    if (!PTShellTree1->model()) {
        treeModel_->setRootPath("/");
        PTShellTree1->setModel(treeModel_);
        for (int c = 1; c < treeModel_->columnCount(); ++c)
            PTShellTree1->hideColumn(c);
        connect(PTShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& index) {
                    if (!index.isValid())
                        return;
                    const QString folder = platform::RowPath(index);
                    PTShellCombo1->setEditText(folder);
                    PTShellTree1Change(folder);
                });
    }
    PageControl1->setCurrentWidget(What);
    // The list is read afresh; in Parcelon the target text the caller set stays.
    QString wanted = Viewer() ? QString() : IncCombo1->currentText();
    const QSignalBlocker quiet(IncCombo1);
    IncCombo1->clear();
    // "Keep the definition" stays as the caller set it: enabling it here would offer to
    // overwrite a definition that already lies beside the archive.
    for (const QString& value : ReadTargetHistory())
        IncCombo1->addItem(value);
    const QString extractFolder = host_ ? host_->ExtractFolder() : QString();
    if (!extractFolder.isEmpty()) {
        if (IncCombo1->findText(extractFolder) < 0)
            IncCombo1->addItem(extractFolder);
        wanted = extractFolder;
    }
    if (Viewer()) {
        // Extract stays off and the tree picks no folder, so that any folder the user picks
        // there, the shown target too, enables it.
        IncCombo1->setCurrentIndex(IncCombo1->findText(wanted));
        IncCombo1->setEditText(wanted);
        IncCombo1->setFocus();
        return;
    }
    if (host_ && IncCombo1->count() == 0 && !host_->CurrentFolder().isEmpty())
        IncCombo1->addItem(host_->CurrentFolder());
    if (wanted.isEmpty() && IncCombo1->count() > 0)
        wanted = IncCombo1->itemText(0);
    IncCombo1->setCurrentIndex(IncCombo1->findText(wanted));
    IncCombo1->setEditText(wanted);
    if (QFileInfo(wanted).isDir())
        SetTreeFolder(wanted);
    UpdateExtractEnabled();
    IncCombo1->setFocus();
}

void TForm6::SetFilesIndex(int index)
{
    Files->SetItemIndex(index);
    FilesClick();
}

void TForm6::FilesClick()
{
    const bool spec = Files->ItemIndex() == 2;
    sklt->setReadOnly(!spec);
    if (!spec)
        sklt->clear();
}

void TForm6::SetTarget(const QString& folder)
{
    const int at = IncCombo1->findText(folder);
    if (at < 0) {
        IncCombo1->addItem(folder);
        IncCombo1->setCurrentIndex(IncCombo1->count() - 1);
    } else {
        IncCombo1->setCurrentIndex(at);
    }
    IncCombo1->setEditText(folder);
    SetTreeFolder(folder);
}

void TForm6::UpdateExtractEnabled() { Extract->setEnabled(!IncCombo1->currentText().isEmpty()); }

void TForm6::IncCombo1Change(const QString& text)
{
    if (text.isEmpty()) {
        Extract->setEnabled(false);
        return;
    }
    const int at = IncCombo1->currentIndex();
    if (at >= 0 && IncCombo1->itemText(at) == text && QFileInfo(text).isDir())
        SetTreeFolder(text);
    Extract->setEnabled(true);
}

void TForm6::IncCombo1NewItem(const QString& text)
{
    if (!text.isEmpty() && IncCombo1->findText(text) < 0) {
        IncCombo1->addItem(text);
        IncCombo1->setCurrentIndex(IncCombo1->count() - 1);
    }
    UpdateExtractEnabled();
}

void TForm6::PTShellTree1Change(const QString& folder)
{
    // Only a folder the user picks on the Where page joins the history; a move that choosing
    // a history entry causes does not reorder it.
    if (PageControl1->currentWidget() != Where)
        return;
    if (!folder.isEmpty() && IncCombo1->findText(folder) < 0) {
        if (IncCombo1->count() == kTargetHistorySize)
            IncCombo1->removeItem(kTargetHistorySize - 1);
        IncCombo1->insertItem(0, folder);
    }
    const int at = IncCombo1->findText(folder);
    if (at >= 0)
        IncCombo1->setCurrentIndex(at);
    UpdateExtractEnabled();
}

QString TForm6::TreeFolder() const
{
    if (!PTShellTree1->model())
        return PTShellCombo1->currentText();
    return platform::RowPath(PTShellTree1->currentIndex());
}

void TForm6::SetTreeFolder(const QString& folder)
{
    PTShellCombo1->setEditText(folder);
    if (!PTShellTree1->model())
        return;
    const QModelIndex index = treeModel_->index(folder);
    if (index.isValid() && PTShellTree1->currentIndex() != index) {
        followTreeFolder_ = true;
        PTShellTree1->setCurrentIndex(index);
        PTShellTree1->scrollTo(index);
    }
}

void TForm6::NewfolderClick()
{
    const QString parentFolder = TreeFolder();
    if (parentFolder.isEmpty() || !QFileInfo(parentFolder).isDir())
        return;
    QString name = "New Folder";
    for (int n = 2; QFileInfo::exists(parentFolder + "/" + name); ++n)
        name = "New Folder (" + QString::number(n) + ")";
    if (!QDir(parentFolder).mkdir(name))
        return;
    const QString made = QDir(parentFolder).filePath(name);
    SetTreeFolder(made);
    const QModelIndex index = treeModel_->index(made);
    if (index.isValid())
        PTShellTree1->edit(index);
}

void TForm6::FolderRenamed(const QString& from, const QString& to)
{
    auto renamed = [&](const QString& path) {
        if (path == from)
            return to;
        if (path.startsWith(from + "/"))
            return to + path.mid(from.size());
        return path;
    };
    const QString target = IncCombo1->currentText();
    {
        const QSignalBlocker quiet(IncCombo1);
        for (int i = 0; i < IncCombo1->count(); ++i)
            IncCombo1->setItemText(i, renamed(IncCombo1->itemText(i)));
        IncCombo1->setEditText(renamed(target));
    }
    const QString shown = PTShellCombo1->currentText();
    if (renamed(shown) != shown)
        SetTreeFolder(renamed(shown));
    if (!Viewer())
        UpdateExtractEnabled();
}

bool TForm6::TargetUsable(const QString& target)
{
    // Parcelpeek hands any target to the controller, whose own checks apply.
    if (Viewer())
        return true;
    if (FolderExists(platform::PathStdString(target)))
        return true;
    platform::Ui().MessageBox(this, "Parcelon", kNotHere, platform::MsgIcon::Error, platform::mbOK);
    QCoreApplication::processEvents();
    return false;
}

bool TForm6::ClearFolder(const QString& folder)
{
    // Its contents go to the trash; the folder itself stays, with its mode, and a link at its
    // name stays a link. Never when the open archive, a work folder or the home folder would go.
    const platform::WorkFolders work = platform::WorkFolderPaths();
    for (const QString& kept : {platform::PathFromStdString(unzipper_.ArchiveName), work.work, platform::HomeFolder(),
                                QDir::homePath()}) {
        if (Inside(kept, folder)) {
            platform::Ui().MessageBox(this, "Parcelon", kNotHere, platform::MsgIcon::Error, platform::mbOK);
            QCoreApplication::processEvents();
            return false;
        }
    }
    QStringList entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries << dir.filePath(name);
    if (entries.isEmpty())
        return true;
    platform::FileOperation op;
    op.op = platform::FileOpCode::Delete;
    op.from = entries;  // a list, so names holding ";" stay whole
    op.flags = FileOperator1.FlagWord();
    op.progressTitle = FileOperator1.ProgressTitle;
    op.owner = this;
    platform::RunFileOperation(op);
    return true;
}

void TForm6::ExtractClick()
{
    const QString target = IncCombo1->currentText();
    if (target.isEmpty()) {
        platform::Ui().Beep();
        IncCombo1->setFocus();
        return;
    }
    if (!TargetUsable(target))
        return;
    unzipper_.SetOverwriteMode(Mode->ItemIndex());
    unzipper_.SelectEntries(Files->ItemIndex(), sklt->text().toStdString());  // not a path
    if (host_ && host_->ClearExtractFolder() && SameFolder(target, host_->ExtractFolder()) && !ClearFolder(target))
        return;
    RememberedTarget = target;
    if (!TargetUsable(target))
        return;
    const TExtractOutcome outcome = unzipper_.ExtractTo(foldername->isChecked(), platform::PathStdString(target));
    if (outcome.TargetRefused)
        return;  // the controller said why; another choice may be made
    hide();
    QCoreApplication::processEvents();
    if (Keep->isChecked())
        MakeRetroQdx();
    // The archive goes only after a run that wrote its entries and met nothing on the way, and
    // it is closed only when it really went.
    if (Delete->isChecked() && outcome.Clean() && !outcome.Written.empty()) {
        platform::FileOperation op;
        op.op = platform::FileOpCode::Delete;
        op.from = QStringList{platform::PathFromStdString(unzipper_.ArchiveName)};
        op.flags = FileOperator1.FlagWord();
        op.progressTitle = FileOperator1.ProgressTitle;
        op.owner = this;
        const bool gone = platform::RunFileOperation(op).ok && !platform::PathExists(op.from.first());
        if (gone && host_)
            host_->CloseArchive();
    }
    accept();
    if (host_ && !Viewer())
        host_->MoveTreeTo(target);
}

void TForm6::MakeRetroQdx()
{
    RetroDefinition d;
    d.Archive = unzipper_.ArchiveName;
    // A self-extracting archive is rebuilt as a plain one: a rebuild must never replace the
    // program with an archive of the same name.
    d.Writable = unzipper_.IsWritableFormat() && !FormatRow(unzipper_.ArcLister1.ArcType).inProgram;
    d.Type = JobFormatName(unzipper_.ArchiveJobFormat());
    d.Zip = unzipper_.IsZip();
    d.Lha = unzipper_.IsLha();
    // Every row of the contents list, also those this run kept or was not asked to write: a
    // later rebuild takes the archive's whole contents from where they went.
    const std::string target = platform::PathStdString(QDir(RememberedTarget).absolutePath());
    if (const TArchiveContentsModel* rows = unzipper_.Model()) {
        for (const TArchiveRow& row : rows->Rows()) {
            const std::string below = engine::ConfineStoredName(row.StoredName);
            if (!below.empty())
                d.Files.push_back(target + "/" + (foldername->isChecked() ? below : engine::NameOf(below)));
        }
    }
    if (!d.Writable) {
        // The job controller's default format names the archive a rebuild would make.
        if (Zipper) {
            Zipper->LoadDefaultFormat();
            d.DefaultFormat = Zipper->FormatName();
        } else {
            TZipper zipper;
            zipper.LoadDefaultFormat();
            d.DefaultFormat = zipper.FormatName();
        }
    }
    WriteRetroDefinition(d);
}

void TForm6::FormClose()
{
    if (RememberedTarget.isEmpty())
        return;
    PutTargetFirst(RememberedTarget);
    PTShellCombo1->setEnabled(false);
    PTShellTree1->setEnabled(false);
}

void TForm6::done(int result)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}

