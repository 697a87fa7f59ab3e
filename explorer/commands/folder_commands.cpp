// The folder list's commands: cut, copy and paste through the desktop's file clipboard, delete
// to the trash, properties, find, refresh; they act on the folder list's selection, else on the
// tree's folder.
#include "engine/messages.h"
#include "explorer/window/explorer_window.h"
#include "explorer/forms/item_properties_form.h"
#include "platform/desktop/file_manager.h"
#include "platform/core/file_operation.h"
#include "platform/desktop/launcher.h"
#include "platform/core/mount_table.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/file_system_model.h"
#include "platform/core/raw_path.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// The format GNOME-style file managers read: a first line "copy" or "cut", then one encoded URL
// per line.
const QString kGnomeFiles = "x-special/gnome-copied-files";
// KDE's cut marker: "1" for cut, "0" for copy.
const QString kKdeCut = "application/x-kde-cutselection";

// Files on the clipboard the way file managers put them there.
void PutFilesOnClipboard(const QStringList& paths, bool cut)
{
    QList<QUrl> urls;
    QByteArray gnome = cut ? "cut" : "copy";
    QStringList plain;
    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls << url;
        gnome += "\n" + url.toEncoded();
        plain << url.toLocalFile();
    }
    // The clipboard takes ownership of the mime data given to setMimeData, so it is not freed
    // here.
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(kGnomeFiles, gnome);
    data->setData(kKdeCut, cut ? "1" : "0");
    data->setText(plain.join('\n'));
    QGuiApplication::clipboard()->setMimeData(data);
}

// The local files on the clipboard, and whether they were cut.
QStringList FilesOnClipboard(bool& cut)
{
    // Reset first, so every early return reports a copy.
    cut = false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    QList<QUrl> urls;
    if (data->hasFormat(kGnomeFiles)) {
        const QList<QByteArray> lines = data->data(kGnomeFiles).split('\n');
        cut = !lines.isEmpty() && lines.first().trimmed() == "cut";
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                urls << QUrl::fromEncoded(lines[i].trimmed());
    } else {
        // Without the GNOME list, the plain URLs are used, and they count as cut only when the KDE
        // marker is exactly "1".
        urls = data->urls();
        cut = data->data(kKdeCut) == "1";
    }
    QStringList paths;
    // Non-local URLs and URLs with an empty local path are dropped, so the result can be empty
    // even when the clipboard held URLs.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

// canonicalFilePath resolves links but is empty for a missing path; the cleaned absolute path is
// used then, so missing paths still compare.
QString Canonical(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// Folders whose loss would take the system, a volume, the user's files or the program's work
// with it: "/", mount points, the home folder, the work folders, and anything holding them.
bool DeletionRefused(const QString& path)
{
    // Compared in canonical form, so a link to a kept folder, or a "x/../" spelling of one, is
    // still caught.
    const QString target = Canonical(path);
    if (target == "/" || QFileInfo(path).isRoot())
        return true;
    const QFileInfo info(path);
    // A symbolic link is not refused here even when it leads to a mount point; only a real folder
    // that is a mount point is.
    if (info.isDir() && !info.isSymLink() && platform::MountTable().IsMountPoint(target))
        return true;
    const platform::WorkFolders work = platform::WorkFolderPaths();
    // Each kept folder refuses itself and every folder above it. With the target "/home", the home
    // folder "/home/user" starts with "/home/", so it is refused. Empty entries are skipped, so an
    // unset work folder refuses nothing.
    for (const QString& kept : {QDir::homePath(), work.work, work.temp, work.favorites, work.pnq}) {
        if (kept.isEmpty())
            continue;
        const QString keptPath = Canonical(kept);
        if (keptPath == target || keptPath.startsWith(target + "/"))
            return true;
    }
    return false;
}

}  // namespace

void TExplorer2::WireFolderCommands()
{
    // Actions are found by object name. A missing one is skipped, and wired_ records only the
    // actions actually connected.
    auto on = [this](const char* name, auto slot) {
        if (auto* action = findChild<QAction*>(name)) {
            connect(action, &QAction::triggered, this, slot);
            wired_.insert(name);
        }
    };
    on("Cut", [this] { CutClick(); });
    on("Paste", [this] { CopyClick(); });  // the button "Copy selected items"
    on("PasteButton", [this] { PasteClick(); });
    on("Delit", [this] { DelitClick(); });
    on("Property1", [this] { Property1Click(); });
    on("Find1", [this] { Findit1Click(); });
    on("ToolbarButton975", [this] { Findit1Click(); });
    on("Refresh1", [this] { Refresh1Click(); });
    on("AddtoFavorits1", [this] { AddtoFavorits1Click(); });
    on("AddtoFavorits2", [this] { AddtoFavorits1Click(); });
    on("DFavorit", [this] { DFavoritClick(); });
    on("UpdateFavorits1", [this] { UpdateFavoritsClick(); });
    on("Showproperties1", [this] { Showproperties1Click(); });
    on("Saveas1", [this] { Saveas1Click(); });
}

// selectedIndexes gives every selected cell, one per column of a details row, so only column 0 is
// kept. Sorting by row puts the paths in list order, not click order. With orTreeFolder and no
// selection, the tree's folder stands in.
QStringList TExplorer2::FolderSelection(bool orTreeFolder) const
{
    // Whole rows from the details face, names from the icon faces.
    QModelIndexList chosen;
    for (const QModelIndex& index : PTShellList1_->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            chosen << index;
    std::sort(chosen.begin(), chosen.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& index : chosen)
        paths << platform::RowPath(index);
    if (paths.isEmpty() && orTreeFolder && !treeFolder_.isEmpty())
        paths << treeFolder_;
    return paths;
}

void TExplorer2::CutClick()
{
    // With nothing selected in the list, the tree's folder itself goes on the clipboard.
    const QStringList paths = FolderSelection(true);
    if (!paths.isEmpty())
        PutFilesOnClipboard(paths, true);
}

void TExplorer2::CopyClick()
{
    const QStringList paths = FolderSelection(true);
    if (!paths.isEmpty())
        PutFilesOnClipboard(paths, false);
}

void TExplorer2::PasteClick()
{
    bool cut = false;
    const QStringList files = FilesOnClipboard(cut);
    // Nothing happens without local files on the clipboard, or when the tree's folder is unset or
    // not a folder.
    if (files.isEmpty() || treeFolder_.isEmpty() || !QFileInfo(treeFolder_).isDir())
        return;
    platform::FileOperation op;
    // Everything goes into the tree's one folder: moved when cut, copied otherwise.
    op.op = cut ? platform::FileOpCode::Move : platform::FileOpCode::Copy;
    op.from = files;
    op.to = {treeFolder_};
    // A name already taken in the folder gets a numbered one; nothing is replaced.
    op.flags = platform::FOF_SILENT | platform::FOF_RENAMEONCOLLISION | platform::FOF_NOCONFIRMATION |
               platform::FOF_NOCONFIRMMKDIR;
    op.progressTitle = "Parcelon";
    op.owner = this;
    const platform::FileOperationResult result = platform::RunFileOperation(op);
    // Files that were cut are pasted once.
    if (cut && result.failed.isEmpty())
        QGuiApplication::clipboard()->clear();
    // The failed names, one per "\r"-separated line, are followed by message 25114.
    if (!result.failed.isEmpty())
        platform::Ui().MessageBox(this, "Parcelon", result.failed.join("\r") + "\r" + QString::fromStdString(engine::MessageText(25114)),
                                  platform::MsgIcon::Error, platform::mbOK);
}

void TExplorer2::DelitClick()
{
    // Records whether the list had a selection before the tree fallback; only without one can the
    // tree's own folder be among the deleted.
    const bool fromList = !FolderSelection(false).isEmpty();
    const QStringList chosen = FolderSelection(true);
    if (chosen.isEmpty())
        return;
    QStringList refused, sent;
    // A refused path is reported but does not stop the others from going.
    for (const QString& path : chosen)
        (DeletionRefused(path) ? refused : sent) << path;
    if (!refused.isEmpty())
        platform::Ui().MessageBox(this, "Parcelon",
                                  platform::ShownPathText(refused.join("\r")) + "\r" + QString::fromStdString(engine::MessageText(25128)),
                                  platform::MsgIcon::Error, platform::mbOK);
    if (sent.isEmpty())
        return;
    // Asked first, and into the trash.
    platform::FileOperation op;
    op.op = platform::FileOpCode::Delete;
    op.from = sent;
    op.flags = platform::FOF_ALLOWUNDO | platform::FOF_SILENT;
    op.progressTitle = "Parcelon";
    op.owner = this;
    const platform::FileOperationResult result = platform::RunFileOperation(op);
    // Failures are not reported when the operation was aborted.
    if (!result.aborted && !result.failed.isEmpty())
        platform::Ui().MessageBox(this, "Parcelon",
                                  platform::ShownPathText(result.failed.join("\r")) + "\r" + QString::fromStdString(engine::MessageText(25128)),
                                  platform::MsgIcon::Error, platform::mbOK);
    // The tree's own folder gone: the tree goes to the nearest folder left.
    if (!fromList && !QFileInfo(treeFolder_).isDir()) {
        // Goes up one level at a time while the folder is missing, and stops when cdUp fails; the
        // tree is then set to where it stopped.
        QDir up(treeFolder_);
        while (!up.exists() && up.cdUp()) {
        }
        SetTreeFolder(up.absolutePath());
    }
}

void TExplorer2::Property1Click()
{
    const QStringList paths = FolderSelection(true);
    // The desktop file manager's properties are tried first; the program's own form is shown only
    // when that call returns false.
    if (paths.isEmpty() || platform::FileManagerShowItemProperties(paths))
        return;
    TItemPropertiesForm form(paths, this);
    platform::Ui().ExecDialog(form);
}

void TExplorer2::Findit1Click()
{
    if (treeFolder_.isEmpty())
        return;
    // The tree's folder is opened in the desktop file manager, or with the launcher when that call
    // returns false.
    if (!platform::FileManagerShowFolders({treeFolder_}))
        platform::Launch().Open(treeFolder_);
}

void TExplorer2::Refresh1Click()
{
    // The models watch their folders; reading the folder again catches what a watch missed.
    const QString folder = treeFolder_;
    // Clearing the root path first makes the next step set the same folder anew rather than leave
    // it as it was.
    listModel_->setRootPath(QString());
    ShowTreeFolderInList(folder);
    ApplyFolderListFilter();
    // When the folder has gone, GOupClick moves up from it.
    if (!QFileInfo(folder).isDir())
        GOupClick();
}
