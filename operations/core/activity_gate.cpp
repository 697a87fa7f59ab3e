/*
 * Tracks nested archive activities with a shared depth and the innermost activity's kind. A Token
 * enters only when Hosts lets its activity run inside the current innermost one, and its
 * destructor restores the outer kind. Busy also reports an open progress window or an engine run.
 */
#include "operations/core/activity_gate.h"

#include "engine/core/components.h"
#include "operations/core/run_windows.h"
#include "platform/core/ui_service.h"

namespace operations {

namespace {

// These are shared by all tokens; g_innermost has no meaning while g_depth is 0.
int g_depth = 0;
TActivity g_innermost = TActivity::Job;

bool Hosts(TActivity outer, TActivity inner)
{
    switch (outer) {
    case TActivity::Schedule:
    case TActivity::Console:
    case TActivity::Command:
        // A driving run hosts jobs, extractions and listings, but not another driving run.
        return inner == TActivity::Job || inner == TActivity::Extraction || inner == TActivity::Listing;
    case TActivity::Job:
        // A delete lists the archive and keeps copies of what it takes out.
        return inner == TActivity::Listing || inner == TActivity::Extraction;
    default:
        return false;
    }
}

}  // namespace

bool ActivityGate::Busy()
{
    return g_depth > 0 || StatusformOpen() || engine::EngineRunGuard::Busy();
}

void ActivityGate::SayRefused(TActivity refused)
{
    // A job keeps the words its users know; every other run says it the same way.
    const char* text = refused == TActivity::Job ? "Please wait: another archive job is running."
                                                 : "Please wait: another archive operation is running.";
    platform::Ui().MessageBox(nullptr, "Parcelon", text, platform::MsgIcon::Information, platform::mbOK);
}

bool ActivityGate::RefuseCommand()
{
    if (!Busy())
        return false;
    SayRefused(TActivity::Command);
    return true;
}

ActivityGate::Token::Token(TActivity activity) : activity_(activity)
{
    // While the engine runs on its own, the token stays unentered and its destructor does nothing.
    if (engine::EngineRunGuard::Busy())
        return;
    if (g_depth > 0 && !Hosts(g_innermost, activity))
        return;
    // The restore in the destructor is right only when tokens are destroyed in reverse order of
    // entry.
    outer_ = g_innermost;
    g_innermost = activity;
    ++g_depth;
    entered_ = true;
}

ActivityGate::Token::~Token()
{
    if (!entered_)
        return;
    --g_depth;
    g_innermost = outer_;
}

}  // namespace operations
