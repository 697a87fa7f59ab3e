/*
 * Returns an empty list for a null drop or one without URLs; URLs that PathOfUrl maps to no path
 * are skipped.
 */
#include "operations/core/dropped_files.h"
#include "platform/core/raw_path.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (const QString path = platform::PathOfUrl(url); !path.isEmpty())
            files << QDir::cleanPath(path);
    return files;
}
