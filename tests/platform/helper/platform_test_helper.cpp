// A second process for the platform tests. Modes:
//   hammer KEY PREFIX COUNT   writes PREFIX0..PREFIX<COUNT-1> (integers) under HKEY_CURRENT_USER KEY
//   holdlock                  takes the settings file's lock, says "locked" and waits to be killed
//   second NAME MESSAGE       a second copy: exits 0 when MESSAGE reached the running copy, 4 when
//                             this turned out to be the first copy, 5 when nothing answered
//   first NAME                becomes the running copy, says "primary" and waits to be killed
//   listfolder DIR [folders]  reads DIR with the folder views' model (or the folder trees') and
//                             prints the rows it shows
#include <QApplication>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QTimer>
#include <QLockFile>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "platform/desktop/file_system_model.h"
#include "platform/core/settings_store.h"
#include "platform/desktop/single_instance.h"

// The model reads its folder in the background; the rows it shows once it has read it.
// With "folders", the folder trees' model.
int ListFolder(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool folders = argc == 4 && std::strcmp(argv[3], "folders") == 0;
  QFileSystemModel* model = folders ? platform::NewFolderTreeModel(&app) : platform::NewFileSystemModel(&app);
  if (!folders) model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &app, [&](const QString& path) {
    if (path != folder) return;
    QTimer::singleShot(0, &app, [&] {
      std::printf("%d\n", model->rowCount(model->index(folder)));
      app.quit();
    });
  });
  model->setRootPath(folder);
  QTimer::singleShot(20000, &app, [&] { app.exit(7); });
  return app.exec();
}

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "listfolder") == 0) return ListFolder(argc, argv);
  QCoreApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "hammer") == 0) {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      platform::TRegistry reg;
      if (!reg.OpenKey(QString::fromLocal8Bit(argv[2]), true)) return 2;
      reg.WriteInteger(QString::fromLocal8Bit(argv[3]) + QString::number(i), i);
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "holdlock") == 0) {
    QLockFile lock(platform::SettingsFilePath() + ".lock");
    if (!lock.tryLock(5000)) return 3;
    std::puts("locked");
    std::fflush(stdout);
    QThread::sleep(60);  // killed long before this ends
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "second") == 0) {
    platform::SingleInstance guard(QString::fromLocal8Bit(argv[2]));
    if (guard.TryBecomePrimary()) return 4;
    return guard.SendToPrimary(argv[3]) ? 0 : 5;
  }
  if (argc == 3 && std::strcmp(argv[1], "first") == 0) {
    platform::SingleInstance guard(QString::fromLocal8Bit(argv[2]));
    if (!guard.TryBecomePrimary()) return 6;
    std::puts("primary");
    std::fflush(stdout);
    QThread::sleep(60);  // killed long before this ends
    return 0;
  }
  std::fprintf(stderr, "usage: platform_test_helper hammer KEY PREFIX COUNT | holdlock | second NAME MESSAGE | first NAME | listfolder DIR [folders]\n");
  return 1;
}
