/*
 * Decides whether a file taken out of an archive or a download could run when opened, and gets a
 * copy ready to be opened. IsExecutableFile tries cheap tests first and stops at the first that
 * says yes: the mode's exec bits, the name's extension, the first bytes, then the MIME database by
 * name and by content. PrepareCopyToOpen calls it before MakePrivateCopy strips the exec bits, and
 * asks the user only after that.
 */
#include "operations/core/executable_guard.h"
#include "platform/core/raw_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"

namespace guard {

namespace {

// MIME types whose files run when opened, with every type derived from them.
const QSet<QString>& ExecutableTypes()
{
    static const QSet<QString> types = {
        "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
        "application/x-elf", "application/x-shellscript", "application/x-csh", "application/x-perl",
        "text/x-python", "text/x-python3", "application/x-ruby", "application/x-desktop",
        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-dosexec",
        "application/x-ms-ne-executable", "application/x-msi", "application/x-ms-shortcut",
        "application/x-bat", "application/x-java-archive", "application/x-appimage",
        "application/vnd.appimage", "application/x-executable-script",
    };
    return types;
}

// Names that Windows, DOS or a desktop run by their extension alone.
const QSet<QString>& ExecutableExtensions()
{
    static const QSet<QString> extensions = {
        "exe", "com", "bat", "cmd", "pif", "scr", "msi", "desktop", "sh", "bash", "csh", "ksh", "zsh",
        "run", "appimage", "jar", "py", "pl", "rb", "vbs", "ps1",
    };
    return extensions;
}

// The first bytes of the file, as opening it would find them (a link is followed, as an
// opener would; a FIFO never blocks).
QByteArray Head(const QString& path)
{
    // At most 64 bytes are read, and the buffer is cut to what read returned, so a failed or empty
    // read gives an empty array that matches no prefix test.
    QByteArray bytes(64, '\0');
    // O_NONBLOCK keeps open and read from waiting on a FIFO; a failed open gives an empty head,
    // not an error.
    const int fd = ::open(platform::PathBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    const ssize_t got = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()));
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<int>(got) : 0);
    return bytes;
}

bool ExecutableMime(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    if (ExecutableTypes().contains(type.name()))
        return true;
    // A type the list does not name still counts through any listed ancestor.
    for (const QString& parent : type.allAncestors())
        if (ExecutableTypes().contains(parent))
            return true;
    return false;
}

}  // namespace

bool IsExecutableFile(const QString& path)
{
    struct stat st;
    // stat follows links, so a link is judged by its target; anything but a regular file, a
    // missing one included, is never executable.
    if (::stat(platform::PathBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return true;
    if (ExecutableExtensions().contains(QFileInfo(path).suffix().toLower()))
        return true;
    const QByteArray head = Head(path);
    // The ELF magic, a "#!" interpreter line and the DOS "MZ" header in either byte order.
    if (head.startsWith("\x7f" "ELF") || head.startsWith("#!") || head.startsWith("MZ") || head.startsWith("ZM"))
        return true;
    if (head.startsWith("[Desktop Entry]"))
        return true;
    const QMimeDatabase db;
    return ExecutableMime(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension))
           || ExecutableMime(db.mimeTypeForData(head));
}

QString ExecutableQuestion(const QString& path)
{
    return "\"" + QFileInfo(path).fileName() + "\" is a program or a script: opening it may run it.\n"
           "Do you want to open it anyway ?";
}

bool AskToOpenExecutable(QWidget* owner, const QString& path)
{
    return platform::Ui().MessageBox(owner, "Parcelon", ExecutableQuestion(path), platform::MsgIcon::Warning,
                                     platform::mbYesNo, platform::mbNo)
           == platform::mrYes;
}

bool MakePrivateCopy(const QString& path)
{
    // With O_NOFOLLOW, open fails on a link at the name, so the mode change never lands on a
    // link's target.
    const int fd = ::open(platform::PathBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // fstat and fchmod act on the opened descriptor, so the check and the change mean the same
    // file; a mode already exactly 0600 (the 07777 mask includes the special bits) is left alone,
    // and any failure leaves ok false.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                    && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

bool PrepareCopyToOpen(QWidget* owner, const QString& path)
{
    // This must come first, because MakePrivateCopy clears the exec bits that the first test
    // reads.
    const bool executable = IsExecutableFile(path);
    if (!MakePrivateCopy(path))
        return false;
    // A copy that is not executable opens without a question.
    return !executable || AskToOpenExecutable(owner, path);
}

}  // namespace guard
