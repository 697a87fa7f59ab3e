/*
 * Builds the archive search dialog with three tabs: archive kinds, where to search and how recent.
 * It then drives one platform::TFileScan across them. ScanClick sets up the scanner once with the
 * start folder, the all-drives flag and the age limit. It then calls Execute once for each checked
 * file pattern and reads Files() only at the end. While scanning_ is set, the Stop button, Esc and
 * the close box all go through StopClick. A scan that finishes with results passes them to the
 * explorer and closes the dialog with accept.
 */
#include "explorer/forms/last_archives_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "explorer/window/explorer_window.h"
#include "platform/core/ui_service.h"

namespace {

// The object name matches the member that stores the box, so findChild can reach it by that name.
QCheckBox* Box(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A folder of the file system, named by its full path.
bool IsFolder(const QString& path)
{
    // Relative paths are rejected before the file system is asked, so "docs" fails even when such
    // a subfolder exists in the working directory.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

}  // namespace

TForm11::TForm11(TExplorer2* explorer, QWidget* parent) : QDialog(parent), explorer_(explorer)
{
    setObjectName("Form11");
    setWindowTitle("Last archive files ");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(403, 226);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    What = new QWidget;
    What->setObjectName("What");
    Where = new QWidget;
    Where->setObjectName("Where");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(What, "What");
    PageControl1->addTab(Where, "Where");
    PageControl1->addTab(TabSheet2, "Since");

    auto* kinds = new QGridLayout(What);
    ZIp = Box(What, "ZIp", "ZIp");
    Arc = Box(What, "Arc", "Arc");
    Arj = Box(What, "Arj", "Arj");
    Lha = Box(What, "Lha", "Lha-Lzh");
    Ha = Box(What, "Ha", "Ha");
    Pak = Box(What, "Pak", "Pak");
    Rar = Box(What, "Rar", "Rar");
    Zoo = Box(What, "Zoo", "Zoo");
    Gz = Box(What, "Gz", "Gzip");
    Bh = Box(What, "Bh", "Bh");
    Tar = Box(What, "Tar", "Tar");
    ZIp->setChecked(true);
    const QList<QCheckBox*> boxes{ZIp, Arc, Arj, Lha, Ha, Pak, Rar, Zoo, Gz, Bh, Tar};
    // The grid fills column by column, four rows each. For example, i=5 (Pak) lands in row 1,
    // column 1. The eleven boxes take three columns, and the last column holds three.
    for (int i = 0; i < boxes.size(); ++i)
        kinds->addWidget(boxes[i], i % 4, i / 4);

    auto* where = new QVBoxLayout(Where);
    PTShellCombo1 = new QComboBox(Where);
    PTShellCombo1->setObjectName("PTShellCombo1");
    PTShellCombo1->setEditable(true);
    All = new QCheckBox("All drives", Where);
    All->setObjectName("All");
    SearchHeaderLabel1 = new QLabel("Searching:", Where);
    SearchHeaderLabel1->setObjectName("SearchHeaderLabel1");
    SearchHeaderLabel1->hide();
    Searchlabel1 = new QLabel(Where);
    Searchlabel1->setObjectName("Searchlabel1");
    Searchlabel1->hide();
    // A long folder must not widen the dialog while the scan walks.
    Searchlabel1->setMinimumWidth(1);
    Searchlabel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    where->addWidget(PTShellCombo1);
    where->addWidget(All);
    where->addWidget(SearchHeaderLabel1);
    where->addWidget(Searchlabel1);
    where->addStretch(1);

    auto* since = new QVBoxLayout(TabSheet2);
    Since = new QGroupBox(TabSheet2);
    Since->setObjectName("Since");
    auto* items = new QVBoxLayout(Since);
    // The button order is the index that SinceIndex returns and that ScanClick maps through kAges:
    // day 1, week 7, month 30, All -1.
    for (const char* caption : {"Last day", "Last week", "Last Month", "All"}) {
        auto* item = new QRadioButton(caption, Since);
        items->addWidget(item);
        sinceItems_ << item;
    }
    sinceItems_[0]->setChecked(true);
    since->addWidget(Since);

    Scan = new QPushButton("&Scan", this);
    Scan->setObjectName("Scan");
    Scan->setDefault(true);
    Stop = new QPushButton("S&top", this);
    Stop->setObjectName("Stop");
    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Scan);
    buttons->addWidget(Stop);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    FileScan1.AppendItems = true;
    FileScan1.IncSubDir = true;
    FileScan1.IncludeHidden = true;
    FileScan1.IncludeReadOnly = true;
    // This runs for each folder the scanner enters during Execute. The label is updated first,
    // then the optional hook runs, and that hook may call StopClick.
    FileScan1.OnFolder = [this](const QString& folder) {
        Searchlabel1->setText(folder);
        if (OnFolder)
            OnFolder(folder);
    };

    connect(Scan, &QPushButton::clicked, this, &TForm11::ScanClick);
    connect(Stop, &QPushButton::clicked, this, &TForm11::StopClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(All, &QCheckBox::toggled, this, &TForm11::AllClick);
    connect(PTShellCombo1, &QComboBox::currentTextChanged, this, &TForm11::PTShellCombo1Change);
    Scan->setFocus();
}

int TForm11::SinceIndex() const
{
    for (int i = 0; i < sinceItems_.size(); ++i)
        if (sinceItems_[i]->isChecked())
            return i;
    return 0;
}

// QList::value falls back to item 0 for an index out of range, so SetSinceIndex(7) checks "Last
// day". Radio buttons sharing a parent are auto-exclusive, so checking one clears the rest.
void TForm11::SetSinceIndex(int index) { sinceItems_.value(index, sinceItems_[0])->setChecked(true); }

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// This runs on every show, so a reopened dialog starts on the What tab with Stop disabled.
void TForm11::FormShow()
{
    Stop->setEnabled(false);
    PageControl1->setCurrentWidget(What);
}

void TForm11::AllClick() { PTShellCombo1->setEnabled(!All->isChecked()); }

void TForm11::PTShellCombo1Change()
{
    const QString folder = PTShellCombo1->currentText();
    // The tree is only moved to an existing folder that differs from its current one. ScanClick
    // later reads the tree, not the box.
    if (explorer_ && QFileInfo(folder).isDir() && explorer_->TreeFolder() != folder)
        explorer_->SetTreeFolder(folder);
}

void TForm11::ScanClick()
{
    // A second click that arrives while Execute is running is ignored.
    if (scanning_)
        return;
    // The stop flag is cleared first, so a stop left over from an earlier scan does not end this
    // one at once. Clear then drops the earlier results.
    FileScan1.ClearStop();
    FileScan1.Clear();
    found_.clear();
    // The explorer's tree decides whether a place is chosen, "All drives" or not; the box
    // follows the tree and names where the search starts.
    const QString tree = explorer_ ? explorer_->TreeFolder() : PTShellCombo1->currentText().trimmed();
    if (!IsFolder(tree)) {
        platform::Ui().MessageBox(this, "Parcelon", "You must select a drive", platform::MsgIcon::Error,
                                  platform::mbOK);
        return;
    }
    const QString typed = PTShellCombo1->currentText().trimmed();
    // A typed existing folder wins. For example, with tree "/home" and "/home/a" typed, the scan
    // starts at "/home/a". A typed "abc" falls back to "/home".
    const QString start = IsFolder(typed) ? typed : tree;
    Scan->setEnabled(false);
    Stop->setEnabled(true);
    Cancel->setEnabled(false);
    PageControl1->setCurrentWidget(Where);
    FileScan1.AllDrives = All->isChecked();
    FileScan1.Directory = QDir::cleanPath(start);
    static const int kAges[] = {1, 7, 30, -1};
    // qBound keeps the index within 0..3. For example, "Last week" is index 1, giving an age of 7,
    // and "All" gives -1.
    FileScan1.FileAge = kAges[qBound(0, SinceIndex(), 3)];
    FileScan1.FileAgeComp = platform::TFileScan::AgeComp::LessOrEqual;
    Searchlabel1->clear();
    Searchlabel1->show();
    SearchHeaderLabel1->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    scanning_ = true;

    // Lha appears twice, so both .lzh and .lha files are searched. The list order also sets the
    // order of found_, pattern by pattern.
    const std::pair<QCheckBox*, const char*> kinds[] = {
        {ZIp, "*.zip"}, {Tar, "*.Tar"}, {Arc, "*.arc"}, {Arj, "*.arj"}, {Lha, "*.lzh"}, {Lha, "*.lha"},
        {Ha, "*.ha"},   {Rar, "*.rar"}, {Pak, "*.pak"}, {Zoo, "*.zoo"}, {Gz, "*.GZ"},   {Bh, "*.bh"}};
    for (const auto& [box, spec] : kinds) {
        // A stop requested from the Stop button or from OnFolder ends the loop between patterns.
        if (FileScan1.StopRequested())
            break;
        if (!box->isChecked())
            continue;
        FileScan1.FileSpecs = spec;
        FileScan1.Execute();
    }
    scanning_ = false;
    QApplication::restoreOverrideCursor();
    Searchlabel1->clear();
    const bool stopped = FileScan1.StopRequested();
    // A stopped scan discards everything found so far.
    found_ = stopped ? QStringList() : FileScan1.Files();
    if (!stopped) {
        if (!found_.isEmpty()) {
            Searchlabel1->setText(QString::number(found_.size()) + " items");
        } else {
            Searchlabel1->hide();
            platform::Ui().MessageBox(nullptr, "Parcelon", "No files found", platform::MsgIcon::Information,
                                      platform::mbOK);
        }
    }
    // With results, the explorer gets the list and the dialog closes. Otherwise it stays open with
    // the buttons restored.
    if (!found_.isEmpty()) {
        if (explorer_)
            explorer_->ShowFoundArchives(found_);
        FileScan1.Clear();
        EndScan();
        accept();
        return;
    }
    EndScan();
}

void TForm11::EndScan()
{
    SearchHeaderLabel1->hide();
    Searchlabel1->clear();
    Stop->setEnabled(false);
    Cancel->setEnabled(true);
    Scan->setEnabled(true);
}

void TForm11::StopClick()
{
    // This may run while ScanClick is still inside Execute. ScanClick sees the request through
    // StopRequested once control returns to it.
    FileScan1.Stop();
    Stop->setEnabled(false);
    FileScan1.Clear();
    Scan->setEnabled(true);
    Cancel->setEnabled(true);
}

// Esc and the close box during a scan stop it; the dialog stays open, as after Stop.
void TForm11::reject()
{
    // During a scan, Esc and Cancel act as Stop and the dialog stays open.
    if (scanning_) {
        StopClick();
        return;
    }
    QDialog::reject();
}

void TForm11::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open while StopClick ends the scan.
    if (scanning_) {
        StopClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
