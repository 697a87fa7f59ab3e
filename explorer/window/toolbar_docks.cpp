// The four places a toolbar docks: the top and the bottom of the window, above the folder list
// (Dock971) and above the contents list (Dock973). Each list's pane is a main window of its own,
// so a toolbar let go over a pane is moved into that pane's top area; which toolbars sit in the
// panes is saved with the window's toolbar state.
#include "explorer/window/explorer_window.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "platform/core/settings_store.h"

namespace {

const char* const kToolbars[] = {"FilesTb", "Toolstb", "HelpTb", "Foldertb", "Archivetb"};

// Watches the toolbars for the end of a drag: one left floating is docked where it was let go.
class ToolbarDrops : public QObject {
public:
    explicit ToolbarDrops(TExplorer2& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        QPointer<QToolBar> bar = qobject_cast<QToolBar*>(watched);
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // After the toolbar's own handling, which docks it where its window takes it.
        QTimer::singleShot(0, &window_, [this, bar, at] {
            if (bar && bar->isFloating())
                window_.DockToolbar(bar, at);
        });
        return false;
    }

private:
    TExplorer2& window_;
};

}  // namespace

void TExplorer2::WireToolbarDocks()
{
    auto* drops = new ToolbarDrops(*this);
    for (const char* name : kToolbars)
        findChild<QToolBar*>(name)->installEventFilter(drops);
}

QMainWindow* TExplorer2::PaneDock(const QString& dock) const
{
    return findChild<QMainWindow*>(dock + "Host");
}

bool TExplorer2::DockToolbar(QToolBar* bar, const QPoint& globalPos)
{
    QMainWindow* target = nullptr;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    for (const char* dock : {"Dock971", "Dock973"}) {
        QMainWindow* pane = PaneDock(dock);
        if (pane && pane->isVisible() && pane->rect().contains(pane->mapFromGlobal(globalPos)))
            target = pane;
    }
    if (!target && rect().contains(mapFromGlobal(globalPos))) {
        const QRect middle(centralWidget()->mapTo(this, QPoint(0, 0)), centralWidget()->size());
        const int y = mapFromGlobal(globalPos).y();
        if (y < middle.top()) {
            target = this;
        } else if (y > middle.bottom()) {
            target = this;
            area = Qt::BottomToolBarArea;
        }
    }
    if (!target)
        return false;
    if (auto* owner = qobject_cast<QMainWindow*>(bar->parentWidget()))
        owner->removeToolBar(bar);
    target->addToolBar(area, bar);
    bar->show();
    emit ToolbarDocked(bar->objectName(), ToolbarDock(bar->objectName()));
    return true;
}

QString TExplorer2::ToolbarDock(const QString& toolbar) const
{
    auto* bar = findChild<QToolBar*>(toolbar);
    if (!bar || bar->isFloating())
        return {};
    auto* owner = qobject_cast<QMainWindow*>(bar->parentWidget());
    if (owner != this)
        return owner ? owner->objectName().chopped(4) : QString();  // "Dock971Host"
    return toolBarArea(bar) == Qt::BottomToolBarArea ? "Dock972" : "TopDock";
}

void TExplorer2::SaveToolbarDocks(platform::TRegistry& reg) const
{
    for (const char* dock : {"Dock971", "Dock973"}) {
        QStringList held;
        for (QToolBar* bar : PaneDock(dock)->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->objectName() != dock)
                held << bar->objectName();
        reg.WriteString(dock, held.join(','));
        reg.WriteBinaryData(QString(dock) + "State", PaneDock(dock)->saveState());
    }
}

void TExplorer2::RestoreToolbarDocks(const platform::TRegistry& reg)
{
    for (const char* dock : {"Dock971", "Dock973"}) {
        if (!reg.ValueExists(dock))
            continue;
        QMainWindow* pane = PaneDock(dock);
        for (const QString& name : reg.ReadString(dock).split(',', Qt::SkipEmptyParts)) {
            auto* bar = findChild<QToolBar*>(name);
            if (!bar || !std::count(std::begin(kToolbars), std::end(kToolbars), name))
                continue;
            const bool shown = !bar->isHidden();
            if (auto* owner = qobject_cast<QMainWindow*>(bar->parentWidget()))
                owner->removeToolBar(bar);
            pane->addToolBar(Qt::TopToolBarArea, bar);
            bar->setVisible(shown);
        }
        if (reg.ValueExists(QString(dock) + "State"))
            pane->restoreState(reg.ReadBinaryData(QString(dock) + "State"));
    }
}
