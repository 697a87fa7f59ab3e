// Parcelon as a process for the tests: the recording explorer window prints every call on a
// line of its own, and the UI service answers as a user who backs out; the message boxes
// shown are printed at the end as "message: <text>", the first form asked prints "asked <name>".
// Windows of the program's own that appear print "shown <name>", "hidden <name>" when they go,
// and after the window comes forward "running with <names>" lists those
// still visible.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "explorer/host/program_body.h"
#include "platform/desktop/scripted_ui_service.h"
#include "../recording_explorer.h"

namespace {

void Print(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

class ShownWindows : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && widget && widget->isWindow() &&
        !widget->objectName().isEmpty())
      Print((event->type() == QEvent::Show ? "shown " : "hidden ") + widget->objectName());
    return false;
  }
};

ExplorerLink* MakeExplorer() {
  qApp->installEventFilter(new ShownWindows);
  auto* e = new RecordingExplorer;
  e->onCall = [](const QString& c) {
    Print(c);
    // The window comes forward last in the start-up; what is left shows once the loop runs.
    if (c == "Restore")
      QTimer::singleShot(0, qApp, [] {
        QStringList visible;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible()) visible << w->objectName();
        Print("running with " + visible.join(','));
      });
  };
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ScriptedUiService ui;
  platform::ScopedUiService use(ui);
  ui.AnswerDialog([](QDialog& form) {
    Print("asked " + form.objectName());
    return int(platform::mrCancel);
  });
  const int rc = RunParcelon(argc, argv, MakeExplorer);
  for (const auto& c : ui.CallsOf(platform::ScriptedUiService::Kind::Message))
    std::printf("message: %s\n", c.text.toLocal8Bit().constData());
  return rc;
}
