#include "operations/core/wait_cursor.h"

#include <QCoreApplication>

#include "operations/core/run_windows.h"

bool HasWindows()
{
    // Asked by class name: the controllers know the core application only.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

WaitCursor::WaitCursor() : on_(HasWindows())
{
    if (on_)
        RunWindows().SetWaitCursor(true);
}

WaitCursor::~WaitCursor()
{
    if (on_)
        RunWindows().SetWaitCursor(false);
}
