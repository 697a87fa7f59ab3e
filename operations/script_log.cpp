/*
 * Writes plain-text trace lines to a file named by an environment variable, and only while that
 * variable is non-empty. Enabled gates every write, and Line reopens the file for each line.
 * Layout, and the dialog filter that FollowDialogs installs once for the whole application, record
 * widget positions and sizes as "geometry" lines relative to their window. A followed dialog ends
 * its block with a "shown" line.
 */
#include "operations/script_log.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QTextStream>
#include <QToolBar>

namespace script_log {

bool Enabled() { return !qEnvironmentVariableIsEmpty("PARCELON_LISTING_LOG"); }

// Appends one line per call, so lines from separate calls build up in the file; if the file cannot
// be opened, the line is dropped without notice.
void Line(const QString& line)
{
    if (!Enabled())
        return;
    QFile file(qEnvironmentVariable("PARCELON_LISTING_LOG"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << line << '\n';
}

// Estimates how many of `rows` fit in the viewport, taking row 0's size hint as every row's
// height; a height below 1 counts as 1, so nothing divides by zero. For example, a 200-pixel
// viewport with 18-pixel rows and 50 rows gives min(50, 11) = 11.
int RowsInView(QAbstractItemView* view, int rows)
{
    if (!view || !view->isVisible())
        return 0;
    const int rowHeight = qMax(1, view->sizeHintForRow(0));
    return qMin(rows, view->viewport()->height() / rowHeight);
}

// Names that match no child, and hidden widgets, produce no line; toolbar actions are logged only
// when the action itself has an object name.
void Layout(QWidget& window, const QStringList& widgetNames)
{
    auto place = [&window](const QString& name, QWidget* w) {
        if (!w || !w->isVisible())
            return;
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
        // Only named top-level dialogs are followed. The timer's context and the QPointer drop the
        // callback if the dialog is destroyed within the 300 ms, and a dialog hidden by then logs
        // nothing.
        if (dialog && event->type() == QEvent::Show && dialog->isWindow() && !dialog->objectName().isEmpty()) {
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(300, dialog, [shown] {
                if (shown && shown->isVisible())
                    Log(*shown);
            });
        }
        // Every event still reaches its target; the filter only watches.
        return false;
    }

private:
    static void Log(QDialog& dialog)
    {
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Unnamed, hidden and "qt_"-prefixed internal children are skipped; each line joins
            // the dialog's name and the widget's name with a dot.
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
        Line("shown " + dialog.objectName());
    }
};

}  // namespace

void FollowDialogs()
{
    // The static pointer turns later calls into no-ops, so the filter is installed at most once;
    // the application object owns it and deletes it.
    static DialogLayoutLog* log = nullptr;
    if (!Enabled() || log || !qApp)
        return;
    log = new DialogLayoutLog;
    log->setParent(qApp);
    qApp->installEventFilter(log);
}

}  // namespace script_log
