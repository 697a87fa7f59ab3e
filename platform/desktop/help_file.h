#pragma once
// The program's help file, "Parcelonhelp.html" beside the programs: a short manual whose
// sections are named after the help contexts of the windows and dialogs ("context-3" ...).
#include <QString>

class QWidget;

namespace platform {

// The folder holding "parcelon" and "parcelpeek": $PARCELON_PROGRAM_DIR when set, else the
// running program's folder.
QString ProgramFolder();
QString HelpFilePath();
// The section of a help context: "context-N"; "" for 0, the top of the file (its contents).
QString HelpSection(int context);

// Opens the help file at a help context's section with the launcher. A missing file, or one that
// no program could be started for, is said in a message box owned by owner.
bool ShowHelp(QWidget* owner, int context);

// Gives a window its help context: F1 inside it, and the caption's help button where the window
// manager offers one, open the help file at that section.
void SetHelpContext(QWidget* window, int context);

}  // namespace platform
