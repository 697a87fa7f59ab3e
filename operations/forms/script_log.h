#pragma once
// The log through which scripts that drive the programs under Xvfb follow them: when
// PARCELON_LISTING_LOG names a file, a program appends one line per listing ("ARCHIVE<TAB>ROWS
// <TAB>ROWS IN VIEW") and "geometry NAME X Y WIDTH HEIGHT" lines for the controls scripts click.
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QWidget;

namespace script_log {

bool Enabled();
void Line(const QString& line);
// The rows of a list that fit in its view.
int RowsInView(QAbstractItemView* view, int rows);
// Geometry lines, in the window's coordinates, for the named widgets and every named toolbar action.
void Layout(QWidget& window, const QStringList& widgetNames);
// From now on, every named dialog that is shown logs "geometry DIALOG.CONTROL X Y W H" for its
// named controls (in the dialog's coordinates) and then "shown DIALOG".
void FollowDialogs();

}  // namespace script_log
