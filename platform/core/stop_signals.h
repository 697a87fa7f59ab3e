#pragma once
// Signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP; SIGPIPE for the command-line
// drivers) cancel the running archive work, as the command-line drivers do: the engines and the
// zip library see the request at their next check, drop their work files and leave the old
// archive as it was. Without a handler such a signal would end the program at once and leave
// the work files beside the archive.
#include <functional>
#include <initializer_list>

namespace platform {

// Installs the handler for the signals `which`. With `quit`, it is called on the thread of the Qt event
// loop once that loop runs again (the program then ends in its own time).
void CatchStopSignals(std::initializer_list<int> which, std::function<void()> quit = {});

}  // namespace platform
