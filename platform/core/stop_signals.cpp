#include "platform/core/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "engine/core/entry_sink.h"
#include "engine/core/file_size_limit.h"

namespace platform {

namespace {

int g_wake[2] = {-1, -1};  // the handler's byte reaches the event loop through this pipe

void OnStopSignal(int sig) {
  engine::RequestCancel();
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
  }
}

}  // namespace

void CatchStopSignals(std::initializer_list<int> which, std::function<void()> quit) {
  if (quit && g_wake[0] < 0 && QCoreApplication::instance() && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    auto* notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
      char bytes[16];
      while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
      }
      quit();
    });
  }
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : which) ::sigaction(sig, &sa, nullptr);
  // A write past the file-size limit fails as a write error instead of ending the program.
  engine::FailWritesPastFileSizeLimit();
}

}  // namespace platform
