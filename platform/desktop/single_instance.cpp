#include "platform/desktop/single_instance.h"
#include "platform/core/raw_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "platform/core/settings_store.h"

namespace platform {

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockFilePath() const { return SettingsFolder() + "/" + name_ + ".instance.lock"; }

QString SingleInstance::ServerName() const {
  // Socket paths are short; the settings folder goes in as a digest.
  const QByteArray digest =
      QCryptographicHash::hash(platform::PathBytes(SettingsFolder()), QCryptographicHash::Sha256).toHex().left(16);
  return QString("%1-%2-%3").arg(name_).arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::TryBecomePrimary() {
  if (server_) return true;
  QDir().mkpath(SettingsFolder());
  lock_ = std::make_unique<QLockFile>(LockFilePath());
  lock_->setStaleLockTime(0);  // only a dead owner makes it stale, never its age
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(ServerName());  // a socket left by a crashed copy
  RemoveStaleSockets();
  if (!server_->listen(ServerName())) {
    // The lock is ours, so we are the running copy even without a socket.
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
  return true;
}

void SingleInstance::RemoveStaleSockets() const {
  // A copy ended by a signal leaves its socket in the temporary folder, under a name made from
  // its own settings folder: the sockets of this program and user that nobody listens on any
  // more are removed. A live copy answers the probe and keeps its socket.
  const QString prefix = QString("%1-%2-").arg(name_).arg(::getuid());
  const QDir temp(QDir::tempPath());
  for (const QString& entry : temp.entryList({prefix + "*"}, QDir::System | QDir::Files | QDir::Hidden)) {
    const QString path = temp.filePath(entry);
    struct stat st{};
    if (::lstat(platform::PathBytes(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
      continue;
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(200)) {
      probe.abort();
      continue;
    }
    if (probe.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(path);
  }
}

void SingleInstance::Accept() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
      // One message per connection, ended by a newline.
      if (!s->canReadLine()) return;
      QByteArray line = s->readLine();
      line.chop(1);
      s->write("ok\n");
      s->flush();
      emit Activated(QByteArray::fromBase64(line));
    });
  }
}

bool SingleInstance::SendToPrimary(const QByteArray& message, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (socket.waitForConnected(500)) {
      socket.write(message.toBase64() + "\n");
      socket.flush();
      const int left = std::max(100, int(timeoutMs - clock.elapsed()));
      while (!socket.canReadLine() && socket.waitForReadyRead(left)) {
      }
      return socket.canReadLine() && socket.readLine().startsWith("ok");
    }
    QThread::msleep(50);  // the running copy is still starting: try again
  }
  return false;
}

}  // namespace platform
