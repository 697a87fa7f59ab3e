#include "operations/core/dropped_files.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << QDir::cleanPath(url.toLocalFile());
    return files;
}
