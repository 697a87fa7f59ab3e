#pragma once
// Where a window with a saved geometry opens: never larger than the screen's free area and never
// outside it, whatever scale factor or screen the geometry was saved under.
#include <QRect>

class QWidget;

// The saved rectangle made to fit the available area: narrowed or lowered to it, then moved
// inside it.
QRect PlaceOnScreen(const QRect& saved, const QRect& available);

// The same for a window about to be shown: its screen's (or the primary screen's) free area.
void KeepOnScreen(QWidget& window);
