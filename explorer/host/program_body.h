#pragma once
#include <QStringList>
#include <memory>

class TForm1;
class TSplash;

// The command line of Parcelon, after start-up: no parameter shows the explorer on its start
// folder; otherwise every parameter becomes a full path and, when the first is an archive, it
// is listed; any other list is packed into a new temporary archive. The window is shown.
void HandleCommandLine(TForm1& host, const QStringList& params);

// The splash window of the start-up, centred on the screen and shown at once.
std::unique_ptr<TSplash> ShowSplash();

// The tip of the day at start (Tip "Mode"): shown when "Yes"; the answer decides the next start.
void TipOfTheDayAtStart(TForm1& host);

class ExplorerLink;

// The whole program: single copy, windows, start-up, command line, event loop. makeExplorer
// makes the main window (tests give their own).
int RunParcelon(int argc, char** argv, ExplorerLink* (*makeExplorer)());
