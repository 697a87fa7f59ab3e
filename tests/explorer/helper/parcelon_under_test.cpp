// Parcelon as a process for the tests: the recording explorer window prints every call on a
// line of its own, and the UI service answers as a user who backs out; the message boxes
// shown are printed at the end as "message: <text>".
#include <cstdio>

#include "explorer/program_body.h"
#include "platform/scripted_ui_service.h"
#include "../recording_explorer.h"

namespace {

ExplorerLink* MakeExplorer() {
  auto* e = new RecordingExplorer;
  e->onCall = [](const QString& c) {
    std::printf("%s\n", c.toLocal8Bit().constData());
    std::fflush(stdout);
  };
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ScriptedUiService ui;
  platform::ScopedUiService use(ui);
  const int rc = RunParcelon(argc, argv, MakeExplorer);
  for (const auto& c : ui.CallsOf(platform::ScriptedUiService::Kind::Message))
    std::printf("message: %s\n", c.text.toLocal8Bit().constData());
  return rc;
}
