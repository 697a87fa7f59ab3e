#pragma once
// Small helpers of the new-archive dialog's files: names and dates as the dialog reads them.
#include <QLineEdit>
#include <QString>

#include "operations/core/archive_names.h"
#include "platform/core/raw_path.h"
#include "platform/core/drive_map.h"

namespace newform {

inline const char* const kNoDate = "01/01/80";
inline const char* const kProposedName = "Newone";

// The folder part of a path without its trailing "/", and its file-name part.
inline QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QString("/") : path.left(slash);
}

inline QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// What the class library calls the extension: from the last "." of the file name on.
inline QString ExtensionOf(const QString& path)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

inline bool Exists(const QString& path) { return !FindDerivedName(platform::PathStdString(path)).empty(); }

// A masked date edit's text; one left blank means no date filter.
inline QString DateText(const QLineEdit* edit)
{
    for (QChar c : edit->text())
        if (c.isDigit())
            return edit->text();
    return kNoDate;
}

inline bool OnOpticalDrive(const QString& path)
{
    platform::DriveMap drives;
    return drives.IsOptical(drives.LetterOf(path));
}

}  // namespace newform
