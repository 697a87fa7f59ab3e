/*
 * Sets the wait cursor for as long as a WaitCursor lives and restores it when it is destroyed, but
 * only when the running application is a QApplication.
 */
#include "operations/wait_cursor.h"

#include <QApplication>

bool HasWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

WaitCursor::WaitCursor() : on_(HasWindows())
{
    if (on_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (on_)
        QApplication::restoreOverrideCursor();
}
