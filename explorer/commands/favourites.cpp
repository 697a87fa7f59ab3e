// The explorer's commands on the open archive as a file: making it a favourite, removing
// favourites, bringing them up to date, its definition's properties, and Save as, which keeps
// the definition, the favourite and the recent lists in step with the new name.
#include "engine/core/replace_file.h"
#include "platform/core/raw_path.h"
#include "engine/messages.h"
#include "explorer/window/explorer_window.h"
#include "operations/core/activity_gate.h"
#include "operations/core/archive_names.h"
#include "operations/forms/ellipsis_panel.h"
#include "operations/forms/property_sheet.h"
#include "operations/core/unzipper.h"
#include "operations/core/xb_string.h"
#include "operations/core/zipper.h"
#include "platform/core/file_operation.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/shell_link.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTreeView>

namespace {

QString Q(const std::string& s) { return platform::PathFromStdString(s); }
std::string S(const QString& s) { return platform::PathStdString(s); }

// The name itself, not what a link at it points to.
bool Lexists(const QString& path)
{
    struct stat st;
    return ::lstat(platform::PathBytes(path).constData(), &st) == 0;
}

bool IsRegularFile(const QString& path)
{
    struct stat st;
    return ::lstat(platform::PathBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path shown without its extension: cut before the last "." of its file-name part.
QString WithoutExtension(const QString& path)
{
    const int slash = int(path.lastIndexOf('/'));
    const int dot = int(path.lastIndexOf('.'));
    return dot > slash ? path.left(dot) : path;
}

// The shortcut that a favourite of `archive` takes: its plain name, else the first numbered one
// ("Docs(2).LNK" ...) whose shortcut and definition are both free. The shortcut the favourite
// has now (`current`) counts as free.
QString FreeFavoriteShortcut(const QString& favorites, const QString& archive, const QString& current)
{
    const QString plain = Q(FavoriteShortcutName(S(favorites), S(archive)));
    const QString stem = WithoutExtension(plain);
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? plain : stem + "(" + QString::number(n) + ").LNK";
        if (candidate == current)
            return candidate;
        if (!Lexists(candidate) && !Lexists(Q(FavoriteDefinitionName(S(favorites), S(candidate)))))
            return candidate;
    }
}

// Moves a file onto a name in one step (a copy and a removal across file systems); true when the
// new name exists and the old one is gone.
bool MoveReplacing(const QString& from, const QString& to)
{
    if (!engine::ReplaceByRename(S(to), S(from)))
        return false;
    return Lexists(to) && !Lexists(from);
}

}  // namespace

// ---- favourites ----

void TExplorer2::AddtoFavorits1Click()
{
    const std::string archive = unzipper_->ArchiveName;
    if (archive.empty() || !HasDefinitionFile(archive) || unzipper_->IsFavorite())
        return;
    const QString favorites = HostFavoritesFolder();
    unzipper_->MakeFavoriteLink();
    const QString shortcut = unzipper_->PBShellLink1.FileName;
    platform::TPBShellLink written;
    written.FileName = shortcut;
    if (shortcut.isEmpty() || !written.Load())
        return;
    // The definition moves into the favourites' definition folder under the name of the shortcut
    // actually written, so that two favourites never share one.
    const QString beside = Q(FindDefinitionBeside(archive));
    const QString definition = Q(FavoriteDefinitionName(S(favorites), S(shortcut)));
    platform::MakePrivateFolder(QFileInfo(definition).absolutePath());
    if (beside.isEmpty() || !MoveReplacing(beside, definition)) {
        QFile::remove(shortcut);  // no favourite without its definition
        platform::Ui().MessageBox(this, "Parcelon", definition + "\r" + Q(engine::MessageText(25114)),
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    SetAction();
}

void TExplorer2::DFavoritClick()
{
    const QStringList chosen = FolderSelection(false);
    if (chosen.isEmpty()) {
        platform::Ui().Beep();
        return;
    }
    const QString favorites = HostFavoritesFolder();
    QStringList remembered;
    for (const QString& shortcut : chosen) {
        const QString question = "Do you want to remove \r" + WithoutExtension(shortcut) + "\r" + "from the Favorits area";
        if (platform::Ui().MessageBox(this, "Parcelon", question, platform::MsgIcon::Question, platform::mbYesNo) !=
            platform::mrYes)
            continue;
        platform::TPBShellLink link;
        link.FileName = shortcut;
        // Only our shortcuts are favourites; another file in the folder is left alone.
        if (!link.Load())
            continue;
        QFile::remove(Q(FavoriteDefinitionName(S(favorites), S(shortcut))));
        remembered << shortcut;
        // The archive goes to the trash, and only a plain file: a link to a folder takes nothing with it.
        if (IsRegularFile(link.Target)) {
            platform::FileOperation trash;
            trash.op = platform::FileOpCode::Delete;
            trash.from = {link.Target};
            trash.flags = platform::FOF_ALLOWUNDO | platform::FOF_SILENT | platform::FOF_NOCONFIRMATION;
            trash.progressTitle = "Parcelon";
            trash.owner = this;
            platform::RunFileOperation(trash);
        }
        Close1Click();
    }
    for (const QString& shortcut : remembered)
        QFile::remove(shortcut);
    Refresh1Click();
    // The favourites gone, the view has nothing left to show.
    const QStringList left =
        QDir(favorites).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    if (left.isEmpty())
        BackClick();
    QCoreApplication::processEvents();
}

void TExplorer2::UpdateFavoritsClick()
{
    Close1Click();
    if (OnZipItOn)
        OnZipItOn(3);
}

void TExplorer2::Showproperties1Click()
{
    TPropertySheet sheet(this);
    sheet.ArchiveName = Q(unzipper_->ArchiveName);
    // Compression level, folders, hidden files, move, password and multidisk are Zip's alone.
    if (unzipper_->IsLha())
        sheet.DisableZipOnlyOptions();
    platform::Ui().ExecDialog(sheet);
}

// ---- Save as ----

void TExplorer2::Saveas1Click()
{
    const QString old = Filename_->GetCaption();
    if (old.isEmpty() || !Zipper || operations::ActivityGate::RefuseCommand())
        return;
    const QFileInfo oldInfo(old);
    const QString fileName = oldInfo.fileName();
    const int dot = int(fileName.lastIndexOf('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).left(3);
    platform::FileDialogOptions options;
    options.caption = "Save as";
    options.folder = oldInfo.absolutePath();
    options.fileName = Q(ProperIfCapitals(S(dot < 0 ? fileName : fileName.left(dot))));
    options.defaultExt = extension;
    options.filter = "Archive|*" + extension;
    options.overwritePrompt = true;

    // The job format follows the archive's kind.
    std::string format;
    try {
        unzipper_->control.SetArchiveFile(S(old));
        format = JobFormatName(unzipper_->CandidateJobFormat());
    } catch (const std::exception&) {
    }
    const QString chosen = platform::Ui().SaveFile(this, options);
    if (chosen.isEmpty())
        return;
    QCoreApplication::processEvents();
    const QString target = QFileInfo(chosen).absoluteFilePath();
    const QString source = oldInfo.absoluteFilePath();
    if (target == source)
        return;
    // A name with a line break would add keys to the definitions that name it.
    if (target.contains('\n') || target.contains('\r')) {
        platform::Ui().MessageBox(this, "Parcelon", target + "\r" + Q(engine::MessageText(25139)),
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    // One move that replaces a confirmed name: the archive is under the new name and not under
    // the old one, or nothing has changed.
    if (!IsRegularFile(source) || !MoveReplacing(source, target)) {
        platform::Ui().MessageBox(this, "Parcelon", target + "\r" + Q(engine::MessageText(25114)),
                                  platform::MsgIcon::Error, platform::mbOK);
        return;
    }

    // The favourite follows: its shortcut points at the new name, and takes the new base name
    // with its definition when that is free.
    const QString favorites = HostFavoritesFolder();
    std::string loaded;
    if (ShortcutPointsTo(S(source), loaded, FavoriteShortcutName(S(favorites), S(source)))) {
        platform::TPBShellLink link;
        link.FileName = Q(loaded);
        link.Load();
        link.Target = target;
        QString definition = Q(FavoriteDefinitionName(S(favorites), loaded));
        const QString shortcut = FreeFavoriteShortcut(favorites, target, link.FileName);
        if (shortcut != link.FileName) {
            const QString renamed = Q(FavoriteDefinitionName(S(favorites), S(shortcut)));
            if (!Lexists(definition) || MoveReplacing(definition, renamed)) {
                definition = renamed;
                const QString previous = link.FileName;
                link.FileName = shortcut;
                if (link.Save())
                    QFile::remove(previous);
            } else {
                link.Save();
            }
        } else {
            link.Save();
        }
        if (Lexists(definition))
            platform::TIniFile(definition).WriteString("Location", "File", target);
    }
    // The definition beside the archive moves with it.
    const QString beside = Q(FindDefinitionBeside(S(source)));
    if (!beside.isEmpty()) {
        const QString moved = Q(DefinitionFileBeside(S(target)));
        if (MoveReplacing(beside, moved))
            platform::TIniFile(moved).WriteString("Location", "File", target);
    }
    // The job controller takes the archive under its new name, with its definition.
    Zipper->LoadDefaultFormat();
    if (!format.empty())
        Zipper->SetFormat(format);
    Zipper->ResetJob();
    Zipper->SetArchive(S(target));

    for (platform::TMRUFileList* list : {MRUFileList1_, HostMRU}) {
        if (!list)
            continue;
        list->RemoveItem(source);
        if (source != old)
            list->RemoveItem(old);
        list->AddItem(target);
        list->Save();
    }
    if (isVisible() && QFileInfo(MRUFileList1_->Items().value(0)).isFile()) {
        const QString first = MRUFileList1_->Items().value(0);
        unzipper_->SetArchive(S(first));
        ListCore(first, false, false);
    }
}
