#pragma once
// The local files of a drop (file-manager URLs), as clean paths; other URLs are left out.
#include <QStringList>

class QMimeData;

QStringList DroppedLocalFiles(const QMimeData* data);
