#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

// One running copy per user and settings folder. The first copy takes a lock file (a lock left
// by a crashed copy is broken, since its process is gone) and listens on a local socket; a
// later copy finds the lock taken and sends its message over the socket, which the first copy
// reports with Activated so that it can come forward.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: the program's name ("parcelon"); the lock and the socket are named from it and
  // from the settings folder, so tests with their own settings folders never meet.
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is now the running copy (lock taken, socket listening).
  bool TryBecomePrimary();
  // From a second copy: hands message to the running copy; true when it was delivered.
  // Waits at most timeoutMs (the running copy may still be starting).
  bool SendToPrimary(const QByteArray& message, int timeoutMs = 5000);

  QString LockFilePath() const;
  QString ServerName() const;

 signals:
  void Activated(const QByteArray& message);

 private:
  void Accept();
  void RemoveStaleSockets() const;
  QString name_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace platform
