// Cut, copy and paste of entries between archives. The clip keeps its copies in a private
// folder of the Temp folder of its own (so a View or a later cut of the same name never
// overwrites them) until a paste adds them to the open archive through the job controller.
#include "explorer/window/explorer_window.h"
#include "platform/core/raw_path.h"

#include "engine/core/shared_routines.h"
#include "operations/core/archive_contents_model.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>
#include <QTreeView>

#include <stdlib.h>

namespace {

// The clip's own folder in the Temp folder, the files in it (one per entry of ClipEntries) and
// those whose entries were cut.
struct TClipFolder {
    QString folder;
    QStringList files;
    QSet<QString> cut;
};

// The file name an entry is extracted under (no folders).
QString FileNameOf(const QString& entry)
{
    QString name = entry;
    name.replace('\\', '/');
    return name.mid(name.lastIndexOf('/') + 1);
}

void SameFilenameRefused()
{
    platform::Ui().MessageBox(nullptr, "Parcelon", "Two or more files have the same filename",
                              platform::MsgIcon::Error, platform::mbOK);
}

// The job format of the open archive's kind.
bool ChooseFormat(TZipper& z, const TUnzipper& u)
{
    const JobFormat format = u.ArchiveJobFormat();
    if (format == JobFormat::None)
        return false;
    z.SetFormat(JobFormatName(format));
    return true;
}

// True when both files hold the same bytes.
bool SameBytes(const QString& a, const QString& b)
{
    QFile one(a), two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    while (!one.atEnd()) {
        if (one.read(1 << 16) != two.read(1 << 16))
            return false;
    }
    return true;
}

// The clip's files that the open archive now holds under their own names with their bytes: the
// entries of those names are extracted into a private folder and compared.
QSet<QString> HeldWithTheirBytes(TUnzipper& u, const QString& clipFolder, const QStringList& files,
                                 const QString& temp)
{
    QSet<QString> held;
    QByteArray pattern = platform::PathBytes(QDir(temp).filePath(".paste-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return held;
    const QDir check(QFile::decodeName(pattern));
    std::vector<std::string> names;
    for (const QString& file : files)
        names.push_back(platform::PathStdString(file));
    u.ExtractStoredNames(names, platform::PathStdString(check.path()));
    for (const QString& file : files) {
        if (SameBytes(check.filePath(file), QDir(clipFolder).filePath(file)))
            held.insert(file);
    }
    QDir(check).removeRecursively();
    return held;
}

}  // namespace

void TExplorer2::WireClipCommands()
{
    for (const char* name : {"Cut1", "Cut2", "Cut3"}) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, [this] { Cut1Click(); });
        wired_.insert(name);
    }
    for (const char* name : {"Copy1", "Copy2", "Copy3"}) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, [this] { Copy1Click(); });
        wired_.insert(name);
    }
    for (const char* name : {"Paste1", "Paste2", "Paste3"}) {
        connect(findChild<QAction*>(name), &QAction::triggered, this, [this] { Paste1Click(); });
        wired_.insert(name);
    }
}

// The selected rows, in row order: the entry as listed ("Path" column and caption) and its
// name exactly as the archive stores it (what a delete names and an extraction writes).
std::vector<TExplorer2::ClipEntry> TExplorer2::SelectedEntries() const
{
    QModelIndexList rows = ExtListView1_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<ClipEntry> entries;
    for (const QModelIndex& index : rows) {
        const TArchiveRow& row = rows_->Row(index.row());
        const std::string stored = row.StoredName.empty() ? row.Path + row.Name : row.StoredName;
        entries.push_back({platform::PathFromStdString(row.Path + row.Name), platform::PathFromStdString(stored)});
    }
    return entries;
}

// The clip's own folder in the Temp folder, made on first use (mode 0700, a fresh name).
QString TExplorer2::ClipFolderPath()
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    if (!clip.folder.isEmpty() && QFileInfo(clip.folder).isDir())
        return clip.folder;
    QByteArray pattern = platform::PathBytes(QDir(TempFolder).filePath(QString(platform::kClipFolderPrefix) + "XXXXXX"));
    clip.folder = ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
    return clip.folder;
}

// Cut and Copy refuse a selection that would give the clip two files of one name: the paste
// adds files without folders, and the second copy would replace the first.
bool TExplorer2::ClipTakes(const std::vector<ClipEntry>& entries)
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    QSet<QString> names(clip.files.begin(), clip.files.end());
    for (const ClipEntry& entry : entries) {
        const QString name = FileNameOf(entry.stored);
        if (names.contains(name)) {
            SameFilenameRefused();
            return false;
        }
        names.insert(name);
    }
    return true;
}

void TExplorer2::ClipChanged()
{
    Enable({"Paste1", "Paste2", "Paste3"}, !ClipEntries.isEmpty() && !unzipper_->ArchiveName.empty());
}

// The selected entries' copies in the clip's folder, extracted without folders; the entries
// whose copy came out.
std::vector<TExplorer2::ClipEntry> TExplorer2::CopySelectedToClip(const std::vector<ClipEntry>& entries)
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    TUnzipper& u = *unzipper_;
    TExtractRequest request = u.RequestFor(false, platform::PathStdString(clip.folder));
    request.Selection = u.SelectionOf(0, "");
    request.Silent = true;
    u.ExtractTo(request);
    std::vector<ClipEntry> copied;
    for (const ClipEntry& entry : entries) {
        if (QFileInfo::exists(QDir(clip.folder).filePath(FileNameOf(entry.stored))))
            copied.push_back(entry);
    }
    return copied;
}

void TExplorer2::AddToClip(const ClipEntry& entry, bool cut)
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    ClipEntries << entry.shown;
    clip.files << FileNameOf(entry.stored);
    if (cut)
        clip.cut.insert(FileNameOf(entry.stored));
}

void TExplorer2::Cut1Click()
{
    ClipEntriesExist = true;
    const std::vector<ClipEntry> entries = SelectedEntries();
    if (entries.empty()) {
        platform::Ui().Beep();
        return;
    }
    TUnzipper& u = *unzipper_;
    if (!Zipper || !ClipTakes(entries) || ClipFolderPath().isEmpty())
        return;
    const std::string archive = u.ArchiveName;
    // Only entries whose copy is safe in the clip leave the archive.
    const std::vector<ClipEntry> copied = CopySelectedToClip(entries);
    u.Silent = true;
    TZipper& z = *Zipper;
    if (!copied.empty() && ChooseFormat(z, u)) {
        z.ResetJob();
        z.SetArchive(archive);
        std::vector<std::string> names;
        for (const ClipEntry& entry : copied)
            names.push_back(platform::PathStdString(entry.stored));
        z.AddDeleteNames(names);
        z.SkipRecycleCopies = true;
        z.DeleteEntries();
        z.SkipRecycleCopies = false;
        // The job controller's own copies wait in the Temp folder's top; the clip has its own.
        for (const ClipEntry& entry : copied)
            QFile::remove(QDir(TempFolder).filePath(FileNameOf(entry.stored)));
    }
    u.ResetListing();
    ClearStatus();
    u.ListArchive(archive, ExtListView1_);
    SetStatus();
    // What is still listed was not cut: its copy stays in the clip as a copy.
    QSet<QString> left;
    for (const TArchiveRow& row : rows_->Rows())
        left.insert(platform::PathFromStdString(row.StoredName));
    for (const ClipEntry& entry : copied)
        AddToClip(entry, !left.contains(entry.stored));
    ClipChanged();
    u.Silent = false;
}

void TExplorer2::Copy1Click()
{
    ClipEntriesExist = true;
    const std::vector<ClipEntry> entries = SelectedEntries();
    if (entries.empty()) {
        platform::Ui().Beep();
        return;
    }
    if (!ClipTakes(entries) || ClipFolderPath().isEmpty())
        return;
    for (const ClipEntry& entry : CopySelectedToClip(entries))
        AddToClip(entry, false);
    ClipChanged();
}

void TExplorer2::Paste1Click()
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    TUnzipper& u = *unzipper_;
    if (Filename_->GetCaption().isEmpty() || ClipEntries.isEmpty() || !Zipper)
        return;
    if (QSet<QString>(clip.files.begin(), clip.files.end()).size() != clip.files.size()) {
        SameFilenameRefused();
        return;
    }
    const std::string archive = u.ArchiveName;
    TZipper& z = *Zipper;
    if (!ChooseFormat(z, u))
        return;
    u.Silent = true;
    z.ResetJob();
    z.SetArchive(archive);
    z.SetUsePaths(false);
    for (const QString& file : clip.files)
        z.AddPath(platform::PathStdString(QDir(clip.folder).filePath(file)));
    z.Execute(2);
    const bool pasted = z.JobResult == 0;
    u.ResetListing();
    ClearStatus();
    u.ListArchive(z.ArchiveName.empty() ? archive : z.ArchiveName, ExtListView1_);
    SetStatus();
    // A paste that failed keeps the clip for another try. One that ran leaves in the clip what the
    // archive does not hold with the clip's bytes (an update keeps a newer entry of the name).
    if (pasted) {
        const QSet<QString> held = HeldWithTheirBytes(u, clip.folder, clip.files, TempFolder);
        QStringList left;
        for (int i = int(clip.files.size()) - 1; i >= 0; --i) {
            const QString file = clip.files[i];
            if (!held.contains(file)) {
                left.prepend(ClipEntries[i]);
                continue;
            }
            QFile::remove(QDir(clip.folder).filePath(file));
            clip.cut.remove(file);
            clip.files.removeAt(i);
            ClipEntries.removeAt(i);
        }
        if (left.isEmpty())
            DropClip(false);
        else
            platform::Ui().MessageBox(nullptr, "Parcelon", "Not pasted, kept for another paste:\r" + left.join("\r"),
                                      platform::MsgIcon::Information, platform::mbOK);
    }
    ClipChanged();
    u.Silent = false;
}

// Empties the clip. Entries cut and never pasted go to the trash when `trashCuts`: they exist
// nowhere else. A copy that cannot go there stays in the clip's folder rather than being lost.
void TExplorer2::DropClip(bool trashCuts)
{
    TClipFolder& clip = commandStates_.Of<TClipFolder>();
    bool kept = false;
    if (!clip.folder.isEmpty()) {
        QDir folder(clip.folder);
        for (const QString& name : clip.cut) {
            const QString path = folder.filePath(name);
            if (trashCuts && QFileInfo::exists(path) && !QFile::moveToTrash(path))
                kept = true;
        }
        if (!kept)
            folder.removeRecursively();
    }
    clip.folder.clear();
    clip.cut.clear();
    clip.files.clear();
    ClipEntries.clear();
}
