#pragma once
// TDriveList: the system's drives as the drive map gives them, each root followed by a comma
// ("C:\,D:\,"), and their number.
#include <QString>

class TDriveList {
public:
    // mountTable: where the drive map reads the mounts (tests give their own).
    explicit TDriveList(const QString& mountTable = "/proc/self/mounts");

    void RefreshDrives();
    int DriveCount();
    // The index-th drive root ("D:\"), or "error" when there is no such drive.
    QString DriveAt(int index);

    QString Drives;
    int Count = 0;

private:
    QString mountTable_;
};
