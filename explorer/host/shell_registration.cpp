/*
 * Turns the file-manager verbs on or off and records the outcome as Shell "Menu"; the menu switch
 * also records it as the association's Default, with Ask its opposite, and registers the file
 * types when on.
 */
#include "explorer/host/shell_registration.h"

#include "explorer/host/shell_integration.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"

#include <QFileInfo>

bool SetShellVerbs(bool on)
{
    const bool done = on ? shell::RegisterVerbs() : shell::UnregisterVerbs();
    // A partial registration is undone; the recorded state is then whether any service menu file
    // still exists.
    if (on && !done)
        shell::UnregisterVerbs();  // never some of the verbs without the others
    bool state = done && on;
    if (!done)
        for (const QString& file : shell::ServiceMenuFiles())
            state = state || QFileInfo::exists(file);
    platform::TRegistry reg(platform::HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Shell"), true);
    reg.WriteBool("Menu", state);
    return state;
}

bool SwitchShellMenu(bool on)
{
    const bool state = SetShellVerbs(on);
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    reg.OpenKey(kAssociationKey, true);
    reg.WriteBool("Default", state);
    reg.WriteBool("Ask", !state);
    if (state)
        shell::RegisterFileTypes();
    return state;
}
