/*
 * Asks a file manager on the session bus, through org.freedesktop.FileManager1, to show item
 * properties or to open folders. Both public calls go through Call, which turns the paths into
 * encoded file URIs and waits for the reply.
 */
#include "platform/desktop/file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

namespace platform {

namespace {

const QString kService = "org.freedesktop.FileManager1";

bool Call(const char* method, const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only an already registered owner is asked, so no service is activated.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value())
        return false;
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, "/org/freedesktop/FileManager1", kService, method);
    // The second argument is the startup id, which is sent empty.
    message << uris << QString();
    // This blocks for up to 5000 ms, and an error reply or a timeout gives false.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool FileManagerShowItemProperties(const QStringList& paths) { return Call("ShowItemProperties", paths); }
bool FileManagerShowFolders(const QStringList& folders) { return Call("ShowFolders", folders); }

}  // namespace platform
