// The real program body with scripted answers (every question answered with its first button)
// and without the event loop: tests start it as a process with a command line and read what it
// said on its standard output, one "message CAPTION|TEXT" line per message box and one "dialog
// NAME" line per form it showed, then "status N". The first form is shown before it is
// cancelled, and its name and folder fields, when it has them, are said as "field NAME|TEXT".
#include <cstdio>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "platform/desktop/scripted_ui_service.h"
#include "viewer/program_body.h"

int main(int argc, char** argv)
{
    platform::ScriptedUiService ui;
    platform::ScopedUiService scoped(ui);
    ui.AnswerDialog([](QDialog& dialog) {
        dialog.show();
        if (auto* name = dialog.findChild<QLineEdit*>("Edit1"))
            std::printf("field Edit1|%s\n", qPrintable(name->text()));
        if (auto* folder = dialog.findChild<QComboBox*>("Path"))
            std::printf("field Path|%s\n", qPrintable(folder->currentText()));
        dialog.hide();
        return int(platform::mrCancel);
    });
    const int status = Peekwindow::RunParcelpeek(argc, argv, false);
    for (const auto& call : ui.calls) {
        if (call.kind == platform::ScriptedUiService::Kind::Message)
            std::printf("message %s|%s\n", qPrintable(call.caption), qPrintable(call.text));
        else if (call.kind == platform::ScriptedUiService::Kind::Dialog)
            std::printf("dialog %s\n", qPrintable(call.text));
    }
    std::printf("status %d\n", status);
    return 0;
}
