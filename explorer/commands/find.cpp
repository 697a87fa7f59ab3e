// Find file: the archives that the last archives dialog found (the found-archives list, one row
// per archive, its path in the second column) are listed in turn through the archive filter
// until one holds files that fit; Continue goes on from there.
#include "explorer/window/explorer_window.h"
#include "platform/core/raw_path.h"

#include "explorer/commands/find_state.h"
#include "explorer/window/busy_cursor.h"
#include "explorer/forms/find_file_dialog.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "platform/core/ui_service.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

void TExplorer2::WireFindCommands()
{
    connect(findChild<QAction*>("Findfile1"), &QAction::triggered, this, [this] { Findfile1Click(); });
    wired_.insert("Findfile1");
    connect(findChild<QToolButton*>("find"), &QToolButton::clicked, this, [this] { Findfile1Click(); });
    connect(findChild<QToolButton*>("nextfile"), &QToolButton::clicked, this, [this] { nextfileClick(); });
}

Tfindfile& TExplorer2::FindFileDialog()
{
    Tfindfile*& window = commandStates_.Of<TFindState>().window;
    if (!window)
        window = new Tfindfile(this);
    return *window;
}

bool TExplorer2::FindInFoundArchive(int row)
{
    QAbstractItemModel* found = ExtListView2_->model();
    if (!found)
        return false;
    const QString archive = found->index(row, 1).data().toString();
    TUnzipper& u = *unzipper_;
    rows_->Clear();
    ClearStatus();
    u.ResetListing();
    u.ClearFilter();
    u.SetFilter(FindFileDialog().filetofind->text().toStdString());  // not a path
    // An archive deleted since the last archives dialog found it holds nothing.
    if (!archive.isEmpty() && QFileInfo::exists(archive))
        u.ListArchive(platform::PathStdString(archive), ExtListView1_);
    if (u.EntryCount <= 0)
        return false;
    const QModelIndex index = found->index(row, 0);
    ExtListView2_->setCurrentIndex(index);
    ExtListView2_->scrollTo(index);
    // The panels are set directly: the archive commands are not enabled while finding.
    Filename_->SetCaption(platform::PathFromStdString(u.ArchiveName));
    files_->setText(QString::number(u.EntryCount));
    u.TotalSize = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(u.TotalSize) / 1024.0 + 1.0));
    kb_->setText(QString::number(u.TotalSize) + " kb");
    FoundIndex = row;
    FindMode = true;
    return true;
}

int TExplorer2::FindFrom(int first)
{
    // The walk selects the matching row itself: that selection opens nothing.
    struct WalkFlag {
        bool& on;
        explicit WalkFlag(bool& flag) : on(flag) { on = true; }
        ~WalkFlag() { on = false; }
    } walk{commandStates_.Of<TFindState>().walking};
    QAbstractItemModel* found = ExtListView2_->model();
    const int count = found ? found->rowCount() : 0;
    for (int row = first; row < count; ++row) {
        if (FindInFoundArchive(row))
            return row;
    }
    return -1;
}

void TExplorer2::EndFindWalk()
{
    FoundIndex = 0;
    FindMode = false;
    unzipper_->ClearFilter();
    // The last archive tried is no longer shown: nothing may act on it.
    Close1Click();
}

void TExplorer2::Findfile1Click()
{
    if (ListingUnderWay())
        return;
    Tfindfile& dialog = FindFileDialog();
    auto* next = findChild<QToolButton*>("nextfile");
    if (platform::Ui().ExecDialog(dialog) != QDialog::Accepted || dialog.filetofind->text().isEmpty()) {
        next->hide();
        ExtListView2_->viewport()->update();
        return;
    }
    FoundIndex = 0;
    bool matched = false;
    {
        BusyCursor busy;
        matched = FindFrom(0) >= 0;
        if (matched && ArchiveSplit() == 100)
            SetArchiveSplit(ArchivePercent);
    }
    next->setVisible(matched);
    if (!matched)
        EndFindWalk();
    ExtListView2_->viewport()->update();
    emit FindWalked(Filename_->GetCaption(), rows_->rowCount());
}

void TExplorer2::nextfileClick()
{
    if (ListingUnderWay())
        return;
    bool matched = false;
    {
        BusyCursor busy;
        matched = FindFrom(FoundIndex + 1) >= 0;
    }
    if (!matched) {
        findChild<QToolButton*>("nextfile")->hide();
        FindFileDialog().filetofind->clear();
        EndFindWalk();
    }
    ExtListView2_->viewport()->update();
    emit FindWalked(Filename_->GetCaption(), rows_->rowCount());
}
