/*
 * Fits a window's saved geometry to a screen's free area. PlaceOnScreen caps the size and then
 * shifts the rectangle inside. KeepOnScreen sets the widget's client geometry on the screen under
 * its centre, or on the primary screen when none is found there.
 */
#include "explorer/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect PlaceOnScreen(const QRect& saved, const QRect& available)
{
    // An invalid area leaves the saved rectangle exactly as it was.
    if (!available.isValid())
        return saved;
    QRect placed(saved.topLeft(), saved.size().boundedTo(available.size()).expandedTo(QSize(1, 1)));
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    return placed;
}

void KeepOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window.setGeometry(PlaceOnScreen(window.geometry(), screen->availableGeometry()));
}
