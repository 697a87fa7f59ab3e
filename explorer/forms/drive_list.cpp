/*
 * Rebuilds Drives and Count from a fresh DriveMap on every DriveCount call, so DriveAt checks
 * against the current mounts; each letter gets a backslash and a trailing comma, as in "C:\,D:\,".
 */
#include "explorer/forms/drive_list.h"

#include "platform/core/drive_map.h"

TDriveList::TDriveList(const QString& mountTable) : mountTable_(mountTable) { RefreshDrives(); }

void TDriveList::RefreshDrives()
{
    Drives.clear();
    Count = 0;
    const platform::DriveMap map(mountTable_);
    for (const platform::DriveMap::Drive& d : map.Drives()) {
        Drives += d.letter + "\\,";
        ++Count;
    }
}

int TDriveList::DriveCount()
{
    RefreshDrives();
    return Count;
}

QString TDriveList::DriveAt(int index)
{
    if (index < 0 || index >= DriveCount())
        return "error";
    return Drives.split(',').value(index);
}
