/*
 * Fits saved window rectangles to a screen's free area. PlaceOnScreen caps the rectangle's size at
 * the area and then shifts it inside. KeepOnScreen applies this to a live widget's frame, turning
 * frame sizes into client sizes by subtracting the decoration the window manager has reported.
 */
#include "explorer/window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect PlaceOnScreen(const QRect& saved, const QRect& available)
{
    if (!available.isValid())
        return saved;
    // The size is capped at the area and kept at least 1×1, so a 3000×2000 rectangle on a
    // 1920×1040 area becomes 1920×1040 before it is moved.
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
    const QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // This is the title bar and borders: the frame size minus the client size, which is zero while
    // the window is still unframed.
    const QSize decoration = frame.size() - window.size();
    // Without WA_Moved the window manager picks the position, so only the client size is capped,
    // at the area minus the decoration.
    if (!window.testAttribute(Qt::WA_Moved)) {
        window.resize(window.size().boundedTo(available.size() - decoration));
        return;
    }
    const QRect placed = PlaceOnScreen(frame, available);
    // placed is a frame rectangle, so the decoration comes off again to give the client size that
    // resize expects.
    window.resize((placed.size() - decoration).expandedTo(QSize(1, 1)));
    window.move(placed.topLeft());  // a widget's position is its frame's
}
