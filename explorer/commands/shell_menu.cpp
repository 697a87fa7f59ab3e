// View > "Shell context menu": the file-manager verbs switched on and off from the window.
#include "explorer/window/explorer_window.h"
#include "explorer/host/shell_integration.h"
#include "explorer/host/shell_registration.h"
#include "platform/core/ui_service.h"

#include <QAction>

void TExplorer2::WireShellMenu()
{
    auto* item = findChild<QAction*>("shell");
    // The item's own toggle is the new state the handler works from.
    connect(item, &QAction::triggered, this, [this] { shellClick(); });
    wired_.insert("shell");
}

void TExplorer2::shellClick()
{
    auto* item = findChild<QAction*>("shell");
    const bool wanted = item->isChecked();
    const bool state = SwitchShellMenu(wanted);
    item->setChecked(state);
    if (state != wanted)
        platform::Ui().MessageBox(this, "Parcelon", "File " + shell::ServiceMenuFile() + " can not be written",
                                  platform::MsgIcon::Error, platform::mbOK);
}
