/*
 * Keeps the one installed IRunWindows in a function-local static pointer and routes every
 * status-window and password call through RunWindows(). When nothing is installed, RunWindows()
 * falls back to a default IRunWindows whose members do nothing.
 */
#include "operations/core/run_windows.h"

namespace {

// Returned by reference so that InstallRunWindows can assign through it; the static is initialised
// on first use, before any installation.
IRunWindows*& Installed()
{
    static IRunWindows* installed = nullptr;
    return installed;
}

}  // namespace

IRunWindows& RunWindows()
{
    static IRunWindows none;
    IRunWindows* w = Installed();
    return w ? *w : none;
}

void InstallRunWindows(IRunWindows* windows) { Installed() = windows; }

void OpenStatusform(bool creating, const QString& archive, const QString& firstEntry, bool hidden,
                    std::function<void()> cancel)
{
    RunWindows().OpenStatus(creating, archive, firstEntry, hidden, std::move(cancel));
}

void FreeStatusform() { RunWindows().CloseStatus(); }
bool StatusformOpen() { return RunWindows().StatusOpen(); }
void StatusEntry(const QString& entry) { RunWindows().StatusEntry(entry); }
void StatusPercent(int percent) { RunWindows().StatusPercent(percent); }
void StatusEntryAt(const QString& entry, int percent) { RunWindows().StatusEntryAt(entry, percent); }
void HideStatusform() { RunWindows().HideStatus(); }
void ShowStatusform() { RunWindows().ShowStatus(); }
void RepaintStatusform() { RunWindows().RepaintStatus(); }
std::optional<QString> AskRunPassword(bool clear) { return RunWindows().AskPassword(clear); }
