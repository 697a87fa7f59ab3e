#include "platform/core/folder_alias.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHash>
#include <QMutex>

#include "platform/core/raw_path.h"

namespace platform {

namespace {

const QString kAliasPrefix = QStringLiteral("/proc/self/fd/");

struct Alias {
    int fd = -1;
    QString folder;  // real path, held bytes
};

// Folder models read on their own threads: the table is shared.
QMutex& Lock()
{
    static QMutex lock;
    return lock;
}

// Real path -> alias, and the alias's handle -> real path. Handles stay open for the program's
// life (a few, one per such folder shown); one whose folder was renamed or removed is replaced.
QHash<QString, Alias>& ByFolder()
{
    static QHash<QString, Alias> table;
    return table;
}

bool SameFolder(int fd, const QByteArray& path)
{
    struct stat held {}, now {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &now) == 0 && held.st_dev == now.st_dev
        && held.st_ino == now.st_ino;
}

}  // namespace

QString FolderAlias(const QString& folder)
{
    if (!HoldsRawBytes(folder))
        return folder;
    const QByteArray bytes = PathBytes(folder);
    QMutexLocker locked(&Lock());
    auto& table = ByFolder();
    if (auto it = table.find(folder); it != table.end()) {
        if (SameFolder(it->fd, bytes))
            return kAliasPrefix + QString::number(it->fd);
        ::close(it->fd);
        table.erase(it);
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folder;
    table.insert(folder, {fd, folder});
    return kAliasPrefix + QString::number(fd);
}

QString RealPathOf(const QString& path)
{
    if (!path.startsWith(kAliasPrefix))
        return path;
    const qsizetype end = path.indexOf('/', kAliasPrefix.size());
    bool number = false;
    const int fd = path.mid(kAliasPrefix.size(), end < 0 ? -1 : end - kAliasPrefix.size()).toInt(&number);
    if (!number)
        return path;
    QMutexLocker locked(&Lock());
    for (const Alias& alias : std::as_const(ByFolder()))
        if (alias.fd == fd)
            return end < 0 ? alias.folder : alias.folder + path.mid(end);
    return path;
}

}  // namespace platform
