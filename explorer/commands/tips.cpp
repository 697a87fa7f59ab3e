// The tip of the day on demand (Help > Tips) and the dialog it shares with the start-up.
#include "explorer/window/explorer_window.h"
#include "explorer/forms/tip_of_the_day.h"
#include "operations/forms/script_log.h"
#include "platform/core/ui_service.h"

#include <QRandomGenerator>

void TExplorer2::ShowTipOfTheDay()
{
    const QStringList tips = TipsOfTheDay();
    const int first = tips.isEmpty() ? 0 : int(QRandomGenerator::global()->bounded(int(tips.size())));
    // At start-up the window is not shown yet: the dialog stands on its own then.
    TTipOfTheDay dialog(tips, first, isVisible() ? this : nullptr);
    dialog.SetShowAtStartup(TipsAtStartup);
    if (script_log::Enabled()) {
        script_log::Line("tip " + QString::number(dialog.Current() + 1));
        connect(&dialog, &TTipOfTheDay::TipShown, &dialog,
                [](int index) { script_log::Line("tip " + QString::number(index + 1)); });
    }
    platform::Ui().ExecDialog(dialog);
    TipsAtStartup = dialog.ShowAtStartup();
}

void TExplorer2::IDEAClick()
{
    TipsAtStartup = TipModeOn();
    ShowTipOfTheDay();
    WriteTipMode(TipsAtStartup);
}
