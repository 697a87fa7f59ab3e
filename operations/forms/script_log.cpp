/*
 * Writes the script log. Each line is appended to the file named by PARCELON_LISTING_LOG, with
 * paths kept as their raw bytes. Layout reports the positions of a window's named widgets and
 * toolbar actions when called. FollowDialogs installs one application-wide event filter that logs
 * each named dialog's controls, toolbar buttons and tabs 300 ms after it is shown, and again after
 * each page change. Nothing is written while the variable is unset or empty.
 */
#include "operations/forms/script_log.h"

#include "platform/core/raw_path.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QFile>
#include <QTextStream>
#include <QToolBar>

namespace script_log {

bool Enabled() { return !qEnvironmentVariableIsEmpty("PARCELON_LISTING_LOG"); }

void Line(const QString& line)
{
    if (!Enabled())
        return;
    // Paths in the lines keep their bytes, so scripts find a name that is not UTF-8 as it is on disk.
    QFile file(qEnvironmentVariable("PARCELON_LISTING_LOG"));
    // The file is opened, appended to and closed for every line, so nothing is truncated and lines
    // build up over runs. A failed open drops the line without notice.
    if (file.open(QIODevice::Append))
        file.write(platform::PathBytes(line) + '\n');
}

int RowsInView(QAbstractItemView* view, int rows)
{
    // A missing or hidden view reports no rows.
    if (!view || !view->isVisible())
        return 0;
    // The row height is the first row's size hint, kept at least 1 so the division cannot be by
    // zero. For example, a 200-pixel viewport with 18-pixel rows fits 200 / 18 = 11 rows, capped
    // at the list's row count.
    const int rowHeight = qMax(1, view->sizeHintForRow(0));
    return qMin(rows, view->viewport()->height() / rowHeight);
}

void Layout(QWidget& window, const QStringList& widgetNames)
{
    auto place = [&window](const QString& name, QWidget* w) {
        if (!w || !w->isVisible())
            return;
        // Positions are mapped into the window's coordinates, not the widget's parent's.
        const QPoint at = w->mapTo(&window, QPoint(0, 0));
        Line(QString("geometry %1 %2 %3 %4 %5").arg(name).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()));
    };
    for (const QString& name : widgetNames)
        place(name, window.findChild<QWidget*>(name));
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->objectName().isEmpty())
                place(action->objectName(), bar->widgetForAction(action));
}

namespace {

class DialogLayoutLog : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Only named top-level dialogs are followed, and only on their Show event.
        if (dialog && event->type() == QEvent::Show && dialog->isWindow() && !dialog->objectName().isEmpty()) {
            QPointer<QDialog> shown(dialog);
            // The timer belongs to the dialog, and the guarded pointer and visibility check skip a
            // dialog that was closed or destroyed within the delay.
            QTimer::singleShot(300, dialog, [shown] {
                if (shown && shown->isVisible())
                    Log(*shown);
            });
            // A dialog with pages logs its layout again for each page shown, then "page
            // DIALOG.TABS N".
            for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
                // The property marks a tab widget that is already hooked. Without it, showing the
                // same dialog again would connect a second handler and double the page lines.
                if (tabs->property("layoutLogged").toBool())
                    continue;
                tabs->setProperty("layoutLogged", true);
                QObject::connect(tabs, &QTabWidget::currentChanged, dialog, [shown, tabs](int page) {
                    QTimer::singleShot(300, tabs, [shown, tabs, page] {
                        if (!shown || !shown->isVisible())
                            return;
                        Log(*shown);
                        Line(QString("page %1.%2 %3").arg(shown->objectName(), tabs->objectName()).arg(page));
                    });
                });
            }
        }
        // Returning false passes every event on to its target: the filter only watches.
        return false;
    }

private:
    static void Log(QDialog& dialog)
    {
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Unnamed or hidden widgets are skipped, as are the ones whose names start with "qt_".
            if (w->objectName().isEmpty() || !w->isVisible() || w->objectName().startsWith("qt_"))
                continue;
            const QPoint at = w->mapTo(&dialog, QPoint(0, 0));
            Line(QString("geometry %1.%2 %3 %4 %5 %6")
                     .arg(dialog.objectName(), w->objectName())
                     .arg(at.x())
                     .arg(at.y())
                     .arg(w->width())
                     .arg(w->height()));
        }
        // A toolbar's buttons go by the names of their actions.
        for (QToolBar* bar : dialog.findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (QWidget* button = bar->widgetForAction(action);
                    button && button->isVisible() && !action->objectName().isEmpty()) {
                    const QPoint at = button->mapTo(&dialog, QPoint(0, 0));
                    Line(QString("geometry %1.%2 %3 %4 %5 %6")
                             .arg(dialog.objectName(), action->objectName())
                             .arg(at.x())
                             .arg(at.y())
                             .arg(button->width())
                             .arg(button->height()));
                }
        // The tabs of its pages, as "geometry DIALOG.TABS:N ...".
        for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
            if (tabs->objectName().isEmpty() || !tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabBar()->tabRect(i);
                // Tab rectangles are in the tab bar's coordinates, so their corner is mapped into
                // the dialog's.
                const QPoint at = tabs->tabBar()->mapTo(&dialog, r.topLeft());
                Line(QString("geometry %1.%2:%3 %4 %5 %6 %7")
                         .arg(dialog.objectName(), tabs->objectName())
                         .arg(i)
                         .arg(at.x())
                         .arg(at.y())
                         .arg(r.width())
                         .arg(r.height()));
            }
        }
        // The "shown" line comes after all of the dialog's geometry lines, so a script waiting for
        // it finds them already written.
        Line("shown " + dialog.objectName());
    }
};

}  // namespace

void FollowDialogs()
{
    static DialogLayoutLog* log = nullptr;
    // At most one filter is installed, and only when the log is on and an application object
    // exists.
    if (!Enabled() || log || !qApp)
        return;
    log = new DialogLayoutLog;
    // Parented to the application, so it is deleted with it.
    log->setParent(qApp);
    qApp->installEventFilter(log);
}

}  // namespace script_log
