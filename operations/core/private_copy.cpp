#include "operations/core/private_copy.h"
#include "platform/core/raw_path.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/core/path_parts.h"
#include "operations/core/archive_contents_model.h"
#include "operations/core/executable_guard.h"
#include "operations/core/unzipper.h"
#include "platform/core/raw_path.h"
#include "platform/core/work_folders.h"

namespace {

// A folder only the user may enter: made (0700) when missing; an existing one must be a folder
// of the user's own, not a link, and loses whatever access others had.
bool MakeFolderPrivate(const QString& folder)
{
    if (folder.isEmpty() || !platform::MakePrivateFolder(folder))
        return false;
    const QByteArray path = platform::PathBytes(folder);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), st.st_mode & 0700) == 0;
}

// A new folder inside `parent` for this run alone (0700), or none.
QString NewFolderIn(const QString& parent)
{
    QByteArray made = platform::PathBytes(QDir(parent).filePath("Copies-XXXXXX"));
    return ::mkdtemp(made.data()) ? QFile::decodeName(made) : QString();
}

// The name an entry's copy gets: the file part of its stored name, kept below the folder.
QString CopyNameOf(const std::string& stored)
{
    const std::string name = engine::StoredNamePart(RelativeStoredPath(stored));
    // A stored name keeps the bytes it is written under (a Unix-made name need not be UTF-8).
    return name.empty() || name == "." || name == ".." ? QString() : platform::PathFromBytes(name);
}

}  // namespace

std::string EntrySpecOf(const TArchiveRow& row) { return row.StoredName.empty() ? row.Path + row.Name : row.StoredName; }

TPrivateCopies TakePrivateCopies(TUnzipper& u, const TPrivateCopyRequest& request)
{
    TPrivateCopies result;
    const QString folder =
        !MakeFolderPrivate(request.Folder) ? QString() : request.OwnFolder ? NewFolderIn(request.Folder) : request.Folder;
    if (folder.isEmpty()) {
        result.Outcome.TargetRefused = true;
        return result;
    }
    result.Folder = folder;
    const bool one = !request.Entry.empty();
    QString expected;
    if (one) {
        const QString name = CopyNameOf(request.Entry);
        if (name.isEmpty()) {
            result.Outcome.Failed = 1;
            return result;
        }
        expected = QDir(folder).filePath(name);
        const QByteArray old = platform::PathBytes(expected);
        struct stat st;
        if (::lstat(old.constData(), &st) == 0 && (S_ISLNK(st.st_mode) || S_ISREG(st.st_mode)))
            ::unlink(old.constData());
    }
    TExtractRequest extract;
    extract.Selection = u.SelectionOf(one ? 3 : 1, request.Entry);
    extract.Target = platform::PathStdString(folder);
    extract.OverwriteMode = 0;
    extract.UseStoredFolders = false;
    extract.Silent = !request.ShowProgress;
    result.Outcome = u.ExtractTo(extract);

    // The one entry's copy is the file at its name, or the file the run wrote directly in the
    // folder when the reader named it otherwise (an entry without a stored name).
    const bool atItsName = one && result.Outcome.Wrote(platform::PathStdString(expected));
    const QString inFolder = QFileInfo(folder).absoluteFilePath();
    for (const std::string& written : result.Outcome.Written) {
        const QString file = platform::PathFromBytes(written);
        const bool theCopy = one && (atItsName ? file == expected : QFileInfo(file).absolutePath() == inFolder);
        // Whether it is a program is noted before its exec bits go.
        const bool executable = theCopy && guard::IsExecutableFile(file);
        // A copy that cannot be made private is never handed out.
        if (!guard::MakePrivateCopy(file) || !theCopy)
            continue;
        result.Copy = file;
        result.Executable = executable;
    }
    if (request.OwnFolder && result.Outcome.Written.empty())
        QDir(folder).removeRecursively();
    return result;
}
