#include "explorer/host/program_body.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "explorer/host/application_exceptions.h"
#include "explorer/forms/console_form.h"
#include "explorer/host/explorer_link.h"
#include "explorer/host/host_form.h"
#include "explorer/host/system_hot_keys.h"
#include "explorer/forms/tip_of_the_day.h"
#include "explorer/forms/settings_sheet.h"
#include "explorer/forms/splash_window.h"
#include "engine/core/entry_sink.h"
#include "platform/core/raw_path.h"
#include "platform/core/stop_signals.h"
#include "platform/desktop/single_instance.h"
#include "platform/core/ui_service.h"

void HandleCommandLine(TForm1& host, const QStringList& params) {
  ExplorerLink* explorer = host.Explorer();
  if (!explorer) return;
  if (params.isEmpty()) {
    host.ShowFolder();
    explorer->Restore();
    return;
  }
  QStringList full;
  for (const QString& p : params) full << (p.isEmpty() ? QString() : QFileInfo(p).absoluteFilePath());
  const QString& first = full.first();
  const bool listed = !first.isEmpty() && !platform::PathIsFolder(first) && explorer->OpenArchive(first);
  if (!listed) explorer->PackFiles(full);
  explorer->Restore();
}

std::unique_ptr<TSplash> ShowSplash() {
  auto splash = std::make_unique<TSplash>();
  splash->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect placed(QPoint(), splash->size());
    placed.moveCenter(screen->availableGeometry().center());
    splash->move(placed.topLeft());
  }
  splash->show();
  QApplication::processEvents();
  return splash;
}

void TipOfTheDayAtStart(TForm1& host) {
  const bool show = TipModeOn();
  const bool on = host.Explorer() ? host.Explorer()->TipAtStart(show) : show;
  WriteTipMode(on);
}

namespace {

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int RunParcelon(int argc, char** argv, ExplorerLink* (*makeExplorer)()) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "parcelon: no desktop session (DISPLAY or WAYLAND_DISPLAY is not set)\n");
    return 1;
  }
  TParcelonApplication app(argc, argv);
  QApplication::setApplicationName("Parcelon");
  // Hidden to the notification area the window is no closed window: the program ends when the
  // explorer window closes (TForm1 watches it) or on Exit, never because a dialog closed last.
  QApplication::setQuitOnLastWindowClosed(false);
  // Asked to stop, a running job is cancelled (its work files go) and the program ends.
  platform::CatchStopSignals({SIGINT, SIGTERM, SIGHUP}, [] { QCoreApplication::exit(0); });

  platform::SingleInstance single("parcelon");
  if (!single.TryBecomePrimary()) {
    platform::Ui().MessageBox(nullptr, "Parcelon", "\"Parcelon\" was already started...", platform::MsgIcon::Information,
                              platform::mbOK);
    single.SendToPrimary("activate");
    return 0;
  }

  std::unique_ptr<ExplorerLink> explorer(makeExplorer());
  // The splash stands from here until the command line has been handled (the association
  // question hides it).
  std::unique_ptr<TSplash> splash = ShowSplash();
  auto host = std::make_unique<TForm1>(explorer.get());
  host->Splash = splash.get();
  QObject::connect(&single, &platform::SingleInstance::Activated, host.get(), [&] { host->Parcelnav1Click(); });
  host->OnCommandLine = [h = host.get()] { OpenCommandConsole(*h); };
  host->OnCreateNew = [h = host.get()] { ShowNewArchiveDialog(*h); };
  host->OnProperties = [h = host.get()] { ShowSettingsSheet(*h); };
  if (explorer)
    explorer->SetHostHooks(host->MRUFileList1, [h = host.get()] { h->Stop(); }, [h = host.get()] { h->Start(); });
  if (explorer) AddCommandConsoleShortcut(*host, explorer->Window());
  if (explorer) AddPropertiesShortcut(*host, explorer->Window());
  try {
    host->FormCreate();
    host->Scan();  // the favourites due for an update
    TipOfTheDayAtStart(*host);
  } catch (const std::exception& e) {
    platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromLocal8Bit(e.what()), platform::MsgIcon::Error,
                              platform::mbOK);
    return 1;
  }
  // The words as bytes: Qt's own list reads a name that is not UTF-8 as another name.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << platform::PathFromBytes(argv[i]);
  HandleCommandLine(*host, args);
  splash.reset();
  QApplication::processEvents();
  // A stop asked for during the start-up dialogs ends the program here.
  const int rc = engine::CancelRequested() ? 0 : QApplication::exec();
  host.reset();
  explorer.reset();
  return rc;
}
