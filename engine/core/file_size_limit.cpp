/*
 * An empty SIGXFSZ handler turns a write past the size limit into an EFBIG failure.
 */
#include "engine/core/file_size_limit.h"

#include <signal.h>

namespace engine {

namespace {
void OnFileSizeLimit(int) {}
}  // namespace

void FailWritesPastFileSizeLimit() {
  struct sigaction sa {};
  sa.sa_handler = OnFileSizeLimit;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace engine
