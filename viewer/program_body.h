#pragma once
#include <QStringList>

namespace Peekwindow {

class TExplorer2;

// What Parcelpeek does with its command line (the words as the desktop passed them): nothing
// opens the window empty; an archive is listed; other files are packed into a new temporary
// archive beside them, a folder into an archive inside it, and that archive is listed; an empty
// file with an archive's extension is removed and the new-archive dialog proposes its name.
// Answers false when the name cannot be processed (the caller says so and ends).
bool HandleViewerCommandLine(TExplorer2& window, const QStringList& words);

// The whole program: the window, the command line, then the event loop until the window closes
// (tests that check only the command line's outcome leave the loop out).
int RunParcelpeek(int argc, char** argv, bool runLoop = true);

}  // namespace Peekwindow
