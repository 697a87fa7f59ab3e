#pragma once
// Where a window with a saved geometry opens: never larger than the screen's free area and never
// outside it, whatever scale factor or screen the geometry was saved under. A window's place is
// its frame's: the title bar by which it is dragged stays on the screen.
#include <QRect>

class QWidget;

// The saved rectangle made to fit the available area: narrowed or lowered to it, then moved
// inside it.
QRect PlaceOnScreen(const QRect& saved, const QRect& available);

// The same for a window about to be shown or just framed, on its screen's (or the primary
// screen's) free area: a window placed by the program gets its frame (as far as the window
// manager has told it) inside that area; one without a place of its own is only made to fit
// and left to the window manager to place.
void KeepOnScreen(QWidget& window);
